// Start-up, the page stack, the main page, the database opening and shutdown, through the
// window itself and through the real program.
#include "fixtures.h"
#include "shopwindowprobe.h"
#include "testhome.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>

// Starts the window on homes that are empty, filled, half made or broken, and the built program as
// a process of its own, then looks at the database file, the page stack and the exit status. A
// window opens the default database connection in its constructor and removes it when destroyed,
// so tests that inspect the file afterwards, or start a second window, close the first in an inner
// block. The file is read through a second, named connection that leaves the window's own alone.
// init wipes the home before a test or data row, so nothing carries over.
class TstWindow : public QObject
{
    Q_OBJECT

public:
    explicit TstWindow(TestHome &home)
        : home(home)
    {
    }

private slots:
    // Qt Test calls a _data function before init runs for its first row, so files made there are
    // gone when the test starts.
    void init() { home.wipe(); }
    void freshHomeCreatesTheFileWithSevenTables();
    void secondStartKeepsEveryRow();
    void fileWithoutMagazinGetsTheMissingTables();
    void stackHasTwentyPagesAndShowsTheMainPage();
    void mainPageShowsItsPictures();
    void maxControlWidthUsesTheShorterScreenSide();
    void backAlwaysLeadsToTheMainPage_data();
    void backAlwaysLeadsToTheMainPage();
    void shutdownRemovesTheConnection();
    void unusableFileIsRefusedAndLeftAlone_data();
    void unusableFileIsRefusedAndLeftAlone();
    void programEndsOnAnUnusableFile();
    void programInEmptyHomeMakesOnlyTheDatabase();

private:
    QStringList tablesOf(const QString &path);

    TestHome &home;
};

// Returns the table names sorted, for comparison with sevenTables. A file that can't be opened
// gives an empty list, so the function can be polled while the program is still starting.
QStringList TstWindow::tablesOf(const QString &path)
{
    QStringList tables;
    {
        // Named, because addDatabase without a name would replace the default connection that a
        // window may be using.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "inspect");
        db.setDatabaseName(path);
        if (db.open())
            tables = db.tables(QSql::Tables);
        db.close();
    }
    // Must come after the block above: Qt wants no QSqlDatabase object left on a connection when
    // it is removed.
    QSqlDatabase::removeDatabase("inspect");
    tables.sort();
    return tables;
}

// In alphabetical order, as tablesOf returns them; a table added to the schema at start-up has to
// be put in its sorted position.
static const QStringList sevenTables
    = { "category", "gpscoord", "magazin", "purchase", "purref", "reminders", "shoplist" };

void TstWindow::freshHomeCreatesTheFileWithSevenTables()
{
    // Makes sure the folder is not there beforehand, so that it must be the window that creates
    // it.
    QVERIFY(!QDir(home.path() + "/.kestrova").exists());
    {
        ShopWindow window;
        QVERIFY(window.databaseUsable());
        QCOMPARE(window.databaseFile(), home.databasePath());
    }
    QVERIFY(QFile::exists(home.databasePath()));
    QCOMPARE(tablesOf(home.databasePath()), sevenTables);
}

void TstWindow::secondStartKeepsEveryRow()
{
    {
        ShopWindow window;
        QSqlQuery query;
        QVERIFY(query.exec("insert into magazin values (1, 'Corner shop', 0, NULL)"));
        QVERIFY(query.exec("insert into shoplist values (1, 'Weekend', 1, 1)"));
    }
    // The first window is gone by now, so the rows read below come from the file and were not just
    // held by an open connection.
    ShopWindow window;
    QSqlQuery query;
    // Two scalar subqueries give one row with the store count and the list's name.
    QVERIFY(query.exec("select (select count(*) from magazin), (select name from shoplist)"));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 1);
    QCOMPARE(query.value(1).toString(), QStringLiteral("Weekend"));
}

void TstWindow::fileWithoutMagazinGetsTheMissingTables()
{
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(home.path() + "/.kestrova");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "seed");
        db.setDatabaseName(home.databasePath());
        QVERIFY(db.open());
        QSqlQuery query(db);
        // Only category is made, so the file is a sound database that lacks magazin and the five
        // other tables.
        QVERIFY(query.exec("create table category (id int primary key, name varchar(20))"));
        QVERIFY(query.exec("insert into category values (5, 'Food')"));
        db.close();
    }
    QSqlDatabase::removeDatabase("seed");

    ShopWindow window;
    QSqlQuery query;
    QVERIFY(query.exec("select id, name from category"));
    QVERIFY(query.next());
    QCOMPARE(query.value(1).toString(), QStringLiteral("Food"));
    // No second row: the existing table was left as it was, with nothing added to it.
    QVERIFY(!query.next());
    QCOMPARE(tablesOf(home.databasePath()), sevenTables);
}

