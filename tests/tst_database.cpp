// The schema, the "is this a database" check and the id rule, on real SQLite files.
#include "database.h"
#include "fixtures.h"
#include "testhome.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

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

private:
    QSqlDatabase openFile(const QString &path);
    void exec(const QString &statement);

    TestHome &home;
    QString path;
    QSqlDatabase db;
};

QSqlDatabase TstDatabase::openFile(const QString &file)
{
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    d.setDatabaseName(file);
    d.open();
    return d;
}

void TstDatabase::exec(const QString &statement)
{
    QSqlQuery query(db);
    QVERIFY2(query.exec(statement), qPrintable(statement));
}

void TstDatabase::init()
{
    path = home.path() + QStringLiteral("/%1.db").arg(QTest::currentTestFunction());
    QFile::remove(path);
    db = openFile(path);
    QVERIFY(db.isOpen());
}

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
    tables.sort();
    QCOMPARE(tables,
             QStringList({ "category", "gpscoord", "magazin", "purchase", "purref", "reminders",
                           "shoplist" }));
    // Running it again on a complete file changes nothing.
    KestrovaDb::createTables(db);
    QCOMPARE(db.tables(QSql::Tables).size(), 7);
}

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
    QTest::addColumn<int>("table");
    QTest::newRow("category") << int(KestrovaDb::IdTable::Category);
    QTest::newRow("magazin") << int(KestrovaDb::IdTable::Magazin);
    QTest::newRow("shoplist") << int(KestrovaDb::IdTable::Shoplist);
    QTest::newRow("purchase") << int(KestrovaDb::IdTable::Purchase);
}

void TstDatabase::idOnEmptyTableIsOne()
{
    QFETCH(int, table);
    KestrovaDb::createTables(db);
    QCOMPARE(KestrovaDb::nextId(KestrovaDb::IdTable(table), db), 1);
}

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
    QTest::addColumn<QString>("oddId");
    QTest::addColumn<int>("expected");
    // Beside integer rows 1 and 3. Text and blobs sort above every number in SQLite.
    QTest::newRow("text") << QStringLiteral("'abc'") << 4;
    QTest::newRow("text that starts with a number") << QStringLiteral("'12 apples'") << 4;
    QTest::newRow("blob") << QStringLiteral("x'0102'") << 4;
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
    QVERIFY(healthy.size() > 16 * 4096);
    QTest::newRow("healthy") << healthy << true;
    QTest::newRow("truncated to half") << healthy.left(healthy.size() / 2) << false;
    QByteArray header("SQLite format 3");
    header.append('\0');
    QTest::newRow("header only") << (header + QByteArray(84, '\x01')) << false;
}

void TstDatabase::readableCheck()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, readable);
    cleanup();
    QVERIFY(Fixtures::writeFile(path, content));
    db = openFile(path);
    QCOMPARE(KestrovaDb::isReadableDatabase(db), readable);
}

KESTROVA_TEST_MAIN(TstDatabase)
#include "tst_database.moc"
