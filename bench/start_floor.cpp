// The floor for bench_start: a bare main window with one label in a program that links what
// Kestrova links and does at start what Kestrova still does there before any page exists (the
// command line read, the application named, the quit signals watched, the single instance
// claimed on the session bus, settings, translations, the database opened and checked, its
// indexes made sure of), ended by StartProbe at the label's first paint. Kestrova can come
// down to this, not lower.
#include "backup.h"
#include "commandline.h"
#include "database.h"
#include "datadir.h"
#include "displayprobe.h"
#include "qssettings.h"
#include "quitsignals.h"
#include "singleinstance.h"
#include "startprobe.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QTranslator>

#include <memory>

int main(int argc, char *argv[])
{
    const CommandLine::Outcome outcome = CommandLine::decideAtStart(argc, argv);
    if (!outcome.start)
        return outcome.exitCode;
    QApplication app(argc, argv);
    StartProbe probe(QStringLiteral("floorLabel"));
    DisplayProbe::releaseHeld();
    CommandLine::identifyApplication();
    QuitSignals quitSignals;
    SingleInstance instance;
    if (instance.claim() == SingleInstance::Role::Second)
        return 1;
    int result = 0;
    {
        // Kept from the window's start: the settings it reads, the translators it installs.
        const QsStartSettings start = QsSettings::instance().startValues();
        const int language = start.languageId;
        const QString name = language == 1 ? QStringLiteral("en")
            : language == 2                ? QStringLiteral("ru")
                                           : QLocale::system().name();
        QTranslator qtTranslator;
        if (qtTranslator.load(QStringLiteral("qt_") + name,
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&qtTranslator);
        QTranslator appTranslator;
        if (appTranslator.load(QStringLiteral("kestrova_") + name, KestrovaData::directory()))
            QCoreApplication::installTranslator(&appTranslator);

        const QString databasePath = QDir::homePath() + QStringLiteral("/.kestrova/krova.db");
        QDir().mkpath(QDir::homePath() + QStringLiteral("/.kestrova"));
        KestrovaBackup::recoverInterruptedRestore(databasePath);
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        database.setDatabaseName(databasePath);
        if (!database.open() || !KestrovaDb::isReadableDatabase(database))
            return 1;
        if (!database.tables(QSql::Tables).contains(QLatin1String("magazin")))
            KestrovaDb::createTables(database);
        KestrovaDb::createIndexes(database);

        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Kestrova"));
        auto *label = new QLabel(QStringLiteral("Kestrova"), &window);
        label->setObjectName(QStringLiteral("floorLabel"));
        window.setCentralWidget(label);
        window.show();
        result = app.exec();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    return result;
}
