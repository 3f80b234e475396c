#include "walkorder.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The folded form of a name made of plain Latin and Russian letters, digits and blanks, written
// straight into place; false, with nothing promised about folded, for any other character. The
// page keys every row each time it opens, and nearly every name is of this kind.
bool foldCommon(const QString &name, QString *folded)
{
    folded->resize(name.size());
    QChar *out = folded->data();
    qsizetype length = 0;
    bool blank = false;
    for (const QChar c : name) {
        char16_t u = c.unicode();
        if (u == u' ' || (u >= 0x09 && u <= 0x0d)) {
            blank = length > 0;
            continue;
        }
        if (u < 0x80) {
            if (u >= u'A' && u <= u'Z')
                u += 0x20;
        } else if (u >= 0x0410 && u <= 0x044f) {
            // А–Я and а–я have no accents to drop (й is kept apart from и on purpose).
            if (u <= 0x042f)
                u += 0x20;
        } else if (u == 0x0401 || u == 0x0451) {
            u = 0x0435; // ё as е
        } else {
            return false;
        }
        if (blank)
            out[length++] = QLatin1Char(' ');
        blank = false;
        out[length++] = QChar(u);
    }
    folded->truncate(length);
    return true;
}

} // namespace

QString WalkOrder::key(const QString &name)
{
    QString folded;
    if (foldCommon(name, &folded))
        return folded;
    // One pass over the rest: blanks collapsed, case folded, accents dropped.
    folded.clear();
    folded.reserve(name.size());
    bool blank = false;
    const auto append = [&folded, &blank](QChar c) {
        if (c.isSpace()) {
            blank = !folded.isEmpty();
            return;
        }
        if (blank)
            folded.append(QLatin1Char(' '));
        blank = false;
        folded.append(c.toCaseFolded());
    };
    for (const QChar c : name) {
        // й is a letter of its own, not и with an accent; ё is written as е as often as not.
        if (c.unicode() < 0x80 || c == QChar(0x0439) || c == QChar(0x0419)) {
            append(c);
            continue;
        }
        for (const QChar part : QString(c).normalized(QString::NormalizationForm_KD)) {
            if (part.category() != QChar::Mark_NonSpacing)
                append(part);
        }
    }
    return folded;
}

WalkOrder::Places WalkOrder::places(const QList<QStringList> &visits)
{
    QHash<QString, int> ids;
    QStringList keys;
    QList<QList<int>> indexed;
    indexed.reserve(visits.size());
    for (const QStringList &visit : visits) {
        QList<int> &into = indexed.emplace_back();
        into.reserve(visit.size());
        for (const QString &k : visit) {
            auto id = ids.find(k);
            if (id == ids.end()) {
                id = ids.insert(k, int(keys.size()));
                keys << k;
            }
            into << *id;
        }
    }
    return places(keys, indexed);
}

QList<double> WalkOrder::placesOf(qsizetype keyCount, const QList<QList<int>> &visits)
{
    // The sums and the "seen in this visit" marks are plain arrays, as the page works this out
    // from thousands of ticks.
    std::vector<double> weighted(keyCount, 0), weights(keyCount, 0);
    std::vector<int> seenIn(keyCount, -1);
    double weight = 1;
    for (int v = 0; v < int(visits.size()); ++v) {
        const QList<int> &visit = visits.at(v);
        const int *ids = visit.constData();
        const int length = int(visit.size());
        for (int i = 0; i < length; ++i) {
            const int id = ids[i];
            // An item ticked twice in one visit counts where it was first ticked.
            if (seenIn[id] == v)
                continue;
            seenIn[id] = v;
            // The middle of its share of the visit: a visit of one item puts it at one half.
            weighted[id] += weight * (i + 0.5) / length;
            weights[id] += weight;
        }
        weight *= ageFactor;
    }
    QList<double> at(keyCount, unplaced);
    for (qsizetype id = 0; id < keyCount; ++id) {
        if (seenIn[id] >= 0)
            at[id] = weighted[id] / weights[id];
    }
    return at;
}

WalkOrder::Places WalkOrder::places(const QStringList &keys, const QList<QList<int>> &visits)
{
    const QList<double> at = placesOf(keys.size(), visits);
    Places result;
    result.reserve(keys.size());
    for (qsizetype id = 0; id < keys.size(); ++id) {
        if (!std::isnan(at.at(id)))
            result.insert(keys.at(id), at.at(id));
    }
    return result;
}

QList<int> WalkOrder::order(const QList<double> &at)
{
    QList<int> known, unknown;
    for (int i = 0; i < int(at.size()); ++i)
        (std::isnan(at.at(i)) ? unknown : known) << i;
    std::stable_sort(known.begin(), known.end(), [&at](int a, int b) { return at[a] < at[b]; });
    return known + unknown;
}

QList<int> WalkOrder::order(const Places &places, const QStringList &names)
{
    QList<double> at(names.size(), unplaced);
    for (int i = 0; i < int(names.size()); ++i) {
        const auto place = places.constFind(key(names.at(i)));
        if (place != places.cend())
            at[i] = *place;
    }
    return order(at);
}

QList<int> WalkOrder::order(const QList<QStringList> &visits, const QStringList &names)
{
    return order(places(visits), names);
}
