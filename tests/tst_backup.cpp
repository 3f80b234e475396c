// Backup and restore: which files a restore takes, the round trip into a fresh home through the
// options page, a backup taken while the database is written, and the program killed at every
// step of either (and at seeded random moments) with the database as it was afterwards.
//
// KESTROVA_BACKUP_SEED=n runs seed n alone; KESTROVA_BACKUP_SEEDS sets how many seeds run.
#include "backup.h"
#include "database.h"
#include "fixtures.h"
#include "pagetour.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "uidriver.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <memory>

namespace {

// The order here is the order of a dump's lines, so two dumps are equal when they agree table for
// table and row for row. Lines from different tables stay apart through the table name that dump
// puts in front.
const QStringList programTables
    = { "category", "magazin", "shoplist", "purchase", "purref", "gpscoord", "reminders" };

// Every row of the seven tables, in id order: what a user's lists, stores and categories are.
QStringList dump(const QSqlDatabase &db)
{
    QStringList rows;
    for (const QString &table : programTables) {
        QSqlQuery query(db);
        // SQLite promises no row order without the order by, and a copied file could then compare
        // unequal although it holds the same rows. A table name cannot be bound as a parameter, so
        // it is pasted in; it comes from the fixed list above.
        if (!query.exec(QStringLiteral("select * from %1 order by id").arg(table))) {
            // A table that cannot be read leaves a line of its own instead of being passed over,
            // so a damaged database does not look like one whose table is empty.
            rows << table + QStringLiteral(": unreadable");
            continue;
        }
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values << query.value(i).toString();
            // A list comes out as "shoplist:1000|Pair 1000|1|0". backupWhileWriting counts rows by
            // the prefix before the colon. NULL and the empty string both turn into nothing
            // between the bars, so a dump does not tell them apart.
            rows << table + QLatin1Char(':') + values.join(QLatin1Char('|'));
        }
    }
    return rows;
}

