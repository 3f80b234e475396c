#pragma once

// One handset for the sync tests, in this process: a database file of its own with the
// program's schema and a sync engine on it, changed with plain SQL as the pages change it.
#include "syncengine.h"

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <memory>

struct SyncItem
{
    QString name;
    int amount;
    int check;
    bool operator==(const SyncItem &o) const
    {
        return name == o.name && amount == o.amount && check == o.check;
    }
};
char *toString(const SyncItem &i);

// Plain HTTP to the test's server, beside the engine: what another client or the server's
// own state shows.
class RawDav
{
public:
    RawDav(const QUrl &server, const QString &user, const QString &password);
    struct Answer
    {
        int status = 0;
        QByteArray body;
        QByteArray etag;
    };
    Answer send(const QByteArray &verb, const QString &path, const QByteArray &body = {},
                const QList<QPair<QByteArray, QByteArray>> &headers = {});
    QByteArray get(const QString &path, QByteArray *etag = nullptr);
    bool put(const QString &path, const QByteArray &ics);
    bool remove(const QString &path);
    QByteArray token(const QString &collection);
    // Every task of a collection as the server holds it, by name (several with one name are
    // all there).
    QList<SyncItem> tasks(const QString &collection);
    // Their names in the order the server lists them.
    QStringList namesInListingOrder(const QString &collection);
    // The task lists of the account's home.
    QStringList collections(const QString &home);

private:
    QUrl base;
    QByteArray authorization;
};

class SyncDevice
{
public:
    SyncDevice(const QString &name, const QString &folder);
    ~SyncDevice();
    QSqlDatabase db() const { return QSqlDatabase::database(connection); }

    int exec(const QString &sql, const QVariantList &values = {});
    QVariant value(const QString &sql);

    int addStore(const QString &name, double lat, double lon);
    int addList(const QString &name, int storeId = 0);
    int addItem(int listId, const QString &name, int amount);
    void rename(int itemId, const QString &name);
    void tick(int itemId, bool bought);
    void remove(int itemId);
    // An item's size or unit, as the item page sets it; empty clears it.
    void setUnit(int itemId, const QString &unit);
    QString unit(int itemId);
    int itemId(int listId, const QString &name);
    // By name, so two devices' lists compare.
    QList<SyncItem> items(int listId);
    // In the order they were made here.
    QStringList namesInOrder(int listId);

    // Runs one sync to its end and returns its outcome.
    SyncEngine::Outcome sync();
    bool share(int listId);
    bool unshare(int listId);
    // Joins the collection of that name; returns the new list's id or 0.
    int join(const QString &name);
    // The database's own check, "ok" when sound.
    QString integrity();

    QString connection;
    std::unique_ptr<SyncEngine> engine;
};

Q_DECLARE_METATYPE(QList<RemoteCollection>)
