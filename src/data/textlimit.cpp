/*
 * Counts and cuts text by grapheme cluster, stepping a boundary finder from the start.
 */
#include "textlimit.h"

#include <QTextBoundaryFinder>

namespace TextLimit {

qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString leftGraphemes(const QString &text, int maxGraphemes, qsizetype maxUnits)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int count = 0; count < maxGraphemes; ++count) {
        const qsizetype next = finder.toNextBoundary();
        // A cluster crossing maxUnits is dropped whole: "a" plus a two-unit emoji at maxUnits 2
        // gives "a".
        if (next < 0 || next > maxUnits)
            break;
        end = next;
    }
    return text.left(end);
}

} // namespace TextLimit