// The same of a file, on a connection of its own.
QStringList dumpFile(const QString &path)
{
    const QString connection = QStringLiteral("dump");
    QStringList rows;
    {
        // The handle and its queries live in a block of their own because removeDatabase below
        // wants none of them left; otherwise Qt warns and the queries stop working. The same
        // pattern returns in the two helpers further down.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        // Without this option SQLite would create a missing file on opening it, and a later check
        // that no file exists would fail through the check itself. Connection options have to be
        // set before open.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open() && KestrovaDb::isReadableDatabase(db))
            rows = dump(db);
        else
            rows << QStringLiteral("no database");
        QSqlQuery check(db);
        if (!check.exec(QStringLiteral("pragma integrity_check")) || !check.next()
            || check.value(0).toString() != QLatin1String("ok"))
            rows << QStringLiteral("integrity check failed");
        // The statement is still active after one next(); finishing it lets the connection close.
        check.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

// Makes a valid SQLite file with none of the seven tables and hands it back as bytes. The scratch
// path is cleared before and after, so callers can use one path for several fixtures in a row.
QByteArray otherProgramDatabase(const QString &scratch)
{
    QFile::remove(scratch);
    const QString connection = QStringLiteral("other");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(scratch);
        db.open();
        // The column after id is named text and has no type, which SQLite accepts. Both queries
        // are temporaries that end with their statement, so none is open when the connection
        // closes.
        QSqlQuery(db).exec(QStringLiteral("create table notes (id int primary key, text)"));
        QSqlQuery(db).exec(QStringLiteral("insert into notes values (1, 'milk')"));
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    const QByteArray bytes = Fixtures::readFile(scratch);
    QFile::remove(scratch);
    return bytes;
}

// A Kestrova database that lacks one of its seven tables.
QByteArray databaseWithout(const QString &table, const QString &scratch)
{
    // Starting from a full database and dropping one table leaves the other six in place, so a
    // refusal of the result can come only from the missing one.
    const QByteArray full = Fixtures::databaseBytes(scratch, 3);
    // The fixture comes as bytes, but the drop needs a file to open, so it is written to the
    // scratch path first.
    Fixtures::writeFile(scratch, full);
    const QString connection = QStringLiteral("without");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(scratch);
        db.open();
        QSqlQuery(db).exec(QStringLiteral("drop table %1").arg(table));
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    const QByteArray bytes = Fixtures::readFile(scratch);
    QFile::remove(scratch);
    return bytes;
}

} // namespace

// The tests share one home, one folder for backups, one window and the static hooks of
// KestrovaBackup and ShopWindow. Qt Test calls init and cleanup around each data row as well, so
// what a row sets in those hooks does not reach the next. The kill tests also share two fixture
// databases, which setUpKillHome makes on first use.
class TstBackup : public QObject
{
    Q_OBJECT

public:
    explicit TstBackup(TestHome &home)
        : home(home)
    {
    }

private slots:
    void init();
    void cleanup();
    void candidate_data();
    void candidate();
    void backupRestoredIntoAFreshHome();
    void restoreRefuses_data();
    void restoreRefuses();
    void backupFails_data();
    void backupFails();
    void keyboardReachesBothButtons();
    void backupWhileWriting_data();
    void backupWhileWriting();
    void killAtEveryStep_data();
    void killAtEveryStep();
    void killAtRandomMoments();

private:
    ShopWindow *openOptions();
    void setUpKillHome();
    // What one run of the child told over its standard output, together with the way it ended. A
    // child that could not be started gives the default values: no steps, no end, not crashed.
    struct Child
    {
        QStringList steps;
        // Stays empty when the child died before it could report a result; "(hung)" when runChild
        // gave up waiting for it.
        QString end;
        qint64 tookUs = 0;
        // True when runChild killed it at a step, and also when the child died from a signal of
        // its own making.
        bool crashed = false;
    };
    // Runs the child; killAt >= 0 kills it when it reports that step (by count).
    Child runChild(const QString &mode, const QString &file, int killAt,
                   const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());
    // What the program shows after a kill: a window started in the home, its database read.
    QStringList dumpAfterStart();

    // Held by reference, so the home has to outlive the test object.
    TestHome &home;
    QTemporaryDir outside; // where the user keeps backups: not under the program's folder
    std::unique_ptr<ShopWindow> window;
    // The bytes and rows of the database in the home before a kill, and of the one a restore
    // brings in. They are filled once and then only read, so the runs can be compared with one
    // another.
    QByteArray original;
    QByteArray replacement;
    QStringList originalRows;
    QStringList replacementRows;
};

void TstBackup::init()
{
    home.wipe();
    // pagesPerStep hands out a reference to a shared setting. backupWhileWriting lowers it to 1,
    // and this puts it back before the next test.
    KestrovaBackup::pagesPerStep() = 256;
}

void TstBackup::cleanup()
{
    // The window goes first, while the hooks it may call are still set. The hooks are cleared
    // afterwards because their lambdas refer to local variables of the test function that has just
    // returned.
    window.reset();
    KestrovaBackup::stepObserver() = nullptr;
    ShopWindow::backupFileChooser() = nullptr;
    ShopWindow::restoreFileChooser() = nullptr;
}

void TstBackup::candidate_data()
{
    QTest::addColumn<QByteArray>("content");
    // The verdict travels as an int so that QFETCH and QCOMPARE need no registered type for the
    // enum; a failure prints the two numbers.
    QTest::addColumn<int>("verdict");
    const QString scratch = outside.filePath(QStringLiteral("scratch.db"));
    const QByteArray kestrova = Fixtures::databaseBytes(scratch, 300);
    // The shortened files below are cut from these bytes. Above 8192 bytes, half of them is still
    // more than 4096, so "cut short" keeps SQLite's whole 100-byte header and loses only what
    // follows.
    QVERIFY(kestrova.size() > 8192);
    using V = KestrovaBackup::Verdict;
    QTest::newRow("a Kestrova database") << kestrova << int(V::Kestrova);
    // The tables decide, not the rows: a database without any lists is still accepted.
    QTest::newRow("an empty Kestrova database")
        << Fixtures::databaseBytes(scratch, 0) << int(V::Kestrova);
    // SQLite takes a zero-byte file for a valid database without tables, so the verdict is the one
    // for a foreign database and not Unreadable.
    QTest::newRow("a zero-byte file") << QByteArray() << int(V::NotKestrova);
    QTest::newRow("another program's database")
        << otherProgramDatabase(scratch) << int(V::NotKestrova);
    QTest::newRow("no reminders table")
        << databaseWithout("reminders", scratch) << int(V::NotKestrova);
    QTest::newRow("no purchase table")
        << databaseWithout("purchase", scratch) << int(V::NotKestrova);
    QTest::newRow("text") << QByteArray("Milk\nBread\n2 x Eggs\n") << int(V::Unreadable);
    QTest::newRow("random bytes") << Fixtures::randomBytes(8192) << int(V::Unreadable);
    // The header is intact but counts pages that are no longer there, so looking at the first
    // bytes would not be enough to refuse this one.
    QTest::newRow("cut short") << kestrova.left(kestrova.size() / 2) << int(V::Unreadable);
    QTest::newRow("only the header") << kestrova.left(100) << int(V::Unreadable);
}

void TstBackup::candidate()
{
    QFETCH(QByteArray, content);
    QFETCH(int, verdict);
    const QString path = outside.filePath(QStringLiteral("candidate.db"));
    QVERIFY(Fixtures::writeFile(path, content));
    QCOMPARE(int(KestrovaBackup::checkCandidate(path)), verdict);
    // Looking is all it does.
    QCOMPARE(Fixtures::readFile(path), content);
    // SQLite names its rollback journal after the database with "-journal" appended; one left here
    // would mean that the check had written.
    QVERIFY(!QFileInfo::exists(path + "-journal"));
}

// Starts the program and goes to its options page. The pointer returned is not the caller's to
// delete, since window keeps owning it; nullptr means that no window came, its database was
// unusable or the button could not be clicked.
ShopWindow *TstBackup::openOptions()
{
    window.reset(UiDriver::showWindow());
    if (!window || !window->databaseUsable())
        return nullptr;
    if (!UiDriver::click(window.get(), QStringLiteral("mainOptionsButton")))
        return nullptr;
    return window.get();
}

void TstBackup::backupRestoredIntoAFreshHome()
{
    // The target lies in outside and not in the home, so it survives the wipe between the two
    // halves of this test.
    const QString target = outside.filePath(QStringLiteral("kestrova-backup.db"));
    QFile::remove(target);
    QString askedIn;
    // The hook stands in for the file dialog: what it returns is taken as the user's choice, and
    // its third argument shows what the dialog would have opened with.
    ShopWindow::backupFileChooser()
        = [&](QWidget *, const QString &, const QString &directory, const QString &) {
              askedIn = directory;
              return target;
          };
    ShopWindow::restoreFileChooser()
        = [&](QWidget *, const QString &, const QString &, const QString &) { return target; };

    QVERIFY(openOptions());
    PageTour::seed();
    const QStringList rows = dump(QSqlDatabase::database());
    // Guards the comparisons below: two nearly empty dumps would be equal without proving much.
    QVERIFY(rows.size() > 10);
    QMetaObject::invokeMethod(window.get(), "showShoppingLists");
    // The texts on the page are kept beside the raw rows, so that the end of the test can show
    // that the window displays the restored lists and not merely that the tables hold them.
    const QStringList lists = UiDriver::rowTexts(window.get(), "shopListsList");
    QCOMPARE(lists.size(), 3);
    QMetaObject::invokeMethod(window.get(), "optionsClicked");
    ShopWindowProbe probe(*window);
    CLICK(window.get(), "backupButton");
    QCOMPARE(probe.page(), int(ShopWindow::MessagePage));
    QCOMPARE(probe.labelText("messageTitleLabel"), QStringLiteral("Backup saved"));
    QVERIFY(probe.labelText("messageTextLabel").contains("kestrova-backup.db"));
    // The dialog is offered a proposed file name and not just a folder.
    QVERIFY(askedIn.endsWith(".db"));
    QCOMPARE(dumpFile(target), rows);
    // The copy grows under the ".part" name; after a success nothing by that name may remain.
    QVERIFY(!QFileInfo::exists(target + ".part"));
    CLICK(window.get(), "messageOkButton");
    QCOMPARE(probe.page(), int(ShopWindow::OptionsPage));

    // A new machine: nothing but the backup.
    window.reset();
    // The window is closed before its home is emptied, as it has the database open.
    home.wipe();
    QVERIFY(openOptions());
    // If the new home already held the same rows, the equality after the restore would say
    // nothing.
    QVERIFY(dump(QSqlDatabase::database()) != rows);
    ShopWindowProbe fresh(*window);
    // A list of the new machine was open; after the restore it names nothing.
    QVERIFY(KestrovaDb::exec("insert into shoplist values (9, 'Made here', 0, 0)"));
    // The probe gives a reference to the window's own variable, so list 9 counts as open without a
    // click on it. The restored database has other lists, and the id has to be back at 0
    // afterwards.
    fresh.currentShopListId() = 9;
    CLICK(window.get(), "restoreButton");
    // A file that passes the check leads to a question first; the restore itself waits for the Yes
    // button.
    QCOMPARE(fresh.page(), int(ShopWindow::ConfirmPage));
    QVERIFY(fresh.labelText("confirmTextLabel").contains("kestrova-backup.db"));
    CLICK(window.get(), "confirmYesButton");
    QCOMPARE(fresh.labelText("messageTitleLabel"), QStringLiteral("Restored"));
    QCOMPARE(dump(QSqlDatabase::database()), rows);
    // While a restore runs, the old database is kept under this path. It has to be gone once the
    // restore has succeeded.
    QVERIFY(!QFileInfo::exists(KestrovaBackup::beforeRestorePath(home.databasePath())));
    QCOMPARE(fresh.currentShopListId(), 0);
    QMetaObject::invokeMethod(window.get(), "showShoppingLists");
    QCOMPARE(UiDriver::rowTexts(window.get(), "shopListsList"), lists);

    // And the program starts on it again as on any database of its own.
    window.reset();
    // The plain reset above is needed: the argument of this one is evaluated before the old window
    // is destroyed, so without it two windows would be open on the same database for a moment.
    window.reset(UiDriver::showWindow());
    QVERIFY(window && window->databaseUsable());
    QCOMPARE(dump(QSqlDatabase::database()), rows);
}

void TstBackup::restoreRefuses_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("word");
    const QString scratch = outside.filePath(QStringLiteral("scratch.db"));
    QTest::newRow("another program's database")
        << otherProgramDatabase(scratch) << QStringLiteral("is not a Kestrova database");
    QTest::newRow("a zero-byte file")
        << QByteArray() << QStringLiteral("is not a Kestrova database");
    QTest::newRow("text") << QByteArray("☐ 2 × Milk\n☑ Bread\n")
                          << QStringLiteral("cannot be read as a database");
    const QByteArray kestrova = Fixtures::databaseBytes(scratch, 300);
    // Only the last 4096 bytes are missing. The start of the file is that of a real Kestrova
    // database, so the refusal has to come from reading further than the header and the table
    // names.
    QTest::newRow("cut short") << kestrova.left(kestrova.size() - 4096)
                               << QStringLiteral("cannot be read as a database");
}

