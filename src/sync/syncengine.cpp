#include "syncengine.h"

#include "synclog.h"

#include <QSqlDriver>
#include <QTime>

// The engine's queue, its account and what it tells the user. Discovery and sharing live in
// syncaccount.cpp, one list's sync in syncpass.cpp, the writes of its results in syncapply.cpp.

SyncEngine::Timing &SyncEngine::timing()
{
    static Timing t;
    return t;
}

// The sharing stack's entry point, found by SharingService::create.
extern "C" Q_DECL_EXPORT SharingService *kestrova_sharing_create(const QString &connectionName,
                                                                 QObject *parent)
{
    return new SyncEngine(connectionName, parent);
}

SyncEngine::SyncEngine(const QString &connectionName, QObject *parent)
    : SharingService(parent)
    , connection(connectionName)
    , dav(this)
{
    settle.setSingleShot(true);
    settle.setInterval(timing().settleMs);
    connect(&settle, &QTimer::timeout, this, &SyncEngine::syncNow);
    periodic.setInterval(timing().periodicMs);
    connect(&periodic, &QTimer::timeout, this, &SyncEngine::syncNow);
}

QSqlDatabase SyncEngine::db() const
{
    return QSqlDatabase::database(connection);
}

void SyncEngine::setAccount(const QUrl &server, const QString &user, const QString &password)
{
    const Account account { server, user, password };
    if (running) {
        pendingAccount = account;
        return;
    }
    applyAccount(account);
}

void SyncEngine::applyAccount(const Account &account)
{
    pendingAccount.reset();
    dav.setAccount(account.server, account.user, account.password);
    homePath.clear();
    // A database that never shares keeps exactly its seven tables.
    if (hasAccount())
        SyncLog::ensureTables(db());
}

bool SyncEngine::hasAccount() const
{
    const QUrl url = pendingAccount ? pendingAccount->server : dav.server();
    return url.isValid() && !url.isEmpty();
}

void SyncEngine::setPeriodic(bool on)
{
    if (on)
        periodic.start();
    else
        periodic.stop();
}

void SyncEngine::syncSoon()
{
    settle.start();
}

void SyncEngine::followLocalChanges()
{
    QSqlDriver *driver = db().driver();
    if (!driver || !driver->subscribeToNotification(SyncLog::noticeTable()))
        return;
    connect(driver, &QSqlDriver::notification, this,
            [this](const QString &name, QSqlDriver::NotificationSource, const QVariant &row) {
                // A notice a sync took away (deleted) asks for nothing.
                if (name == SyncLog::noticeTable() && hasAccount()
                    && SyncLog::noticeExists(row.toLongLong(), db()))
                    syncSoon();
            });
}

QUrl SyncEngine::urlFor(const QString &path) const
{
    QUrl url = dav.server();
    url.setPath(path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QString SyncEngine::pathOf(const QString &href) const
{
    return dav.resolve(href).path();
}

void SyncEngine::enqueue(std::function<void(Next)> task)
{
    queue.push_back(std::move(task));
    if (!running)
        runNext();
}

void SyncEngine::runNext()
{
    if (pendingAccount)
        applyAccount(*pendingAccount);
    if (queue.empty()) {
        running = false;
        if (changedData) {
            changedData = false;
            emit dataChanged();
        }
        return;
    }
    running = true;
    failedThisRun = false;
    failedLists.clear();
    auto task = std::move(queue.front());
    queue.pop_front();
    task([this] {
        finishTask();
        // Not from inside a reply's handler chain.
        QMetaObject::invokeMethod(this, &SyncEngine::runNext, Qt::QueuedConnection);
    });
}

void SyncEngine::finishTask()
{
    if (!failedThisRun) {
        if (failedLists.isEmpty()) {
            outcome = Outcome::Synced;
            statusLine
                = tr("Synced at %1").arg(QTime::currentTime().toString(QStringLiteral("HH:mm")));
        } else {
            outcome = Outcome::ServerError;
            statusLine = failedLists.join(QLatin1Char('\n'));
        }
    }
    emit statusChanged(statusLine);
    emit finished(outcome);
}

void SyncEngine::failText(Outcome kind, const QString &text)
{
    if (failedThisRun)
        return; // the first reason is the one to tell
    failedThisRun = true;
    outcome = kind;
    statusLine = text;
}

void SyncEngine::fail(const DavClient::Reply &reply)
{
    switch (reply.failure) {
    case DavClient::Failure::Offline: {
        // English has no plural forms of its own here: one is spelt out apart.
        const int waiting = SyncLog::pendingChanges(db());
        const QString count = waiting == 1 ? tr("Offline — %n change waiting", nullptr, waiting)
                                           : tr("Offline — %n changes waiting", nullptr, waiting);
        // Why comes first: a wrong host name and a dead network need different mends.
        failText(Outcome::Offline,
                 reply.error.isEmpty() ? count : reply.error + QLatin1Char('\n') + count);
        break;
    }
    case DavClient::Failure::Refused:
        failText(Outcome::Refused, reply.error);
        break;
    case DavClient::Failure::None:
        failText(Outcome::ServerError, tr("Server error: unreadable answer"));
        break;
    case DavClient::Failure::Unsafe:
        // Refused before it was sent: the address is the user's to mend, no server is at fault.
        if (reply.error.startsWith(tr("Not sent:"))) {
            failText(Outcome::ServerError, reply.error);
            break;
        }
        [[fallthrough]];
    default:
        failText(Outcome::ServerError,
                 reply.error.startsWith(tr("Server error:"))
                     ? reply.error
                     : tr("Server error: %1").arg(reply.error));
        break;
    }
}

void SyncEngine::listFailed(const QString &name, const DavClient::Reply &reply)
{
    // Without a connection, a sign-in or a server that answers in time no other list would
    // fare better.
    if (reply.failure == DavClient::Failure::Offline || reply.failure == DavClient::Failure::Refused
        || reply.failure == DavClient::Failure::Tls || reply.failure == DavClient::Failure::Timeout
        || reply.failure == DavClient::Failure::Unsafe) {
        fail(reply);
        return;
    }
    QString why = reply.failure == DavClient::Failure::None ? tr("unreadable answer") : reply.error;
    if (why.startsWith(tr("Server error:")))
        why = why.mid(tr("Server error:").size()).trimmed();
    listFailedText(name, why);
}

void SyncEngine::listFailedText(const QString &name, const QString &why)
{
    failedLists << tr("Not synced: \"%1\" (%2)").arg(name, why);
}

void SyncEngine::syncNow()
{
    settle.stop();
    if (!hasAccount())
        return;
    // One queued sync covers every save made before it starts.
    // The first sync of an account also finds its home, which proves the sign-in even while
    // nothing is shared yet.
    enqueue([this](Next done) {
        discover([this, done] {
            if (failedThisRun)
                done();
            else
                syncAllTask(done);
        });
    });
}
