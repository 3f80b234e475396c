#pragma once

#include "conflicts.h"
#include "davclient.h"
#include "davxml.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

// A collection on the server that could become a local list.
struct RemoteCollection
{
    QString href; // path on the server
    QString name;
};

// Keeps the shared lists of one database in step with a CalDAV server. It works on the
// database connection it is given, so two engines on two files are two devices. Nothing
// blocks: requests run on the event loop and each sync writes the database in one
// transaction once the server has answered.
class SyncEngine : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { None, Synced, Offline, Refused, ServerError };
    Q_ENUM(Outcome)

    explicit SyncEngine(const QString &connectionName, QObject *parent = nullptr);

    void setAccount(const QUrl &server, const QString &user, const QString &password);
    bool hasAccount() const { return dav.server().isValid() && !dav.server().isEmpty(); }
    DavClient *client() { return &dav; }
    bool isBusy() const { return running || !queue.empty(); }

    // Every shared list, now (after whatever is running).
    void syncNow();
    // After a save: waits for the edits to settle first.
    void syncSoon();
    void setPeriodic(bool on);
    void setSettleInterval(int ms) { settle.setInterval(ms); }
    // Says whether a list is being edited right now; such a list is left for a later sync, so
    // an editor's working copy never meets rows it did not load.
    void setBusyCheck(std::function<bool(int listId)> check) { busy = std::move(check); }

    void share(int listId);
    void unshare(int listId);
    // The account's task lists that are not local yet; answers with collectionsFound.
    void findCollections();
    void join(const QString &href, const QString &name);

    Outcome lastOutcome() const { return outcome; }
    QString status() const { return statusLine; }

signals:
    void statusChanged(const QString &text);
    void finished(SyncEngine::Outcome outcome);
    void collectionsFound(const QList<RemoteCollection> &collections);
    void joined(int listId);
    void sharedChanged(int listId, bool shared);
    // The sync changed local rows; pages showing them read them again.
    void dataChanged();

private:
    using Next = std::function<void()>;
    struct Pass;

    void enqueue(std::function<void(Next)> task);
    void runNext();
    void fail(const DavClient::Reply &reply);
    void failText(Outcome kind, const QString &text);
    void succeed();

    void discover(Next then);
    void syncAllTask(Next done);
    void syncList(int listId, Next done);
    void syncItems(std::shared_ptr<Pass> pass, Next done);
    void fetchChanges(std::shared_ptr<Pass> pass, Next then);
    void fetchAllEtags(std::shared_ptr<Pass> pass, Next then);
    void fetchData(std::shared_ptr<Pass> pass, Next then);
    void plan(Pass &pass);
    void upload(std::shared_ptr<Pass> pass, int index, Next then);
    bool commit(Pass &pass);

    QUrl urlFor(const QString &path) const;
    QString pathOf(const QString &href) const;

    QSqlDatabase db() const;

    QString connection;
    DavClient dav;
    QString homePath; // calendar-home-set, found once per account
    std::deque<std::function<void(Next)>> queue;
    bool running = false;
    bool failedThisRun = false;
    bool changedData = false;
    Outcome outcome = Outcome::None;
    QString statusLine;
    std::function<bool(int)> busy;
    QTimer settle;
    QTimer periodic;
};
