// The schema, the "is this a database" check and the id rule, on real SQLite files.
#include "database.h"
#include "fixtures.h"
#include "testhome.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

// Checks KestrovaDb on SQLite files written to disk: creating tables and indexes, choosing the
// next free id, and telling a usable database file from a damaged one. Qt Test calls init() and
// cleanup() around each test function and each data row, so a test starts with an empty file
// behind the open connection db. Tests that need prepared bytes in the file call cleanup()
// themselves, write to path, and reopen into db, which leaves the closing cleanup() a connection
// to remove. The data functions run before init() and therefore work on a scratch file of their
// own.
class TstDatabase : public QObject
{
    Q_OBJECT

public:
    explicit TstDatabase(TestHome &home)
        : home(home)
    {
    }

private slots:
    void init();
    void cleanup();
    void schemaMakesExactlySevenTables();
    void purrefKeepsItsOddColumn();
    void idOnEmptyTableIsOne_data();
    void idOnEmptyTableIsOne();
    void idFollowsTheHighestRow();
    void consecutiveInsertsGetConsecutiveIds();
    void idIgnoresIdsThatAreNoInteger_data();
    void idIgnoresIdsThatAreNoInteger();
    void readableCheck_data();
    void readableCheck();
    void readableCheckLeavesTheFileAlone();
    void readableCheckBesideAJournal_data();
    void readableCheckBesideAJournal();
    void indexesAreAddedToAnExistingFile();

private:
    QSqlDatabase openFile(const QString &path);
    void exec(const QString &statement);

    // Held by reference, so the TestHome passed in must outlive this object.
    TestHome &home;
    // Set by init(); tests that replace the file's bytes write to this same path.
    QString path;
    QSqlDatabase db;
};

// Opens under Qt's default connection name, as none is given. The previous connection must be
// removed first, because adding the same name again replaces it. SQLite reads the file lazily, so
// a damaged file can still open here and be judged later by isReadableDatabase().
QSqlDatabase TstDatabase::openFile(const QString &file)
{
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    d.setDatabaseName(file);
    d.open();
    return d;
}

// By default a failed QVERIFY2 returns from this helper alone: the test is marked as failed, but
// its next statement still runs.
void TstDatabase::exec(const QString &statement)
{
    QSqlQuery query(db);
    QVERIFY2(query.exec(statement), qPrintable(statement));
}

void TstDatabase::init()
{
    path = home.path() + QStringLiteral("/%1.db").arg(QTest::currentTestFunction());
    // The data rows of one test share its function name and so this path. Without the removal, a
    // row would start with the tables and ids of the row before it.
    QFile::remove(path);
    db = openFile(path);
    QVERIFY(db.isOpen());
}

// The order matters. The name is read while db still refers to the connection, and db is then
// reset, because Qt warns that a connection is still in use if a handle to it exists when it is
// removed.
void TstDatabase::cleanup()
{
    const QString name = db.connectionName();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

void TstDatabase::schemaMakesExactlySevenTables()
{
    KestrovaDb::createTables(db);
    QStringList tables = db.tables(QSql::Tables);
    // Sorted so that the comparison does not depend on the order in which the driver lists the
    // tables.
    tables.sort();
    QCOMPARE(tables,
             QStringList({ "category", "gpscoord", "magazin", "purchase", "purref", "reminders",
                           "shoplist" }));
    // Running it again on a complete file changes nothing.
    KestrovaDb::createTables(db);
    QCOMPARE(db.tables(QSql::Tables).size(), 7);
}

// Pins column names by zero-based position: index 2 is the third column, which in purref is really
// called int.
void TstDatabase::purrefKeepsItsOddColumn()
{
    KestrovaDb::createTables(db);
    const QSqlRecord purref = db.record(QStringLiteral("purref"));
    QCOMPARE(purref.count(), 3);
    QCOMPARE(purref.fieldName(2), QStringLiteral("int"));
    const QSqlRecord shoplist = db.record(QStringLiteral("shoplist"));
    QCOMPARE(shoplist.fieldName(2), QStringLiteral("magazinid"));
}

void TstDatabase::idOnEmptyTableIsOne_data()
{
    // The enum travels as an int, a type Qt's data tables already know, and is cast back in the
    // test.
    QTest::addColumn<int>("table");
    QTest::newRow("category") << int(KestrovaDb::IdTable::Category);
    QTest::newRow("magazin") << int(KestrovaDb::IdTable::Magazin);
    QTest::newRow("shoplist") << int(KestrovaDb::IdTable::Shoplist);
    QTest::newRow("purchase") << int(KestrovaDb::IdTable::Purchase);
}

// An empty table has no highest id to add one to, so the count has to start at 1.
void TstDatabase::idOnEmptyTableIsOne()
{
    QFETCH(int, table);
    KestrovaDb::createTables(db);
    QCOMPARE(KestrovaDb::nextId(KestrovaDb::IdTable(table), db), 1);
}

// The id comes from the rows present now, not from a remembered counter: rows 1 and 3 give 4, row
// 1 alone gives 2, and no rows give 1.
void TstDatabase::idFollowsTheHighestRow()
{
    KestrovaDb::createTables(db);
    exec("insert into magazin (id, name) values (1, 'a')");
    exec("insert into magazin (id, name) values (2, 'b')");
    exec("insert into magazin (id, name) values (3, 'c')");
    exec("delete from magazin where id = 2");
    // A gap lower down is never filled.
    QCOMPARE(KestrovaDb::nextId(KestrovaDb::IdTable::Magazin, db), 4);
    exec("delete from magazin where id = 3");
    // The highest id is handed out again once its row is gone.
    QCOMPARE(KestrovaDb::nextId(KestrovaDb::IdTable::Magazin, db), 2);
    exec("delete from magazin");
    QCOMPARE(KestrovaDb::nextId(KestrovaDb::IdTable::Magazin, db), 1);
    // Each table has its own sequence.
    exec("insert into shoplist (id, name) values (7, 'x')");
    QCOMPARE(KestrovaDb::nextId(KestrovaDb::IdTable::Shoplist, db), 8);
    QCOMPARE(KestrovaDb::nextId(KestrovaDb::IdTable::Purchase, db), 1);
}

void TstDatabase::consecutiveInsertsGetConsecutiveIds()
{
    KestrovaDb::createTables(db);
    QList<int> ids;
    for (int i = 0; i < 3; ++i) {
        // Asking for an id does not reserve it. The insert below has to run before the next round
        // asks, or the same number would come back.
        const int id = KestrovaDb::nextId(KestrovaDb::IdTable::Purchase, db);
        ids << id;
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("insert into purchase (id, name) values (%1, ?)").arg(id));
        insert.addBindValue(QStringLiteral("item"));
        QVERIFY(insert.exec());
    }
    QCOMPARE(ids, QList<int>({ 1, 2, 3 }));
}

