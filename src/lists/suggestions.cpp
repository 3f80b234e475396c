/*
 * Compares typed text with known names and orders the likely ones. Both sides go through fold,
 * then rank keeps what match finds, scores it with weight and returns indexes, not copies.
 * findOnList uses the same folding to spot a name already listed, and raisedAmount works out its
 * new amount. Nothing is stored between calls, and the time is passed in.
 */
#include "suggestions.h"

#include <algorithm>

namespace Suggestions {

namespace {

bool isMark(QChar c)
{
    switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

bool isWordBreak(QChar c)
{
    return c == u' ' || c == u'-' || c == u'/' || c == u'(' || c == u',' || c == u'.' || c == u'+'
        || c == u'&';
}

} // namespace

QString fold(const QString &name)
{
    QString out;
    out.reserve(name.size());
    bool blank = false;
    // A blank is just remembered and gets written before the next visible character. Leading and
    // trailing ones thus vanish, and "  Oat   Milk " becomes "oat milk".
    const auto put = [&](QChar c) {
        if (c.isSpace()) {
            blank = !out.isEmpty();
            return;
        }
        if (blank) {
            out.append(u' ');
            blank = false;
        }
        out.append(c);
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const ushort u = c.unicode();
        // Most names are plain ASCII: no table lookups for them.
        if (u < 0x80) {
            put(u >= 'A' && u <= 'Z' ? QChar(u + ('a' - 'A')) : c);
            continue;
        }
        // Half of a surrogate pair means nothing alone, so both halves pass unchanged.
        if (c.isSurrogate()) {
            put(c);
            continue;
        }
        const QChar lower = c.toCaseFolded();
        // Caught before the decomposition, which would split off the breve for isMark to drop.
        if (lower == u'\u0439') {
            put(lower);
            continue;
        }
        // Decomposing can bring capitals back, so the parts are folded again: "™" becomes "TM",
        // then "tm".
        const QString parts = QString(lower).normalized(QString::NormalizationForm_KD);
        for (const QChar p : parts) {
            if (!isMark(p))
                put(p.toCaseFolded());
        }
    }
    return out;
}

double weight(int uses, const QDateTime &last, const QDateTime &now)
{
    if (uses <= 0)
        return 0;
    constexpr double halfDays = 30;
    // A date in the future counts as now. Four uses weigh 4 * 30 / 60 = 2 after 30 days and 1
    // after 90.
    const double days = last.isValid() ? qMax<qint64>(0, last.secsTo(now)) / 86400.0 : 365.0;
    return uses * halfDays / (halfDays + days);
}

Match match(const QString &key, const QString &typedKey)
{
    if (typedKey.isEmpty())
        return Match::None;
    if (key.startsWith(typedKey))
        return Match::Start;
    // A hit inside a word does not end the search: "apple" in "pineapple apple" fails at 4 and
    // matches at 10.
    qsizetype at = key.indexOf(typedKey, 1);
    while (at > 0) {
        if (isWordBreak(key.at(at - 1)))
            return Match::Word;
        at = key.indexOf(typedKey, at + 1);
    }
    return Match::None;
}

QList<int> rank(const QList<Candidate> &candidates, const QString &typed, const QDateTime &now,
                int limit)
{
    const QString typedKey = fold(typed);
    if (typedKey.isEmpty() || limit <= 0)
        return {};
    struct Hit
    {
        int index;
        double score;
        Match match;
    };
    QList<Hit> hits;
    for (int i = 0; i < candidates.size(); ++i) {
        const Candidate &c = candidates.at(i);
        const Match m = match(c.key, typedKey);
        // This compares unfolded names, so typing "milk" still offers "Milk".
        if (m == Match::None || c.name == typed)
            continue;
        hits.append({ i,
                      2 * weight(c.usesHere, c.lastHere, now)
                          + weight(c.usesElsewhere, c.lastElsewhere, now),
                      m });
    }
    const auto better = [&](const Hit &a, const Hit &b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.match != b.match)
            return a.match == Match::Start;
        const Candidate &ca = candidates.at(a.index);
        const Candidate &cb = candidates.at(b.index);
        if (ca.key.size() != cb.key.size())
            return ca.key.size() < cb.key.size();
        if (ca.key != cb.key)
            return ca.key < cb.key;
        return ca.name < cb.name;
    };
    const qsizetype shown = qMin<qsizetype>(limit, hits.size());
    // Only the first shown hits get sorted; the rest stay in no particular order.
    std::partial_sort(hits.begin(), hits.begin() + shown, hits.end(), better);
    QList<int> out;
    out.reserve(shown);
    for (qsizetype i = 0; i < shown; ++i)
        out.append(hits.at(i).index);
    return out;
}

int findOnList(const QStringList &names, const QString &typed, int skipRow)
{
    const QString typedKey = fold(typed);
    if (typedKey.isEmpty())
        return -1;
    for (int i = 0; i < names.size(); ++i) {
        if (i != skipRow && fold(names.at(i)) == typedKey)
            return i;
    }
    return -1;
}

std::optional<int> raisedAmount(int existing, int added, int maximum)
{
    if (added < 1 || existing >= maximum)
        return std::nullopt;
    // A negative amount counts as 0, and the sum stops at the maximum: 98 and 5 with a maximum of
    // 99 give 99.
    return qMin(maximum, qMax(0, existing) + added);
}

} // namespace Suggestions