void TstBackup::restoreRefuses()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, word);
    const QString chosen = outside.filePath(QStringLiteral("chosen.db"));
    QVERIFY(Fixtures::writeFile(chosen, content));
    ShopWindow::restoreFileChooser()
        = [&](QWidget *, const QString &, const QString &, const QString &) { return chosen; };
    QVERIFY(openOptions());
    PageTour::seed();
    const QStringList rows = dump(QSqlDatabase::database());
    ShopWindowProbe probe(*window);
    CLICK(window.get(), "restoreButton");
    // Refused before anything is asked, let alone changed.
    QCOMPARE(probe.page(), int(ShopWindow::MessagePage));
    QCOMPARE(probe.labelText("messageTitleLabel"), QStringLiteral("Not restored"));
    QVERIFY2(probe.labelText("messageTextLabel").contains(word),
             qPrintable(probe.labelText("messageTextLabel")));
    QVERIFY(probe.labelText("messageTextLabel").contains("Nothing was changed"));
    QCOMPARE(dump(QSqlDatabase::database()), rows);
    // The user's chosen file is compared byte for byte, as it too must be left alone by a refusal.
    QCOMPARE(Fixtures::readFile(chosen), content);
    QVERIFY(!QFileInfo::exists(KestrovaBackup::beforeRestorePath(home.databasePath())));
    CLICK(window.get(), "messageOkButton");
    QCOMPARE(probe.page(), int(ShopWindow::OptionsPage));
}