void TstDatabase::idIgnoresIdsThatAreNoInteger_data()
{
    // A raw SQL literal that is pasted into the insert, so the quotes and the x prefix are part of
    // the value.
    QTest::addColumn<QString>("oddId");
    QTest::addColumn<int>("expected");
    // Beside integer rows 1 and 3. Text and blobs sort above every number in SQLite.
    QTest::newRow("text") << QStringLiteral("'abc'") << 4;
    // A cast to integer would read 12 here and lead to 13; the expected 4 shows that the row is
    // left out.
    QTest::newRow("text that starts with a number") << QStringLiteral("'12 apples'") << 4;
    QTest::newRow("blob") << QStringLiteral("x'0102'") << 4;
    // 7.5 cannot become an integer without loss, so it stays a real and 3 remains the highest
    // integer id.
    QTest::newRow("real above the integers") << QStringLiteral("7.5") << 4;
    // Integer affinity stores these as integers, so they count.
    QTest::newRow("integer written as text") << QStringLiteral("'9'") << 10;
    QTest::newRow("whole real") << QStringLiteral("6.0") << 7;
}

void TstDatabase::idIgnoresIdsThatAreNoInteger()
{
    QFETCH(QString, oddId);
    QFETCH(int, expected);
    KestrovaDb::createTables(db);
    exec("insert into shoplist (id, name) values (1, 'a')");
    exec("insert into shoplist (id, name) values (3, 'b')");
    exec(QStringLiteral("insert into shoplist (id, name) values (%1, 'odd')").arg(oddId));
    const int id = KestrovaDb::nextId(KestrovaDb::IdTable::Shoplist, db);
    QCOMPARE(id, expected);
    // The id is really free: the insert a page would make goes through.
    QSqlQuery insert(db);
    QVERIFY(
        insert.exec(QStringLiteral("insert into shoplist (id, name) values (%1, 'new')").arg(id)));
    QSqlQuery count(db);
    QVERIFY(count.exec(
        QStringLiteral("select count(*) from shoplist where name in ('a', 'b', 'odd')")));
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toInt(), 3);
}

void TstDatabase::readableCheck_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("readable");

    QTest::newRow("zero bytes") << QByteArray() << true;
    QTest::newRow("zero filled") << QByteArray(8192, '\0') << false;
    QTest::newRow("text") << QByteArray("milk, bread, eggs\n").repeated(200) << false;
    QTest::newRow("random bytes") << Fixtures::randomBytes(10000) << false;
    const QByteArray healthy = Fixtures::databaseBytes(home.path() + "/scratch.db", 2000);
    // More than 65536 bytes, so half the file, or the file less 4096 bytes, is still a database of
    // many pages with its header intact.
    QVERIFY(healthy.size() > 16 * 4096);
    QTest::newRow("healthy") << healthy << true;
    QTest::newRow("truncated to half") << healthy.left(healthy.size() / 2) << false;
    QTest::newRow("last page missing") << healthy.left(healthy.size() - 4096) << false;
    QTest::newRow("one byte short") << healthy.left(healthy.size() - 1) << false;
    // A writer that left the header's page count stale: the length cannot be read from the
    // header, so the full walk decides.
    QByteArray stale = healthy;
    // Bytes 92 to 95 of an SQLite header must equal its change counter for the stored page count
    // to be valid. XOR with a non-zero mask is certain to alter the byte, so the two no longer
    // match.
    stale[95] = char(stale[95] ^ 0x5a);
    QTest::newRow("stale page count, healthy") << stale << true;
    QTest::newRow("stale page count, truncated") << stale.left(stale.size() / 2) << false;
    QByteArray badPageSize = healthy;
    // Bytes 16 and 17 hold the page size, high byte first: 0x0300 is 768, between the powers 512
    // and 1024.
    badPageSize[16] = 0x03;
    badPageSize[17] = 0x00;
    QTest::newRow("page size not a power of two") << badPageSize << false;
    // The SQLite signature is 16 bytes including its closing zero, which QByteArray does not take
    // over from the literal.
    QByteArray header("SQLite format 3");
    header.append('\0');
    // 16 + 84 makes 100 bytes, a header of full length with no page content after it.
    QTest::newRow("header only") << (header + QByteArray(84, '\x01')) << false;
}

