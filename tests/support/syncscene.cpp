/*
 * Brings up one server and two devices signed in to the same account, and takes them down again. A
 * start that fails hands its reason back through the string and leaves the devices unmade.
 */
#include "syncscene.h"

#include "synclog.h"

#include <QFile>

bool SyncScene::startScene(QString *why)
{
    if (!RadicaleServer::installed()) {
        *why = QStringLiteral("radicale is not installed (Debian package radicale); the sync "
                              "tests need it");
        return false;
    }
    server = std::make_unique<RadicaleServer>();
    QString failure;
    if (!server->start(&failure)) {
        *why = QStringLiteral("Radicale did not start: ") + failure;
        return false;
    }
    a = std::make_unique<SyncDevice>(QStringLiteral("deviceA"), home.path());
    b = std::make_unique<SyncDevice>(QStringLiteral("deviceB"), home.path());
    for (SyncDevice *d : { a.get(), b.get() })
        d->engine->setAccount(server->url(), server->user, server->password);
    setClock(0);
    return true;
}

void SyncScene::stopScene()
{
    // The devices go before the server they talk to, and before their database files are removed
    // below.
    a.reset();
    b.reset();
    server.reset();
    // Removing a file that does not exist merely returns false, so a name with no database is fine
    // here.
    for (const char *name : { "deviceA", "deviceB", "deviceC" })
        QFile::remove(home.path() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".db"));
}

void SyncScene::setClock(int secondsAfterBase)
{
    // Either pointer is null before a start and after a stop, so the call does nothing then.
    for (SyncDevice *d : { a.get(), b.get() })
        if (d)
            SyncLog::setClock(d->db(), base.addSecs(secondsAfterBase));
}