void TstBackup::backupFails_data()
{
    QTest::addColumn<QString>("target");
    // Here the copy would take the place of the very file it is read from.
    QTest::newRow("onto the database itself") << home.databasePath();
    // Nothing creates the folder "gone", so no file can be opened inside it.
    QTest::newRow("into a folder that is not there")
        << outside.filePath(QStringLiteral("gone/kestrova.db"));
}

// Said, and nothing is left behind: the database as it was, no file at the chosen name.
void TstBackup::backupFails()
{
    QFETCH(QString, target);
    ShopWindow::backupFileChooser()
        = [&](QWidget *, const QString &, const QString &, const QString &) { return target; };
    QVERIFY(openOptions());
    PageTour::seed();
    const QStringList rows = dump(QSqlDatabase::database());
    ShopWindowProbe probe(*window);
    CLICK(window.get(), "backupButton");
    QCOMPARE(probe.labelText("messageTitleLabel"), QStringLiteral("Backup failed"));
    QCOMPARE(probe.page(), int(ShopWindow::MessagePage));
    QCOMPARE(dump(QSqlDatabase::database()), rows);
    // Read again from the disk over a second connection, since the open one could go on answering
    // from its cache when the file beneath it has changed.
    QCOMPARE(dumpFile(home.databasePath()), rows);
    // In the row that aims at the database itself the target has to exist, so the check applies to
    // the other row alone.
    if (target != home.databasePath())
        QVERIFY(!QFileInfo::exists(target));
    QVERIFY(!QFileInfo::exists(target + ".part"));
}

