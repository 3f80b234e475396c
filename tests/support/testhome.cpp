#include "testhome.h"

#include "database.h"

#include <QDir>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

TestHome::TestHome()
{
    Q_ASSERT(dir.isValid());
    const QByteArray home = QFile::encodeName(dir.path());
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_RUNTIME_DIR", home + "/.runtime");
    // No test may show a notification on the user's own desktop; those that need a bus
    // start their own.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QDir().mkpath(dir.path() + QStringLiteral("/.runtime"));
    QFile::setPermissions(dir.path() + QStringLiteral("/.runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    keepMapsLocal();
}

void TestHome::keepMapsLocal()
{
    // A map shown by a test must never reach a real tile server: unless a test starts its own,
    // tiles are asked of a local port where nothing listens.
    QSettings("Orvell", "Kestrova").setValue("TileServer", "http://127.0.0.1:9");
}

void TestHome::wipe() const
{
    QDir home(path());
    const auto entries = home.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName() == QLatin1String(".runtime"))
            continue;
        if (entry.isDir())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
    keepMapsLocal();
}

QString TestHome::execInDatabase(const QString &statement) const
{
    QString error;
    {
        QDir().mkpath(path() + QStringLiteral("/.kestrova"));
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seed"));
        db.setDatabaseName(databasePath());
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            KestrovaDb::createTables(db);
            QSqlQuery query(db);
            if (!query.exec(statement))
                error = statement + QStringLiteral(": ") + query.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("seed"));
    return error;
}