void TstDatabase::readableCheck()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, readable);
    // The connection from init() has to go before the file is overwritten beneath it and the
    // default name is used again.
    cleanup();
    QVERIFY(Fixtures::writeFile(path, content));
    db = openFile(path);
    QCOMPARE(KestrovaDb::isReadableDatabase(db), readable);
}

// The check must be a pure read, even on a damaged file: the bytes stay identical and no journal
// appears beside them.
void TstDatabase::readableCheckLeavesTheFileAlone()
{
    cleanup();
    const QByteArray healthy = Fixtures::databaseBytes(home.path() + "/scratch.db", 500);
    const QByteArray truncated = healthy.left(healthy.size() / 2);
    QVERIFY(Fixtures::writeFile(path, truncated));
    db = openFile(path);
    QVERIFY(!KestrovaDb::isReadableDatabase(db));
    QCOMPARE(Fixtures::readFile(path), truncated);
    QVERIFY(!QFileInfo::exists(path + "-journal"));
}

void TstDatabase::readableCheckBesideAJournal_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("readable");
    const QByteArray healthy = Fixtures::databaseBytes(home.path() + "/scratch.db", 500);
    QTest::newRow("healthy") << healthy << true;
    QTest::newRow("truncated") << healthy.left(healthy.size() / 2) << false;
}

void TstDatabase::readableCheckBesideAJournal()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, readable);
    cleanup();
    QVERIFY(Fixtures::writeFile(path, content));
    // An empty journal is not played back, but its presence means the header alone is not
    // trusted: the full walk still tells a healthy file from a cut one.
    QVERIFY(Fixtures::writeFile(path + "-journal", QByteArray()));
    db = openFile(path);
    QCOMPARE(KestrovaDb::isReadableDatabase(db), readable);
    QCOMPARE(Fixtures::readFile(path), content);
    // init() removes just the database file, so the journal has to be cleared here before the next
    // row.
    QFile::remove(path + "-journal");
}

void TstDatabase::indexesAreAddedToAnExistingFile()
{
    KestrovaDb::createTables(db);
    exec("insert into shoplist values (1, 'Week', 0, 1)");
    exec("insert into purchase values (1, 'Milk', 1, 2, 0)");
    // Lists indexes as name/table. The filter on sql leaves out those SQLite makes itself for
    // unique and primary keys, which have no SQL text.
    const auto indexes = [this] {
        QSqlQuery query(db);
        query.exec("select name, tbl_name from sqlite_master where type = 'index' and sql is "
                   "not null order by name");
        QStringList found;
        while (query.next())
            found << query.value(0).toString() + "/" + query.value(1).toString();
        return found;
    };
    // createTables() alone makes no named indexes, so the three found later come from
    // createIndexes().
    QVERIFY(indexes().isEmpty());
    KestrovaDb::createIndexes(db);
    const QStringList expected = { "magazin_categoryid/magazin", "purchase_shoplistid/purchase",
                                   "shoplist_magazinid/shoplist" };
    QCOMPARE(indexes(), expected);
    // A second open of the same file finds them there and changes nothing.
    KestrovaDb::createIndexes(db);
    QCOMPARE(indexes(), expected);
    QCOMPARE(db.tables(QSql::Tables).size(), 7);
    // The lookup by list uses it instead of scanning every item.
    QSqlQuery plan(db);
    QVERIFY(plan.exec("explain query plan select * from purchase where shoplistid = 1"));
    QVERIFY(plan.next());
    // Column 3 of the plan is its readable detail, which names the index SQLite chose.
    QVERIFY2(plan.value(3).toString().contains("purchase_shoplistid"),
             qPrintable(plan.value(3).toString()));
    // The row was inserted before the index existed, so finding it shows that existing rows were
    // indexed too.
    QSqlQuery rows(db);
    QVERIFY(rows.exec("select name from purchase where shoplistid = 1"));
    QVERIFY(rows.next());
    QCOMPARE(rows.value(0).toString(), QStringLiteral("Milk"));
}

KESTROVA_TEST_MAIN(TstDatabase)
#include "tst_database.moc"
