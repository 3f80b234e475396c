#include "walkorder.h"

#include <QHash>

#include <algorithm>

QString WalkOrder::key(const QString &name)
{
    // One pass, as the page keys every row each time it opens.
    QString folded;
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

WalkOrder::Places WalkOrder::places(const QStringList &keys, const QList<QList<int>> &visits)
{
    // The sums and the "seen in this visit" marks are plain arrays, as the page works this out
    // from thousands of ticks.
    QList<double> weighted(keys.size(), 0), weights(keys.size(), 0);
    QList<int> seenIn(keys.size(), -1);
    double weight = 1;
    for (int v = 0; v < int(visits.size()); ++v) {
        const QList<int> &visit = visits.at(v);
        const int length = int(visit.size());
        for (int i = 0; i < length; ++i) {
            const int id = visit.at(i);
            // An item ticked twice in one visit counts where it was first ticked.
            if (seenIn.at(id) == v)
                continue;
            seenIn[id] = v;
            // The middle of its share of the visit: a visit of one item puts it at one half.
            weighted[id] += weight * (i + 0.5) / length;
            weights[id] += weight;
        }
        weight *= ageFactor;
    }
    Places result;
    result.reserve(keys.size());
    for (int id = 0; id < int(keys.size()); ++id) {
        if (seenIn.at(id) >= 0)
            result.insert(keys.at(id), weighted.at(id) / weights.at(id));
    }
    return result;
}

QList<int> WalkOrder::order(const Places &places, const QStringList &names)
{
    QList<int> known, unknown;
    QList<double> at(names.size(), 0);
    for (int i = 0; i < int(names.size()); ++i) {
        const auto place = places.constFind(key(names.at(i)));
        if (place != places.cend()) {
            at[i] = *place;
            known << i;
        } else {
            unknown << i;
        }
    }
    std::stable_sort(known.begin(), known.end(), [&at](int a, int b) { return at[a] < at[b]; });
    return known + unknown;
}

QList<int> WalkOrder::order(const QList<QStringList> &visits, const QStringList &names)
{
    return order(places(visits), names);
}
