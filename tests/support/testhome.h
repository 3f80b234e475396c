#pragma once

#include <QApplication>
#include <QGeoPositionInfoSource>
#include <QTemporaryDir>
#include <QTest>

// Every test program runs in a home of its own: the database, the settings and the tile cache
// must never touch the real ones. The environment has to be in place before QApplication
// exists, because Qt caches the standard paths.
class TestHome
{
public:
    TestHome();
    QString path() const { return dir.path(); }
    // Removes everything below the home, so the next case starts from a first run.
    void wipe() const;
    QString databasePath() const { return path() + QStringLiteral("/.kestrova/krova.db"); }
    // Runs one statement on the program's database file, made with the schema when new, as
    // a test seeds it before the window opens it; empty, or what went wrong.
    QString execInDatabase(const QString &statement) const;

private:
    static void keepMapsLocal();
    QTemporaryDir dir;
};

#define KESTROVA_TEST_MAIN(TestObject)                                                             \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        TestHome home;                                                                             \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        /* Qt Positioning hides its nmea plugin once QTest runs; looking the plugins up */         \
        /* first keeps it, so tests can feed recorded NMEA as a user's receiver would. */          \
        QGeoPositionInfoSource::availableSources();                                                \
        TestObject tc(home);                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