void TstWindow::stackHasTwentyPagesAndShowsTheMainPage()
{
    ShopWindow window;
    ShopWindowProbe probe(window);
    // The places in the stack are complete from the start, although a page is built only when
    // first used.
    QCOMPARE(probe.stack()->count(), 20);
    QCOMPARE(probe.page(), int(ShopWindow::MainPage));
    QCOMPARE(window.centralWidget(), probe.stack());
    QCOMPARE(probe.stack()->font().pointSize(), 22);
    QCOMPARE(window.windowTitle(), QStringLiteral("Kestrova"));
}

void TstWindow::mainPageShowsItsPictures()
{
    ShopWindow window;
    ShopWindowProbe probe(window);
    const QStringList buttons
        = { "mainShoppingButton", "mainReminderButton", "mainShopsButton", "mainOptionsButton",
            "mainExitButton",     "mainHelpButton",     "mainAboutButton" };
    for (const QString &name : buttons) {
        auto *button = probe.child<QPushButton>(name);
        QVERIFY2(button, qPrintable(name));
        QVERIFY2(!button->icon().isNull(), qPrintable(name));
        // An icon can be non-null and still have nothing to draw, for instance when its file is
        // missing. Asking for a pixmap shows that the picture really loads.
        QVERIFY2(!button->icon().pixmap(40, 40).isNull(), qPrintable(name));
    }
    QCOMPARE(probe.child<QPushButton>("mainShoppingButton")->text(), QStringLiteral("Shopping"));
    QCOMPARE(probe.child<QPushButton>("mainShoppingButton")->iconSize(), QSize(96, 96));
    QCOMPARE(probe.child<QPushButton>("mainExitButton")->iconSize(), QSize(40, 40));
    // Hides the member home for the rest of this function.
    auto *home = probe.child<QLabel>("mainHomePicture");
    QVERIFY(home);
    QCOMPARE(home->pixmap().size(), QSize(52, 52));
}

void TstWindow::maxControlWidthUsesTheShorterScreenSide()
{
    ShopWindow window;
    ShopWindowProbe probe(window);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    QFont font;
    font.setPointSize(22);
    // The shorter side less the width of one "f" at 22 points, the size the page stack uses. On a
    // screen of 360 by 720 with an "f" 9 pixels wide that is 351, and it stays the same when the
    // screen is turned.
    const int expected
        = qMin(screen.width(), screen.height()) - QFontMetrics(font).horizontalAdvance("f");
    QCOMPARE(probe.maxControlWidth(), expected);
    // Guards against a screen size of zero, with which the comparison above could still hold.
    QVERIFY(expected > 0);
}

void TstWindow::backAlwaysLeadsToTheMainPage_data()
{
    QTest::addColumn<int>("from");
    QTest::newRow("options") << int(ShopWindow::OptionsPage);
    QTest::newRow("stores") << int(ShopWindow::StoresPage);
    QTest::newRow("coordinates") << int(ShopWindow::CoordinatesPage);
}

void TstWindow::backAlwaysLeadsToTheMainPage()
{
    QFETCH(int, from);
    ShopWindow window;
    ShopWindowProbe probe(window);
    // Makes the shopping page the one shown before, so that going back a single step would end
    // there and fail the test.
    probe.showPage(ShopWindow::ShoppingPage);
    probe.showPage(from);
    probe.shoppingAfterSelect() = true;
    // Called by name through the meta-object; the result is false if there is no such slot, so a
    // renamed one fails here.
    QVERIFY(QMetaObject::invokeMethod(&window, "backClicked"));
    QCOMPARE(probe.page(), int(ShopWindow::MainPage));
    // Back must also drop the pending flag, or it would still be set when the user next picks
    // something.
    QCOMPARE(probe.shoppingAfterSelect(), false);
}

void TstWindow::shutdownRemovesTheConnection()
{
    {
        ShopWindow window;
        QVERIFY(QSqlDatabase::contains(QSqlDatabase::defaultConnection));
        QVERIFY(QSqlDatabase::database().isOpen());
    }
    // Checked by name: the connection has to be removed, not merely closed.
    QVERIFY(!QSqlDatabase::contains(QSqlDatabase::defaultConnection));
}