// Tab from the page's first control comes to both buttons, and Space presses them.
void TstBackup::keyboardReachesBothButtons()
{
    const QString target = outside.filePath(QStringLiteral("by-keyboard.db"));
    QFile::remove(target);
    ShopWindow::backupFileChooser()
        = [&](QWidget *, const QString &, const QString &, const QString &) { return target; };
    ShopWindow::restoreFileChooser()
        = [&](QWidget *, const QString &, const QString &, const QString &) { return target; };
    QVERIFY(openOptions());
    ShopWindowProbe probe(*window);
    // Walks the focus with Tab from the help button until the named widget has it. The 60 presses
    // are a bound: a focus chain that does not contain the widget ends in false instead of an
    // endless loop.
    const auto tabTo = [&](const QString &name) {
        probe.child<QWidget>("optionsHelpButton")->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 60; ++i) {
            QWidget *focus = QApplication::focusWidget();
            if (focus && focus->objectName() == name)
                return true;
            // With no widget in focus the key goes to the window, which can then pass the focus
            // on.
            QTest::keyClick(focus ? focus : window.get(), Qt::Key_Tab);
        }
        return false;
    };
    QVERIFY(tabTo("backupButton"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(probe.labelText("messageTitleLabel"), QStringLiteral("Backup saved"));
    QVERIFY(QFileInfo::exists(target));
    CLICK(window.get(), "messageOkButton");
    QVERIFY(tabTo("restoreButton"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // The test stops at the question, so nothing is restored here.
    QCOMPARE(probe.page(), int(ShopWindow::ConfirmPage));
}

void TstBackup::backupWhileWriting_data()
{
    QTest::addColumn<bool>("sameConnection");
    QTest::newRow("the program's own connection") << true;
    QTest::newRow("another connection") << false;
}

// Between the copy's steps rows are written in pairs, one list and one item in one transaction;
// the backup must hold whole pairs only, and on the program's own connection every pair.
void TstBackup::backupWhileWriting()
{
    QFETCH(bool, sameConnection);
    QVERIFY(openOptions());
    // Four hundred stores make the file large enough for a copy in many steps. One transaction
    // around them costs a single commit, and a failed insert makes the function return false.
    QVERIFY(KestrovaDb::inTransaction([] {
        for (int i = 1; i <= 400; ++i) {
            if (!KestrovaDb::exec("insert into magazin values (?, ?, 0, NULL)",
                                  { i, QStringLiteral("Store %1 with a long name").arg(i) }))
                return false;
        }
        return true;
    }));
    // One page a step makes the observer run as often as it can, so more writes fall inside the
    // copy.
    KestrovaBackup::pagesPerStep() = 1;

    const QString writerName = QStringLiteral("writer");
    // A QSqlDatabase is a handle: this is the program's own connection and not a second one.
    QSqlDatabase writer = QSqlDatabase::database();
    if (!sameConnection) {
        writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), writerName);
        writer.setDatabaseName(home.databasePath());
        QVERIFY(writer.open());
    }
    int pairs = 0;
    int steps = 0;
    // Called from within the copy, between two of its steps, so the rows below are written while
    // the backup is half done.
    KestrovaBackup::stepObserver() = [&](const QString &step) {
        if (step != QLatin1String("backup-copy"))
            return;
        ++steps;
        writer.transaction();
        QSqlQuery list(writer);
        // arg fills each %1 with the same number: with two pairs written so far the row is (1002,
        // 'Pair 1002', 1, 0), and the item below gets the number 1002 as well.
        list.exec(
            QStringLiteral("insert into shoplist values (%1, 'Pair %1', 1, 0)").arg(1000 + pairs));
        QSqlQuery item(writer);
        item.exec(QStringLiteral("insert into purchase values (%1, 'Pair %1', %1, 1, 0)")
                      .arg(1000 + pairs));
        // Only a commit that went through counts, so pairs is the number of pairs the database
        // really holds. After a failed one the next step tries the same number again.
        if (writer.commit())
            ++pairs;
    };
    const QString target = outside.filePath(QStringLiteral("while-writing.db"));
    ShopWindow::backupFileChooser()
        = [&](QWidget *, const QString &, const QString &, const QString &) { return target; };
    CLICK(window.get(), "backupButton");
    // Taken off at once, since it writes through writer, which is closed further down.
    KestrovaBackup::stepObserver() = nullptr;
    QCOMPARE(ShopWindowProbe(*window).labelText("messageTitleLabel"),
             QStringLiteral("Backup saved"));
    // Without several writes during the copy the test would pass without having tested anything.
    QVERIFY(steps > 3);
    QVERIFY(pairs > 3);

    const QStringList copied = dumpFile(target);
    QVERIFY(!copied.contains("integrity check failed"));
    const int lists = int(copied.filter(QRegularExpression("^shoplist:")).size());
    const int items = int(copied.filter(QRegularExpression("^purchase:")).size());
    // Half a pair in the backup would make these two counts differ. Comparing lists with pairs
    // next also relies on a new home having no lists or items of its own.
    QCOMPARE(lists, items);
    if (sameConnection)
        QCOMPARE(lists, pairs);
    else
        QVERIFY(lists <= pairs);
    if (!sameConnection) {
        // The handle is emptied first because removeDatabase wants no copy of the connection still
        // in use.
        writer = QSqlDatabase();
        QSqlDatabase::removeDatabase(writerName);
    }
}

// Puts the home into the state from before a run. Each call empties the home and writes the same
// bytes again, so what one kill leaves behind does not reach the next run.
void TstBackup::setUpKillHome()
{
    const QString scratch = outside.filePath(QStringLiteral("scratch.db"));
    if (original.isEmpty()) {
        // The two sizes, 400 and 150, make the dumps differ, so a comparison can tell which of the
        // databases is in place.
        original = Fixtures::databaseBytes(scratch, 400);
        replacement = Fixtures::databaseBytes(scratch, 150);
        Fixtures::writeFile(scratch, original);
        originalRows = dumpFile(scratch);
        Fixtures::writeFile(scratch, replacement);
        replacementRows = dumpFile(scratch);
        QFile::remove(scratch);
    }
    home.wipe();
    QDir().mkpath(QFileInfo(home.databasePath()).absolutePath());
    QVERIFY(Fixtures::writeFile(home.databasePath(), original));
}

// The child prints "step <name>" and waits for "go", then "took <microseconds>" and "end <text>".
// Answering each step lets it run on; holding the answer back keeps it at that step while it is
// killed.
TstBackup::Child TstBackup::runChild(const QString &mode, const QString &file, int killAt,
                                     const QProcessEnvironment &env)
{
    Child child;
    QProcess process;
    QProcessEnvironment environment = env;
    // Few pages a step cut the copy into several steps. A caller that has put its own number into
    // env keeps it.
    if (!environment.contains("KESTROVA_BACKUP_PAGES"))
        environment.insert("KESTROVA_BACKUP_PAGES", "3");
    process.setProcessEnvironment(environment);
    // Standard output carries the protocol, so what the child says on standard error goes straight
    // to the test's own.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(KESTROVA_BACKUPCHILD), { mode, file });
    if (!process.waitForStarted())
        return child;
    const auto readLines = [&] {
        while (process.canReadLine()) {
            const QString line = QString::fromUtf8(process.readLine()).trimmed();
            if (line.startsWith("step ")) {
                child.steps << line.mid(5);
                // The step has just been added to the list, so killAt 0 kills at the first step,
                // when the list has one entry, and -1 never does.
                if (killAt >= 0 && child.steps.size() == killAt + 1) {
                    // It waits for its answer: the kill falls right at this step.
                    process.kill();
                    child.crashed = true;
                    return false;
                }
                process.write("go\n");
            } else if (line.startsWith("took ")) {
                child.tookUs = line.mid(5).toLongLong();
            } else if (line.startsWith("end ")) {
                child.end = line.mid(4);
            }
        }
        return true;
    };
    while (readLines() && process.state() == QProcess::Running) {
        // The wait also fails when the child simply ends, so the state is asked again: only a
        // child still running after 30 silent seconds counts as hung.
        if (!process.waitForReadyRead(30000) && process.state() == QProcess::Running) {
            process.kill();
            child.end = QStringLiteral("(hung)");
            break;
        }
    }
    // Picks up lines that came between the last read and the child's end, such as its result.
    readLines();
    process.waitForFinished();
    // On Unix Qt reports an end by signal as CrashExit, which covers a child that kills itself.
    child.crashed = child.crashed || process.exitStatus() == QProcess::CrashExit;
    return child;
}

QStringList TstBackup::dumpAfterStart()
{
    window.reset(UiDriver::showWindow());
    if (!window || !window->databaseUsable())
        return { QStringLiteral("the program did not start") };
    QStringList rows = dump(QSqlDatabase::database());
    // The extra line equals no row of any fixture, so each comparison with this result also
    // demands that the start has cleared the kept database away.
    if (QFileInfo::exists(KestrovaBackup::beforeRestorePath(home.databasePath())))
        rows << QStringLiteral("the kept database is still there");
    window.reset();
    return rows;
}

void TstBackup::killAtEveryStep_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("backup") << QStringLiteral("backup");
    QTest::newRow("restore") << QStringLiteral("restore");
}

