#pragma once

#include "suggestions.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The household's history of item names in the database: purref holds every name saved, and a
// table beside it counts, per name and store, how often the name was bought and when last.
// Triggers on purchase keep both, so every way an item is written (this page, a sync, a paste)
// is counted the same.
namespace NameHistory {

// Makes the use table and the triggers when they are missing, and then fills both from the
// items already stored: their names, and their bought ones as uses of unknown date. False when
// the database refused (nothing is made then).
bool ensureTables(const QSqlDatabase &db = QSqlDatabase::database());

// The names as candidates for a list bound to storeId, one per folded name (the spelling used
// most is shown). Folded keys are kept between loads, so loading again after a change costs
// only the reading.
class Index
{
public:
    void load(int storeId, const QSqlDatabase &db = QSqlDatabase::database());
    const QList<Suggestions::Candidate> &candidates() const { return list; }

private:
    QList<Suggestions::Candidate> list;
    QHash<QString, QString> keys;
};

// One item of a finished list, offered to be added again.
struct Again
{
    QString name;
    int amount = 1;
};

// The items of the finished lists bound to the same store as listId (other than listId itself)
// whose names are not among onList, one per folded name with the spelling and amount of its
// newest row, ordered by folded name.
QList<Again> againItems(int listId, const QStringList &onList,
                        const QSqlDatabase &db = QSqlDatabase::database());

} // namespace NameHistory
