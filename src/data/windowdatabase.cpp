#include "shopwindow.h"

#include "backup.h"
#include "database.h"
#include "transientbanner.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSqlError>
#include <QTimer>

namespace {
constexpr int databaseBannerMs = 3000;
}

void ShopWindow::initDatabase()
{
    // A restore cut short by a kill is undone before anything reads the file.
    if (KestrovaBackup::recoverInterruptedRestore(databasePath))
        qWarning().noquote() << "kestrova: an unfinished restore was undone in" << databasePath;
    database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                         QLatin1String(QSqlDatabase::defaultConnection));
    database.setDatabaseName(databasePath);
    databaseOk = openDatabase();
    if (!databaseOk) {
        // The event loop has not started yet; a queued exit still ends it once it runs, after
        // the banner has had its time.
        QTimer::singleShot(databaseBannerMs, qApp, [] { QCoreApplication::exit(1); });
        return;
    }
    if (!database.tables(QSql::Tables).contains(QLatin1String("magazin")))
        createTables();
    KestrovaDb::createIndexes(database);
}

bool ShopWindow::openDatabase()
{
    QString why;
    if (database.open()) {
        if (KestrovaDb::isReadableDatabase(database))
            return true;
        // Not a database after all: let go of it before anything could write to it.
        database.close();
        why = QStringLiteral("not a readable SQLite database");
    } else {
        why = database.lastError().text();
    }
    qWarning().noquote() << "kestrova: can't open database" << databasePath << "-" << why;
    TransientBanner::information(this, tr("Can't open database"), databaseBannerMs);
    return false;
}

void ShopWindow::createTables()
{
    KestrovaDb::createTables(database);
}