// Each run is killed at one more step than the one before, until a run ends by itself. A kill
// before the step that completes the operation must leave it undone, one at it leaves it done;
// the database the program then starts on is always one of the two, whole.
void TstBackup::killAtEveryStep()
{
    QFETCH(QString, mode);
    const bool backup = mode == QLatin1String("backup");
    setUpKillHome();
    const QString file = outside.filePath(QStringLiteral("killed-%1.db").arg(mode));
    const QString scratch = outside.filePath(QStringLiteral("scratch.db"));
    // A third content, different from the two of setUpKillHome, so that an old backup still in
    // place can be told from a finished new one.
    const QByteArray oldBackup = Fixtures::databaseBytes(scratch, 7);
    Fixtures::writeFile(scratch, oldBackup);
    const QStringList oldBackupRows = dumpFile(scratch);
    QFile::remove(scratch);
    const QString done = backup ? QStringLiteral("backup-done") : QStringLiteral("restore-done");

    QVERIFY(Fixtures::writeFile(file, backup ? oldBackup : replacement));
    // The run without a kill yields the list of steps that the loop below goes through: with eight
    // steps it kills at 0 to 7.
    const Child whole = runChild(mode, file, -1);
    QVERIFY2(!whole.crashed && whole.end == (backup ? "Backup saved" : "Restored"),
             qPrintable(whole.end));
    QCOMPARE(whole.steps.last(), done);
    // The copy is cut in several steps, so kills fall inside it too.
    const QString copyStep
        = backup ? QStringLiteral("backup-copy") : QStringLiteral("restore-copy");
    QVERIFY2(whole.steps.count(copyStep) >= 3, qPrintable(whole.steps.join(' ')));
    if (!backup)
        QVERIFY(whole.steps.count("restore-keep") >= 3);

    for (int k = 0; k < whole.steps.size(); ++k) {
        setUpKillHome();
        // The backup goes over an older one, which a kill must not spoil; the restore reads
        // a backup of other lists.
        QVERIFY(Fixtures::writeFile(file, backup ? oldBackup : replacement));
        const Child killed = runChild(mode, file, k);
        // value gives an empty string when the child did not get as far as step k, where an index
        // would be out of range.
        const QString at = QStringLiteral("killed at %1 (%2)").arg(k).arg(killed.steps.value(k));
        QVERIFY2(killed.crashed, qPrintable(at));
        // The killed run has to take the same steps as the whole one up to the kill; otherwise
        // step k would not be the step meant.
        QCOMPARE(killed.steps, whole.steps.mid(0, k + 1));
        const bool completed = killed.steps.last() == done;
        // What counts is the database after the program has started on it, not the raw files at
        // the moment of the kill.
        const QStringList rows = dumpAfterStart();
        if (backup) {
            QVERIFY2(rows == originalRows, qPrintable(at));
            QVERIFY2(dumpFile(file) == (completed ? originalRows : oldBackupRows), qPrintable(at));
        } else {
            QVERIFY2(rows == (completed ? replacementRows : originalRows), qPrintable(at));
            QCOMPARE(Fixtures::readFile(file), replacement);
        }
    }
}

