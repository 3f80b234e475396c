/*
 * Counts grapheme clusters by stepping a boundary finder until it returns -1; empty text gives 0.
 */
#include "textlimits.h"

#include <QTextBoundaryFinder>

namespace TextLimits {

int characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace TextLimits