void TstWindow::unusableFileIsRefusedAndLeftAlone_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("directory");

    // Only the bytes are used later. The scratch file itself is wiped by init before the first row
    // runs.
    const QByteArray healthy = Fixtures::databaseBytes(home.path() + "/scratch.db", 2000);
    QTest::newRow("random bytes") << Fixtures::randomBytes(50000) << false;
    QTest::newRow("zero filled") << QByteArray(65536, '\0') << false;
    // A third of a real database still begins with a valid header, so looking at the first bytes
    // alone would not refuse it.
    QTest::newRow("truncated") << healthy.left(healthy.size() / 3) << false;
    QTest::newRow("directory") << QByteArray() << true;
}

void TstWindow::unusableFileIsRefusedAndLeftAlone()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, directory);
    QDir().mkpath(home.path() + "/.kestrova");
    // A folder takes the place of the file, with another folder inside so that it isn't empty.
    if (directory)
        QVERIFY(QDir().mkpath(home.databasePath() + "/inside"));
    else
        QVERIFY(Fixtures::writeFile(home.databasePath(), content));
    // Taken before the window starts, to be compared with the listing after it has closed.
    const QStringList before = QDir(home.path() + "/.kestrova").entryList(QDir::AllEntries);

    {
        ShopWindow window;
        // Needed for the banner check below: a child widget counts as visible only when its window
        // is shown.
        window.show();
        QVERIFY(!window.databaseUsable());
        auto *banner = window.findChild<QLabel *>("transientBanner");
        QVERIFY(banner);
        QCOMPARE(banner->text(), QStringLiteral("Can't open database"));
        QVERIFY(banner->isVisible());
        // The banner stays on top of the pages built after it.
        QCOMPARE(window.childAt(banner->geometry().center()), banner);
        // The window is still whole while the banner shows, but no page can be used.
        ShopWindowProbe probe(window);
        QCOMPARE(probe.stack()->count(), 20);
        // Both clicks must do nothing, so the main page has to be still up after them.
        QTest::mouseClick(window.findChild<QPushButton *>("mainShoppingButton"), Qt::LeftButton);
        QTest::mouseClick(window.findChild<QPushButton *>("mainShopsButton"), Qt::LeftButton);
        QCOMPARE(probe.page(), int(ShopWindow::MainPage));
    }

    // The window has been destroyed by now, so this covers what closing might write as well as
    // what opening might.
    if (directory)
        QVERIFY(QFileInfo(home.databasePath()).isDir());
    else
        QVERIFY(Fixtures::readFile(home.databasePath()) == content);
    // No journal or other file was left beside it.
    QCOMPARE(QDir(home.path() + "/.kestrova").entryList(QDir::AllEntries), before);
}

void TstWindow::programEndsOnAnUnusableFile()
{
    QDir().mkpath(home.path() + "/.kestrova");
    const QByteArray garbage = Fixtures::randomBytes(20000);
    QVERIFY(Fixtures::writeFile(home.databasePath(), garbage));

    QProcess program;
    // The process inherits the test's environment, and with it the home that holds the broken
    // file.
    program.start(QStringLiteral(KESTROVA_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    // The banner shows for three seconds, then the program ends on its own.
    QVERIFY2(program.waitForFinished(30000), "the program did not end");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // A normal exit with code 1: the program ended by its own choice and reports the failure to
    // whoever started it.
    QCOMPARE(program.exitCode(), 1);
    QVERIFY(Fixtures::readFile(home.databasePath()) == garbage);
    // One line says which file and why, for whoever started it from a terminal.
    const QStringList lines = QString::fromUtf8(program.readAllStandardError())
                                  .split('\n')
                                  .filter(QStringLiteral("can't open database"));
    // Other messages on stderr are filtered out first, so this counts only the lines about the
    // database.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(home.databasePath())
                 && lines.first().contains(QStringLiteral("not a readable SQLite database")),
             qPrintable(lines.first()));
}

void TstWindow::programInEmptyHomeMakesOnlyTheDatabase()
{
    QProcess program;
    program.start(QStringLiteral(KESTROVA_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    // Polls for the tables and not just for the file, since the file can exist before its tables
    // are made.
    QTRY_COMPARE_WITH_TIMEOUT(tablesOf(home.databasePath()), sevenTables, 30000);
    // Still running: a healthy start does not end by itself.
    QVERIFY(!program.waitForFinished(500));
    program.kill();
    // The process must be gone before the folder is listed, or it could still be changing files
    // there.
    program.waitForFinished();
    // Hidden files are listed too, so a stray dot file beside the database would be noticed.
    QCOMPARE(QDir(home.path() + "/.kestrova").entryList(QDir::Files | QDir::Hidden),
             QStringList({ "krova.db" }));
}

KESTROVA_TEST_MAIN(TstWindow)
#include "tst_window.moc"