// The child kills itself a seeded number of microseconds into the operation, wherever it is:
// inside a write, between a rename and the sync of its folder. The database is the one before
// or, only for a restore, the one after; never anything else.
void TstBackup::killAtRandomMoments()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KESTROVA_BACKUP_PAGES", "2");
    const int seeds = qEnvironmentVariableIsSet("KESTROVA_BACKUP_SEEDS")
        ? qEnvironmentVariableIntValue("KESTROVA_BACKUP_SEEDS")
        : 16;
    int first = 1;
    int count = seeds;
    if (qEnvironmentVariableIsSet("KESTROVA_BACKUP_SEED")) {
        first = qEnvironmentVariableIntValue("KESTROVA_BACKUP_SEED");
        count = 1;
    }
    const QString file = outside.filePath(QStringLiteral("random.db"));
    // How long each operation takes here, from its first step to its end, unkilled.
    qint64 tookUs[2] = {};
    // The index is the flag itself: tookUs[0] is the restore and tookUs[1] the backup. These runs
    // come before KESTROVA_BACKUP_KILL_US is put into env, so they go through to their end.
    for (int backup = 0; backup < 2; ++backup) {
        setUpKillHome();
        QVERIFY(Fixtures::writeFile(file, replacement));
        const Child whole = runChild(backup ? "backup" : "restore", file, -1, env);
        QVERIFY(!whole.crashed && whole.tookUs > 0);
        tookUs[backup] = whole.tookUs;
    }
    int undone = 0;
    int finished = 0;
    for (int seed = first; seed < first + count; ++seed) {
        // The seed decides the operation and how far into it the kill falls. The time in
        // microseconds is scaled to what was measured above, so the same seed can give another
        // number on another run.
        QRandomGenerator rng { quint32(seed) };
        const bool backup = rng.bounded(2) == 0;
        // Mostly inside the operation, now and then just after it.
        const int us = int(rng.bounded(quint32(tookUs[backup] * 11 / 10)));
        setUpKillHome();
        QVERIFY(Fixtures::writeFile(file, replacement));
        env.insert("KESTROVA_BACKUP_KILL_US", QString::number(us));
        const QString mode = backup ? QStringLiteral("backup") : QStringLiteral("restore");
        // With -1 runChild only answers the steps; the kill comes from the child through its
        // environment.
        const Child child = runChild(mode, file, -1, env);
        const QString what = QStringLiteral("seed %1: %2 killed %3 us in, after %4")
                                 .arg(seed)
                                 .arg(mode)
                                 .arg(us)
                                 .arg(child.steps.join(' '));
        const QStringList rows = dumpAfterStart();
        if (backup) {
            QVERIFY2(rows == originalRows, qPrintable(what));
            const QStringList copy = dumpFile(file);
            // The file held replacement before the run, so those rows mean that the older backup
            // is still whole, and originalRows that the new one has taken its place.
            QVERIFY2(copy == originalRows || copy == replacementRows, qPrintable(what));
        } else {
            QVERIFY2(rows == originalRows || rows == replacementRows, qPrintable(what));
            // Restored only once the kept copy went, which is the operation's last step.
            if (rows == replacementRows)
                QVERIFY2(child.steps.contains("restore-copied"), qPrintable(what));
        }
        // A child that reported its result had finished before its time ran out; the counts show
        // how many kills really fell inside.
        if (child.end.isEmpty())
            ++undone;
        else
            ++finished;
    }
    qInfo("%d runs killed, %d finished before the kill (backup %lld us, restore %lld us)", undone,
          finished, tookUs[1], tookUs[0]);
}

KESTROVA_TEST_MAIN(TstBackup)
#include "tst_backup.moc"
