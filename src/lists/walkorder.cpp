#include "walkorder.h"

#include <QHash>

#include <algorithm>

QString WalkOrder::key(const QString &name)
{
    const QString simple = name.simplified();
    QString folded;
    folded.reserve(simple.size());
    for (const QChar c : simple) {
        // й is a letter of its own, not и with an accent; ё is written as е as often as not.
        if (c.unicode() < 0x80 || c == QChar(0x0439) || c == QChar(0x0419)) {
            folded.append(c);
            continue;
        }
        for (const QChar part : QString(c).normalized(QString::NormalizationForm_KD)) {
            if (part.category() != QChar::Mark_NonSpacing)
                folded.append(part);
        }
    }
    return folded.toCaseFolded();
}

QList<int> WalkOrder::order(const QList<QStringList> &visits, const QStringList &names)
{
    struct Place
    {
        double weighted = 0;
        double weight = 0;
    };
    QHash<QString, Place> places;
    QStringList keys;
    keys.reserve(names.size());
    for (const QString &name : names) {
        keys << key(name);
        places.insert(keys.last(), Place());
    }

    double weight = 1;
    QHash<QString, bool> seen;
    for (const QStringList &visit : visits) {
        const int length = int(visit.size());
        seen.clear();
        for (int i = 0; i < length; ++i) {
            const auto place = places.find(visit.at(i));
            // An item ticked twice in one visit counts where it was first ticked.
            if (place == places.end() || seen.contains(visit.at(i)))
                continue;
            seen.insert(visit.at(i), true);
            // The middle of its share of the visit: a visit of one item puts it at one half.
            place->weighted += weight * (i + 0.5) / length;
            place->weight += weight;
        }
        weight *= ageFactor;
    }

    QList<int> known, unknown;
    QList<double> at(names.size(), 0);
    for (int i = 0; i < int(names.size()); ++i) {
        const Place place = places.value(keys.at(i));
        if (place.weight > 0) {
            at[i] = place.weighted / place.weight;
            known << i;
        } else {
            unknown << i;
        }
    }
    std::stable_sort(known.begin(), known.end(), [&at](int a, int b) { return at[a] < at[b]; });
    return known + unknown;
}
