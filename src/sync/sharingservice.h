#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

// A collection on the server that could become a local list.
struct RemoteCollection
{
    QString href; // path on the server
    QString name;
};

// What the window knows of sharing: the account's engine (SyncEngine, in the sharing stack)
// behind calls that need nothing of the DAV client, libical or the keychain. The stack is
// loaded by create(), the first time sharing is configured or used.
class SharingService : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { None, Synced, Offline, Refused, ServerError };
    Q_ENUM(Outcome)

    using QObject::QObject;

    // The engine on the database connection named, or nullptr with the reason in *why when the
    // sharing stack cannot be loaded.
    static SharingService *create(const QString &connectionName, QObject *parent,
                                  QString *why = nullptr);

    // Takes effect between tasks: a sync that runs finishes on the account it started with.
    virtual void setAccount(const QUrl &server, const QString &user, const QString &password) = 0;
    virtual bool hasAccount() const = 0;
    virtual bool isBusy() const = 0;

    // Every shared list, now (after whatever is running).
    virtual void syncNow() = 0;
    // After a save: waits for the edits to settle first.
    virtual void syncSoon() = 0;
    virtual void setPeriodic(bool on) = 0;
    // Syncs soon after every local change to a shared list, as the database records it.
    virtual void followLocalChanges() = 0;

    // Sharing again a list that was shared before uses its collection again while it exists.
    virtual void share(int listId) = 0;
    virtual void unshare(int listId) = 0;
    // The account's task lists that are not local yet; answers with collectionsFound.
    virtual void findCollections() = 0;
    virtual void join(const QString &href, const QString &name) = 0;

    virtual Outcome lastOutcome() const = 0;
    virtual QString status() const = 0;

signals:
    void statusChanged(const QString &text);
    void finished(SharingService::Outcome outcome);
    void collectionsFound(const QList<RemoteCollection> &collections);
    void joined(int listId);
    void sharedChanged(int listId, bool shared);
    // The sync changed local rows; pages showing them read them again.
    void dataChanged();
};

// The sharing stack's entry point: makes its engine.
using SharingServiceFactory = SharingService *(*)(const QString &connectionName, QObject *parent);
