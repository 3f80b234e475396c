#pragma once

#include "conflicts.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <optional>

// The sync's own bookkeeping, in tables beside the program's seven: for every shared list its
// collection and token, for every task the status last agreed with the server, and for every
// item the time each of its fields was last written here.
//
// Local changes are recorded by triggers on the seven tables, so every write path is covered
// and a save of one item never restamps another. The engine's own writes run "quietly" (see
// Quiet) and are not taken for the user's.
namespace SyncLog {

// Makes the sync tables and triggers where they are missing (and brings older ones up to
// date); the seven tables are never touched. Made only once an account is set up; until then
// the database keeps exactly its seven tables.
bool ensureTables(const QSqlDatabase &db = QSqlDatabase::database());

// The time the triggers stamp; a test can fix it per database to put two devices' edits in a
// known order. An invalid time goes back to the real clock.
void setClock(const QSqlDatabase &db, const QDateTime &fixed);
QDateTime now(const QSqlDatabase &db = QSqlDatabase::database());

bool isShared(int listId, const QSqlDatabase &db = QSqlDatabase::database());

// Local changes not yet on the server, over every shared list.
int pendingChanges(const QSqlDatabase &db = QSqlDatabase::database());

// The table every local write to a shared list touches; the engine listens for it.
QString noticeTable();
bool noticeExists(qint64 rowid, const QSqlDatabase &db);
// How many writes the list had since a sync last took them all; none: nothing to look at.
std::optional<qint64> writesSinceSync(int listId, const QSqlDatabase &db);
// A sync that began when the list had that many writes went through: unless more came
// since, the list has nothing left to look at.
void tookWrites(int listId, qint64 writes, const QSqlDatabase &db);

// While one lives, the engine's writes on this connection leave no change record. Only used
// inside a transaction, so a kill can never leave the triggers silenced.
class Quiet
{
public:
    explicit Quiet(const QSqlDatabase &db);
    ~Quiet() { end(); }
    // Before the commit: the flag must never outlive the transaction.
    void end();
    Quiet(const Quiet &) = delete;
    Quiet &operator=(const Quiet &) = delete;

private:
    QSqlDatabase db;
    bool on = true;
};

// ---- what the engine reads and writes

struct ListRecord
{
    int listId = 0;
    QString href; // collection path, ends with '/'
    QByteArray token;
    QByteArray place; // the store's place as last agreed (a key, see placeKey)
    QString name; // the name as last agreed
    bool active = false;
};

std::optional<ListRecord> list(int listId, const QSqlDatabase &db);
// Every list that syncs now, in id order.
QList<int> activeLists(const QSqlDatabase &db);

struct Status
{
    QString href; // the task's path
    QString uid;
    int itemId = 0; // 0: deleted here
    QByteArray etag; // empty: never confirmed by the server
    QByteArray ical;
    std::optional<SyncConflicts::Fields> base; // none: made here, not yet agreed
};

QList<Status> statuses(int listId, const QSqlDatabase &db);

// Status rows written (or replaced) and forgotten, with statements prepared once: a join of
// thousands of tasks writes thousands of rows.
class StatusWriter
{
public:
    explicit StatusWriter(const QSqlDatabase &db);
    bool write(int listId, const Status &status);
    bool forget(int listId, const QString &href);
    // The item a task's record names now: 0 once deleted here, none without a record.
    std::optional<int> itemOf(int listId, const QString &href);

private:
    QSqlQuery put;
    QSqlQuery drop;
    QSqlQuery held;
};

// One status row, in a transaction of its own unless one is open.
bool writeStatus(int listId, const Status &status, const QSqlDatabase &db);
bool forgetStatus(int listId, const QString &href, const QSqlDatabase &db);

struct LocalItem
{
    int id = 0;
    SyncConflicts::Fields f;
    SyncConflicts::Times times; // when each field was last written here (invalid: before sharing)
};

// The list's items in the order they were made.
QList<LocalItem> localItems(int listId, const QSqlDatabase &db);

} // namespace SyncLog
