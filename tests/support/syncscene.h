#pragma once

// The stage of the sync tests: the test's own Radicale on 127.0.0.1 and two handsets A and B
// on one account, each its own database file in the test's home, with the clock the database
// stamps edits with under the test's control.
#include "radicaleserver.h"
#include "syncfixture.h"
#include "testhome.h"

#include <QDateTime>
#include <QObject>

#include <memory>

class SyncScene : public QObject
{
protected:
    explicit SyncScene(TestHome &h)
        : home(h)
    {
    }
    // Radicale started and both devices on its account; false with the reason to skip.
    bool startScene(QString *why);
    void stopScene();
    // Both devices' edits from now on carry this time.
    void setClock(int secondsAfterBase);
    RawDav raw() const { return RawDav(server->url(), server->user, server->password); }

    TestHome &home;
    std::unique_ptr<RadicaleServer> server;
    std::unique_ptr<SyncDevice> a, b;
    const QDateTime base = QDateTime(QDate(2026, 12, 18), QTime(12, 0), Qt::UTC);
};
