#include "shopwindow.h"

#include "datadir.h"
#include "positionservice.h"
#include "qssettings.h"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QStackedWidget>
#include <QTranslator>

void kestrovaInitResources();

ShopWindow::ShopWindow(QWidget *parent)
    : QMainWindow(parent)
{
    kestrovaInitResources();

    const QsStartSettings start = QsSettings::instance().startValues();
    loadSettings(start);
    installTranslators(languageCode(languageId));
    setWindowTitle(QStringLiteral("Kestrova"));

    // The position service is made when positions are first wanted (ensureGps()); until it has
    // looked for a source, it counts as available.
    gpsAvailable = true;

    createDataDirectory();
    initDatabase();
    buildPages();
    // Only the banner is left to see until the program ends; no page may act on a closed
    // connection meanwhile.
    if (!databaseOk)
        pageStack->setEnabled(false);
    else
        initSync(start.syncServer, start.syncUser);
    // Needs the pages: an automatic start of tracking selects on the tracking page.
    applyGpsSettings();
    // The screen decides the window's size; the pages re-flow to it rather than hold it at the
    // size of their widest arrangement.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
}

ShopWindow::~ShopWindow()
{
    if (gps) {
        gps->stopUpdates();
        delete gps;
        gps = nullptr;
    }

    // Also after a failed open, so a later window in the same process can add it again.
    if (database.isValid()) {
        const QString name = database.connectionName();
        database.close();
        // No handle may remain, or removeDatabase warns and keeps the connection.
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    if (qtTranslator)
        QCoreApplication::removeTranslator(qtTranslator.get());
    if (appTranslator)
        QCoreApplication::removeTranslator(appTranslator.get());
}

QString ShopWindow::languageCode(int id)
{
    switch (id) {
    case 1:
        return QStringLiteral("en");
    case 2:
        return QStringLiteral("ru");
    default:
        // 0 and anything unknown follow the system locale.
        return QString();
    }
}

void ShopWindow::installTranslators(const QString &language)
{
    if (qtTranslator)
        QCoreApplication::removeTranslator(qtTranslator.get());
    if (appTranslator)
        QCoreApplication::removeTranslator(appTranslator.get());

    const QString name = language.isEmpty() ? QLocale::system().name() : language;

    // A missing file leaves the translator empty and the English source texts show.
    qtTranslator = std::make_unique<QTranslator>();
    if (qtTranslator->load(QStringLiteral("qt_") + name,
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTranslator.get());

    appTranslator = std::make_unique<QTranslator>();
    if (appTranslator->load(QStringLiteral("kestrova_") + name, KestrovaData::directory()))
        QCoreApplication::installTranslator(appTranslator.get());
}

void ShopWindow::createDataDirectory()
{
    const QString directory = QDir::homePath() + QStringLiteral("/.kestrova/");
    databasePath = directory + QStringLiteral("krova.db");
    // A failure shows up as the database failing to open.
    QDir().mkpath(directory);
}

void ShopWindow::loadSettings(const QsStartSettings &start)
{
    gpsEnabled = start.gpsEnabled;
    gpsAutoStart = start.gpsAutoStart;
    soundFileName = start.soundFileName;
    if (soundFileName.isEmpty())
        soundFileName = KestrovaData::directory() + QStringLiteral("Alarm5.wav");
    trackAutoStart = start.trackAutoStart;
    languageId = start.languageId;
}
