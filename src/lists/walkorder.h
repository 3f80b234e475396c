#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <limits>

// The order in which a store is walked, learned from the order items were ticked there.
// Items are known by name, not by id: next week's milk is a new row on a new list.
namespace WalkOrder {

// How many visits of one store are kept; older ones tell little about today's shelves.
constexpr int keptVisits = 20;
// Each older visit counts this much less than the one after it, so a layout that changed
// wins after a visit or two while one odd visit does not undo many that agree.
constexpr double ageFactor = 0.7;

// The name as the order knows it: blanks trimmed and collapsed, case folded, accents dropped,
// so "Milk" ticked last week is the "milk " on today's list.
QString key(const QString &name);

// Where each item lies in the store, from 0 (the entrance end of the walk) to 1: its relative
// place in each visit that ticked it, averaged, newer visits weighing more. visits: the keys
// ticked in each earlier visit, in tick order, newest visit first.
using Places = QHash<QString, double>;
Places places(const QList<QStringList> &visits);
// The same with each visit given as indexes into keys: a caller that keeps the visits it has
// read in this form works the places out without looking a name up again.
Places places(const QStringList &keys, const QList<QList<int>> &visits);

// The places by index into the keys the visits are given in, unplaced for a key no visit
// ticked: for a caller that looks its rows up by index rather than by key.
constexpr double unplaced = std::numeric_limits<double>::quiet_NaN();
QList<double> placesOf(qsizetype keyCount, const QList<QList<int>> &visits);

// names: today's unbought items in the page's usual order. Returns the indexes into names in
// walking order: every item with a place, by its place (equal places keep today's order),
// then every item never ticked there, in today's order.
QList<int> order(const Places &places, const QStringList &names);

// The same with each item's place given, unplaced for one never ticked there.
QList<int> order(const QList<double> &at);

// The two in one, for a caller that holds the visits.
QList<int> order(const QList<QStringList> &visits, const QStringList &names);

} // namespace WalkOrder
