#pragma once

#include "davclient.h"
#include "davxml.h"
#include "sharingservice.h"
#include "syncplan.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

// Keeps the shared lists of one database in step with a CalDAV server. It works on the
// database connection it is given, so two engines on two files are two devices.
//
// Everything the account does (sync, share, unshare, join, a change of account) runs as one
// task after another from a queue. Nothing blocks: requests run on the event loop, and every
// answer is written as soon as it comes, in a transaction of its own that first checks what
// the user changed meanwhile. A kill at any moment leaves the records before or after one
// answer, never between.
class SyncEngine : public SharingService
{
    Q_OBJECT

public:
    // How long saves settle before they sync, and how often every shared list syncs while the
    // program runs. Read when an engine is made, so a test can shorten both before that.
    struct Timing
    {
        int settleMs = 2000;
        int periodicMs = 5 * 60 * 1000;
    };
    static Timing &timing();

    explicit SyncEngine(const QString &connectionName, QObject *parent = nullptr);

    // What each call does is said in SharingService.
    void setAccount(const QUrl &server, const QString &user, const QString &password) override;
    bool hasAccount() const override;
    DavClient *client() { return &dav; }
    bool isBusy() const override { return running || !queue.empty(); }

    void syncNow() override;
    void syncSoon() override;
    void setPeriodic(bool on) override;
    void setSettleInterval(int ms) { settle.setInterval(ms); }
    void followLocalChanges() override;

    void share(int listId) override;
    void unshare(int listId) override;
    void findCollections() override;
    void join(const QString &href, const QString &name) override;

    Outcome lastOutcome() const override { return outcome; }
    QString status() const override { return statusLine; }

private:
    using Next = std::function<void()>;
    struct Pass;
    struct Account
    {
        QUrl server;
        QString user;
        QString password;
    };

    // Queue and outcome (syncengine.cpp)
    void enqueue(std::function<void(Next)> task);
    void runNext();
    void fail(const DavClient::Reply &reply);
    void failText(Outcome kind, const QString &text);
    // One list could not sync; the others still do.
    void listFailed(const QString &name, const DavClient::Reply &reply);
    void listFailedText(const QString &name, const QString &why);
    void finishTask();
    void applyAccount(const Account &account);

    // Discovery, share, unshare, join (syncaccount.cpp)
    void discover(Next then);
    void shareTask(int listId, Next done);
    void makeCollection(int listId, Next done);
    void startSharing(int listId, const QString &path, const QString &name, Next done);

    // One list's sync (syncpass.cpp)
    void syncAllTask(Next done);
    void syncList(int listId, Next done);
    void fetchChanges(std::shared_ptr<Pass> pass, Next then);
    void fetchAllEtags(std::shared_ptr<Pass> pass, Next then);
    void fetchData(std::shared_ptr<Pass> pass, Next then);
    void planAndApply(std::shared_ptr<Pass> pass, Next then);
    void applyPlan(std::shared_ptr<Pass> pass, Next then);
    void upload(std::shared_ptr<Pass> pass, int index, Next then);
    void recordLanded(std::shared_ptr<Pass> pass, int index, Next then);
    void finishPass(std::shared_ptr<Pass> pass, Next done);

    // Writing what the server answered (syncapply.cpp)
    // Writes the plan's local changes from..to in one transaction; the part that reaches the
    // end also writes the list's own state and token.
    bool applyListing(Pass &pass, qsizetype from, qsizetype to);
    void applyFrom(std::shared_ptr<Pass> pass, qsizetype from, Next done);
    bool recordUpload(Pass &pass, const SyncPlan::Upload &up, const DavClient::Reply &reply);
    int adoptPlace(const Vtodo::Place &place, int listId);
    bool stillShared(const Pass &pass);

    QUrl urlFor(const QString &path) const;
    QString pathOf(const QString &href) const;
    QSqlDatabase db() const;

    QString connection;
    DavClient dav;
    std::optional<Account> pendingAccount;
    QString homePath; // calendar-home-set, found once per account
    std::deque<std::function<void(Next)>> queue;
    bool running = false;
    bool failedThisRun = false;
    bool changedData = false;
    QStringList failedLists; // lists that did not sync in this task, with why
    Outcome outcome = Outcome::None;
    QString statusLine;
    QTimer settle;
    QTimer periodic;
};
