#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSqlDatabase>

#include <functional>

// What a shared list's rows looked like when the server last agreed, and when each was
// changed here since. It lives in tables of its own beside the program's seven; the pages
// call these hooks as they save, so a change made offline still goes at the next sync.
namespace SyncLog {

// Makes the sync tables where they are missing; the seven tables are never touched. Made only
// once an account is set up; until then every hook below finds no shared list.
bool ensureTables(const QSqlDatabase &db = QSqlDatabase::database());

// The saved rows of list listId may differ from what the server has: stamps each one that does
// with the present time. Nothing happens for a list that is not shared.
void listTouched(int listId, const QSqlDatabase &db = QSqlDatabase::database());
void itemTouched(int itemId, const QSqlDatabase &db = QSqlDatabase::database());

// These items are gone here. Their tasks are deleted at the next sync; the ids may be handed
// out again, and a new item with such an id is a new task.
void itemsDeleted(const QList<int> &itemIds, const QSqlDatabase &db = QSqlDatabase::database());

// A deleted list stops syncing; the server's copy stays for the other devices.
void listDeleted(int listId, const QSqlDatabase &db = QSqlDatabase::database());

// Where the change times come from; a test can put two devices' edits in a known order.
void setClock(std::function<QDateTime()> clock);
QDateTime now();

bool isShared(int listId, const QSqlDatabase &db = QSqlDatabase::database());

// Local changes not yet on the server, over every shared list.
int pendingChanges(const QSqlDatabase &db = QSqlDatabase::database());

// Tells a running sync engine that a shared list was saved.
class Notifier : public QObject
{
    Q_OBJECT
signals:
    void listChanged(int listId);
};
Notifier *notifier();

} // namespace SyncLog
