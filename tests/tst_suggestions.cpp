// The rules behind name suggestions (folding, matching, ranking, the duplicate's amount) and the
// history the database keeps for them, on a real file, without a window.
#include "database.h"
#include "namehistory.h"
#include "suggestions.h"
#include "testhome.h"

#include <QSqlQuery>

using namespace Suggestions;

namespace {

// Checks the suggestion rules in two halves. The pure functions (fold, match, rank, findOnList,
// raisedAmount) get their input from the _data slots, while the history tests run SQL on a SQLite
// file that init() makes anew for each test row and cleanup() lets go. Those history tests fill
// shoplist and purchase, call NameHistory::ensureTables() and then read purref and purrefuse, or
// ask Index and againItems() what they make of the rows. Ranking measures age against this fixed
// moment rather than the real clock, so a row such as "200 days ago" gives the same order on
// whatever day the tests run.
const QDateTime now = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

// "Name|uses here|days ago|uses elsewhere|days ago"; a missing day count is an unknown date.
QList<Candidate> candidatesOf(const QStringList &rows)
{
    QList<Candidate> out;
    for (const QString &row : rows) {
        // Fields may be left off the end: value() gives an empty string past the last one, so
        // plain "Mango" becomes a candidate with zero uses on both sides and two invalid dates.
        const QStringList f = row.split('|');
        Candidate c;
        c.name = f.value(0);
        // The key has to be folded here, because these candidates are built by hand and do not
        // pass through NameHistory::Index.
        c.key = fold(c.name);
        // Turns days into a moment before now: "1" is 86400 seconds earlier, "200" is 17280000. An
        // empty count gives an invalid QDateTime, which is how an unknown date reaches rank().
        const auto when = [](const QString &days) {
            return days.isEmpty() ? QDateTime() : now.addSecs(-qint64(days.toDouble() * 86400));
        };
        c.usesHere = f.value(1).toInt();
        c.lastHere = when(f.value(2));
        c.usesElsewhere = f.value(3).toInt();
        c.lastElsewhere = when(f.value(4));
        out << c;
    }
    return out;
}

} // namespace

// Holds one connection that init() opens and cleanup() drops, so no rows pass from one test to the
// next. The home reference is not owned and must outlive the object. Q_OBJECT in a .cpp file is
// why the .moc is included at the end.
class TstSuggestions : public QObject
{
    Q_OBJECT

public:
    explicit TstSuggestions(TestHome &home)
        : home(home)
    {
    }

private slots:
    void init();
    void cleanup();

    void foldIgnoresCaseAccentsAndBlanks_data();
    void foldIgnoresCaseAccentsAndBlanks();
    void matchAtNameOrWordStart_data();
    void matchAtNameOrWordStart();
    void rankByHistoryPreferringTheStore_data();
    void rankByHistoryPreferringTheStore();
    void rankShowsAtMostTheLimit();
    void findOnListComparesFolded_data();
    void findOnListComparesFolded();
    void raisedAmountStaysInRange_data();
    void raisedAmountStaysInRange();

    void firstUseTakesInWhatWasSavedBefore();
    void everyWriteOfAnItemIsRecorded_data();
    void everyWriteOfAnItemIsRecorded();
    void aSlipOfTheFingerIsOnePurchase();
    void indexMergesSpellingsAndSplitsStores();
    void againOffersFinishedListsOfTheStore_data();
    void againOffersFinishedListsOfTheStore();

private:
    void exec(const QString &statement);
    QStringList column(const QString &statement);

    TestHome &home;
    QSqlDatabase db;
};

// For statements that must succeed. QVERIFY2 returns from this helper alone: the failure is
// recorded, but the calling test goes on with its next line.
void TstSuggestions::exec(const QString &statement)
{
    QSqlQuery q(db);
    QVERIFY2(q.exec(statement), qPrintable(statement));
}

// Reads the first column of the result as text, in the order of the query, so callers sort in SQL
// where order matters. NULL comes out as an empty string, and a statement that yields no rows as
// an empty list.
QStringList TstSuggestions::column(const QString &statement)
{
    QStringList out;
    QSqlQuery q(db);
    q.exec(statement);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void TstSuggestions::init()
{
    // The file is named after the test function, so the data rows of one function share a path.
    // Removing the old file first is what gives each row an empty database.
    const QString path = home.path() + QStringLiteral("/%1.db").arg(QTest::currentTestFunction());
    QFile::remove(path);
    // The default connection name is the one that Qt code uses when it names no connection. It can
    // be registered afresh each time because cleanup() takes it out again.
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                   QLatin1String(QSqlDatabase::defaultConnection));
    db.setDatabaseName(path);
    QVERIFY(db.open());
    // Makes the ordinary tables, purref among them. The history is left to the tests, which call
    // ensureTables() at the moment that suits them, before or after filling in rows.
    KestrovaDb::createTables(db);
}

// The order matters: the member is a handle on the connection, and Qt warns that a connection is
// still in use if it is removed while a handle lives. So close, let go of the handle, then remove
// the name.
void TstSuggestions::cleanup()
{
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

void TstSuggestions::foldIgnoresCaseAccentsAndBlanks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folded");
    QTest::newRow("case") << "MiLK"
                          << "milk";
    // A tab counts as a blank too, and a run of mixed blanks becomes one space.
    QTest::newRow("blanks trimmed and single") << "  Oat \t  milk "
                                               << "oat milk";
    QTest::newRow("latin accents") << "Crème brûlée"
                                   << "creme brulee";
    // Here the accent is a separate combining character (U+0300) after a plain e. It must fold to
    // the same text as the precomposed letter, or names typed on different systems would not meet.
    QTest::newRow("decomposed accents") << QString("Cre\u0300me") << "creme";
    QTest::newRow("tilde and cedilla") << "Ñandú Façon"
                                       << "nandu facon";
    QTest::newRow("cyrillic case") << "МОЛОКО"
                                   << "молоко";
    QTest::newRow("yo is ye") << "Ёжевика"
                              << "ежевика";
    // The letter й also decomposes into a base letter and a combining mark. Dropping every mark
    // would turn "чай" into "чаи", so this one is an exception, while ё above does lose its dots.
    QTest::newRow("short i keeps its breve") << "Чай Йогурт"
                                             << "чай йогурт";
    // Full-width letters become plain ones only under compatibility decomposition; the canonical
    // form leaves them as they are.
    QTest::newRow("full-width letters") << "ＭＩＬＫ"
                                        << "milk";
    QTest::newRow("greek") << "ΓΆΛΑ"
                           << "γαλα";
    QTest::newRow("emoji kept") << "🍎 Apple"
                                << "🍎 apple";
    // An empty key is how the other rules recognise a name that is no name.
    QTest::newRow("only blanks") << "   "
                                 << "";
}

void TstSuggestions::foldIgnoresCaseAccentsAndBlanks()
{
    QFETCH(QString, name);
    QFETCH(QString, folded);
    QCOMPARE(fold(name), folded);
}

void TstSuggestions::matchAtNameOrWordStart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");
    // The enum travels through the data table as int, so it needs no metatype of its own.
    const int none = int(Match::None), word = int(Match::Word), start = int(Match::Start);
    QTest::newRow("name start") << "Milk"
                                << "mi" << start;
    QTest::newRow("later word") << "Oat milk"
                                << "mil" << word;
    QTest::newRow("after a hyphen") << "Semi-skimmed"
                                    << "ski" << word;
    QTest::newRow("inside a word") << "Camomile tea"
                                   << "mil" << none;
    // The first "mil" sits inside "camomile" at index 4 and does not count. The search has to go
    // on to the one at index 9, where "mild" begins.
    QTest::newRow("inside, then a word") << "Camomile mild"
                                         << "mil" << word;
    QTest::newRow("accented name") << "Crème fraîche"
                                   << "fraich" << word;
    QTest::newRow("cyrillic word") << "Сыр Российский"
                                   << "рос" << word;
    QTest::newRow("longer than the name") << "Tea"
                                          << "teas" << none;
    // An empty text is formally a prefix of every name, so this case has to be ruled out
    // explicitly.
    QTest::newRow("nothing typed") << "Tea"
                                   << "" << none;
}

void TstSuggestions::matchAtNameOrWordStart()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(int, expected);
    // match() is handed folded text on both sides. That is why "fraich" can find "Crème fraîche"
    // without match() knowing about accents.
    QCOMPARE(int(match(fold(name), fold(typed))), expected);
}

void TstSuggestions::rankByHistoryPreferringTheStore_data()
{
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("more often first") << QStringList({ "Mints|0||1|2", "Milk|0||5|2" }) << "mi"
                                      << QStringList({ "Milk", "Mints" });
    // Age weighs against count: three uses 200 days ago rank below two from yesterday.
    QTest::newRow("recent beats old") << QStringList({ "Milk|0||3|200", "Mince|0||2|1" }) << "mi"
                                      << QStringList({ "Mince", "Milk" });
    // Count and age are equal here, two uses a day ago, so the store alone decides.
    QTest::newRow("this store preferred") << QStringList({ "Milk|0||2|1", "Mild cheese|2|1|0|" })
                                          << "mi" << QStringList({ "Mild cheese", "Milk" });
    // The preference for the store has a limit: one use here does not beat ten elsewhere of the
    // same age.
    QTest::newRow("the store does not outweigh habit")
        << QStringList({ "Millet|1|1|0|", "Milk|0||10|1" }) << "mi"
        << QStringList({ "Milk", "Millet" });
    // Two uses without a date rank below a single one ten days ago, so a missing date must not be
    // read as recent.
    QTest::newRow("unknown date counts as old") << QStringList({ "Milk|0||2|", "Mince|0||1|10" })
                                                << "mi" << QStringList({ "Mince", "Milk" });
    // Both names are five letters and start with the typed text, so by name Mango would come
    // first. One use, even 300 days old, puts Melon ahead.
    QTest::newRow("bought before never bought")
        << QStringList({ "Mango", "Melon|0||1|300" }) << "m" << QStringList({ "Melon", "Mango" });
    // The kind of match goes before length: Milkshake has nine characters and Oat milk eight, yet
    // Milkshake comes first because the typed text starts the name.
    QTest::newRow("no history: name start, then shorter, then by name")
        << QStringList({ "Oat milk", "Milkshake", "Milk", "Almond milk" }) << "milk"
        << QStringList({ "Milk", "Milkshake", "Oat milk", "Almond milk" });
    QTest::newRow("accents and case do not matter")
        << QStringList({ "Crème fraîche|0||1|1", "Cream|0||1|3" }) << "CREME"
        << QStringList({ "Crème fraîche" });
    // Nine uses do not bring in a name that fails to match. Between the other two, one use each a
    // day ago, the store decides.
    QTest::newRow("cyrillic") << QStringList({ "Молоко|1|1|0|", "Мёд|0||1|1", "Сыр|0||9|1" }) << "м"
                              << QStringList({ "Молоко", "Мёд" });
    QTest::newRow("yo typed as ye")
        << QStringList({ "Ёжевика", "Ежи" }) << "ёж" << QStringList({ "Ежи", "Ёжевика" });
    // Offering what already stands in the field would be of no use. The comparison is on the exact
    // spelling, not on the folded key, as the next row shows.
    QTest::newRow("the name exactly as typed is left out")
        << QStringList({ "Milk|0||9|1", "Milk chocolate" }) << "Milk"
        << QStringList({ "Milk chocolate" });
    QTest::newRow("another spelling of the typed name stays")
        << QStringList({ "Milk|0||9|1" }) << "milk" << QStringList({ "Milk" });
    QTest::newRow("blank typed offers nothing") << QStringList({ "Milk" }) << "  " << QStringList();
}

void TstSuggestions::rankByHistoryPreferringTheStore()
{
    QFETCH(QStringList, candidates);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    const QList<Candidate> list = candidatesOf(candidates);
    QStringList got;
    // rank() returns positions in the list, best first, not candidates. The last argument is the
    // most it may return.
    for (int i : rank(list, typed, now, 7))
        got << list.at(i).name;
    QCOMPARE(got, expected);
}

void TstSuggestions::rankShowsAtMostTheLimit()
{
    QStringList rows;
    // Both %1 marks take the same number, so "Tea 13" has 13 uses and the expected order can be
    // worked out from the name. All are a day old, which leaves the count to decide.
    for (int i = 0; i < 20; ++i)
        rows << QStringLiteral("Tea %1|0||%1|1").arg(i);
    const QList<Candidate> list = candidatesOf(rows);
    const QList<int> best = rank(list, "tea", now, 7);
    // Checked before the loop, since QCOMPARE leaves the test on a mismatch and at() below needs
    // seven entries.
    QCOMPARE(best.size(), 7);
    // The seven most used, most used first.
    for (int k = 0; k < 7; ++k)
        QCOMPARE(list.at(best.at(k)).name, QStringLiteral("Tea %1").arg(19 - k));
}

void TstSuggestions::findOnListComparesFolded_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("skip");
    QTest::addColumn<int>("row");
    const QStringList names = { "Bread", "Milk", "Crème", "Молоко" };
    // A skip of -1 leaves out no row; an expected row of -1 means that nothing was found.
    QTest::newRow("same") << names << "Milk" << -1 << 1;
    QTest::newRow("case and blanks") << names << "  milk " << -1 << 1;
    QTest::newRow("accent") << names << "creme" << -1 << 2;
    QTest::newRow("cyrillic") << names << "МОЛОКО" << -1 << 3;
    QTest::newRow("prefix is not the name") << names << "Mil" << -1 << -1;
    QTest::newRow("the edited row is not its own duplicate") << names << "milk" << 1 << -1;
    // Skipping leaves out one row and does not end the search: row 0 is the edited one, and its
    // double in row 1 is still reported.
    QTest::newRow("two rows, the edited one skipped")
        << QStringList({ "Milk", "milk" }) << "Milk" << 0 << 1;
    QTest::newRow("blank") << names << "" << -1 << -1;
}

void TstSuggestions::findOnListComparesFolded()
{
    QFETCH(QStringList, names);
    QFETCH(QString, typed);
    QFETCH(int, skip);
    QFETCH(int, row);
    QCOMPARE(findOnList(names, typed, skip), row);
}

void TstSuggestions::raisedAmountStaysInRange_data()
{
    QTest::addColumn<int>("existing");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("raised"); // -1: none offered
    QTest::newRow("sum") << 2 << 1 << 3;
    // 98 + 5 would be 103, so the offer stops at 99. Once the stored amount is 99 or more there is
    // no offer at all, and 150 is not lowered to 99.
    QTest::newRow("capped at the maximum") << 98 << 5 << 99;
    QTest::newRow("at the maximum already") << 99 << 1 << -1;
    QTest::newRow("set beyond it elsewhere") << 150 << 1 << -1;
    QTest::newRow("nothing added") << 2 << 0 << -1;
    QTest::newRow("odd stored zero") << 0 << 4 << 4;
}

void TstSuggestions::raisedAmountStaysInRange()
{
    QFETCH(int, existing);
    QFETCH(int, added);
    QFETCH(int, raised);
    // raisedAmount() returns an empty optional when there is nothing to offer; -1 stands for that
    // in the table.
    QCOMPARE(raisedAmount(existing, added, 99).value_or(-1), raised);
}

void TstSuggestions::firstUseTakesInWhatWasSavedBefore()
{
    // The values are id, name, store and state for shoplist, and id, name, list, amount and
    // checkstate for purchase. Store 0 means a list without a store.
    exec("insert into shoplist values (1, 'Week', 7, 3)");
    exec("insert into shoplist values (2, 'Loose', 0, 1)");
    exec("insert into purchase values (1, 'Milk', 1, 2, 1)");
    // A tick can be stored as the text 'true' as well as the number 1, and both count as bought.
    exec("insert into purchase values (2, 'Milk', 1, 1, 'true')");
    exec("insert into purchase values (3, 'Bread', 1, 1, 0)");
    exec("insert into purchase values (4, 'Milk', 2, 1, 1)");
    exec("insert into purchase values (5, '  ', 2, 1, 1)");
    exec("insert into purref values (3, 'Bread', NULL)");
    QVERIFY(NameHistory::ensureTables(db));
    // Bread was there already; Milk follows the highest id; a blank name is no name.
    QCOMPARE(column("select id || ':' || name from purref order by id"),
             QStringList({ "3:Bread", "4:Milk" }));
    // Items 1 and 2 give Milk two uses at store 7, item 4 gives one at store 0. Bread was not
    // ticked and so has no row. The time stays NULL because the old rows do not say when they were
    // ticked.
    QCOMPARE(column("select refid || '@' || magazinid || '=' || uses || ':' || "
                    "coalesce(lastused, '-') from purrefuse order by refid, magazinid"),
             QStringList({ "4@0=1:-", "4@7=2:-" }));
    // A second call finds everything made and takes nothing in twice.
    QVERIFY(NameHistory::ensureTables(db));
    QCOMPARE(column("select sum(uses) from purrefuse"), QStringList({ "3" }));
}

void TstSuggestions::everyWriteOfAnItemIsRecorded_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("uses"); // name@store=uses
    QTest::newRow("new item") << "insert into purchase values (9, 'Jam', 1, 1, 0)"
                              << QStringList({ "Milk", "Jam" }) << QStringList();
    QTest::newRow("new item already bought")
        << "insert into purchase values (9, 'Jam', 1, 1, 1)" << QStringList({ "Milk", "Jam" })
        << QStringList({ "Jam@5=1" });
    // The new name is added and the old one stays known. The item is not ticked, so the rename
    // counts as no purchase.
    QTest::newRow("rename") << "update purchase set name = 'Oat milk' where id = 1"
                            << QStringList({ "Milk", "Oat milk" }) << QStringList();
    QTest::newRow("tick") << "update purchase set checkstate = 1 where id = 1"
                          << QStringList({ "Milk" }) << QStringList({ "Milk@5=1" });
    QTest::newRow("tick as text") << "update purchase set checkstate = 'true' where id = 1"
                                  << QStringList({ "Milk" }) << QStringList({ "Milk@5=1" });
    QTest::newRow("amount only") << "update purchase set amount = 4 where id = 1"
                                 << QStringList({ "Milk" }) << QStringList();
    // Item 2 is ticked beforehand. Taking the tick away must not be recorded as a use.
    QTest::newRow("untick") << "update purchase set checkstate = 0 where id = 2"
                            << QStringList({ "Milk" }) << QStringList();
    QTest::newRow("tick of an item of a list without store")
        << "update purchase set checkstate = 1 where id = 3" << QStringList({ "Milk" })
        << QStringList({ "Milk@0=1" });
}

void TstSuggestions::everyWriteOfAnItemIsRecorded()
{
    QFETCH(QString, write);
    QFETCH(QStringList, names);
    QFETCH(QStringList, uses);
    exec("insert into shoplist values (1, 'Week', 5, 1)");
    exec("insert into shoplist values (2, 'Done', 5, 3)");
    exec("insert into shoplist values (3, 'Loose', 0, 1)");
    exec("insert into purchase values (1, 'Milk', 1, 1, 0)");
    exec("insert into purchase values (3, 'Milk', 3, 1, 0)");
    QVERIFY(NameHistory::ensureTables(db));
    // Bought before the history began: taken in once, not again by later writes.
    exec("insert into purchase values (2, 'Milk', 2, 1, 1)");
    // Item 2 was inserted with its tick after ensureTables(), which records a use in itself.
    // Clearing the table leaves just what the write under test adds.
    exec("delete from purrefuse");
    // Plain SQL with no call into NameHistory after it: the recording has to happen in the
    // database itself, whichever code does the writing.
    exec(write);
    QCOMPARE(column("select name from purref order by id"), names);
    QCOMPARE(column("select r.name || '@' || u.magazinid || '=' || u.uses from purrefuse u join "
                    "purref r on r.id = u.refid order by r.id, u.magazinid"),
             uses);
    const QStringList stamps = column("select lastused from purrefuse");
    for (const QString &stamp : stamps) {
        // Stamps are UTC in ISO form, so they are compared with the UTC clock. Two minutes of
        // slack cover a slow run; a stamp in local time would be off by the zone's offset.
        const QDateTime at = QDateTime::fromString(stamp, Qt::ISODate);
        QVERIFY2(qAbs(at.secsTo(QDateTime::currentDateTimeUtc())) < 120, qPrintable(stamp));
    }
}

void TstSuggestions::aSlipOfTheFingerIsOnePurchase()
{
    exec("insert into shoplist values (1, 'Week', 5, 1)");
    exec("insert into purchase values (1, 'Milk', 1, 1, 0)");
    exec("insert into purchase values (2, 'Milk', 1, 1, 0)");
    QVERIFY(NameHistory::ensureTables(db));
    // Both items share name and store and so share one purrefuse row. With no row yet, value(0) is
    // an empty string and the count reads as 0.
    const auto uses = [this] { return column("select uses from purrefuse").value(0).toInt(); };
    exec("update purchase set checkstate = 1 where id = 1");
    exec("update purchase set checkstate = 0 where id = 1");
    exec("update purchase set checkstate = 1 where id = 1");
    QCOMPARE(uses(), 1);
    // A second row of the same name is a second purchase.
    exec("update purchase set checkstate = 1 where id = 2");
    // The tick follows just as quickly as the repeated one above, yet counts, so elapsed time
    // alone cannot be the rule: the item matters too.
    QCOMPARE(uses(), 2);
    // The same row ticked again on a later visit (the list was reset meanwhile) counts again.
    exec("update purrefuse set lastused = '2020-01-01T10:00:00Z'");
    // Item 2 was also the last one ticked, so it is the lastused set back to 2020 that lets this
    // tick count.
    exec("update purchase set checkstate = 0 where id = 2");
    exec("update purchase set checkstate = 1 where id = 2");
    QCOMPARE(uses(), 3);
}

void TstSuggestions::indexMergesSpellingsAndSplitsStores()
{
    QVERIFY(NameHistory::ensureTables(db));
    exec("insert into purref values (1, 'milk', NULL)");
    exec("insert into purref values (2, 'Milk', NULL)");
    exec("insert into purref values (3, 'Bread', NULL)");
    exec("insert into purref values (4, '   ', NULL)");
    // The values begin with name id, store, uses and time of last use. The two spellings of Milk
    // both have uses at store 5, and the capital one has four more at store 6.
    exec("insert into purrefuse values (1, 5, 1, '2026-05-01T10:00:00Z', NULL)");
    exec("insert into purrefuse values (2, 5, 2, '2026-05-20T10:00:00Z', NULL)");
    exec("insert into purrefuse values (2, 6, 4, '2026-04-01T10:00:00Z', NULL)");
    exec("insert into purrefuse values (3, 6, 1, NULL, NULL)");
    NameHistory::Index index;
    index.load(5, db);
    const QList<Candidate> &c = index.candidates();
    // Four names become two: ids 1 and 2 fold to the same key, and the blank name is left out.
    QCOMPARE(c.size(), 2);
    // One candidate per folded name, shown as it was bought most often.
    QCOMPARE(c.at(0).name, QStringLiteral("Milk"));
    // 1 + 2 uses at store 5. The shown spelling follows the total over both stores, 6 for "Milk"
    // against 1 for "milk", and the date is the later of the two.
    QCOMPARE(c.at(0).usesHere, 3);
    QCOMPARE(c.at(0).lastHere, QDateTime(QDate(2026, 5, 20), QTime(10, 0), Qt::UTC));
    QCOMPARE(c.at(0).usesElsewhere, 4);
    QCOMPARE(c.at(1).name, QStringLiteral("Bread"));
    QCOMPARE(c.at(1).usesHere, 0);
    QCOMPARE(c.at(1).usesElsewhere, 1);
    QVERIFY(!c.at(1).lastElsewhere.isValid());
    // For the other store the split turns round.
    index.load(6, db);
    QCOMPARE(index.candidates().at(0).usesHere, 4);
    // Seen from store 6, the 1 + 2 uses at store 5 are now the ones elsewhere.
    QCOMPARE(index.candidates().at(0).usesElsewhere, 3);
}

void TstSuggestions::againOffersFinishedListsOfTheStore_data()
{
    QTest::addColumn<int>("listId");
    QTest::addColumn<QStringList>("onList");
    QTest::addColumn<QStringList>("offered"); // name×amount
    // Lists 2 and 3 are finished ones of store 5. Jam is on both in two spellings; item 3, "jam"
    // with amount 3, wins over item 2 by its higher item id although its list has the lower id.
    QTest::newRow("store's finished lists, newest spelling and amount")
        << 1 << QStringList({ "Milk" }) << QStringList({ "Butter×2", "jam×3" });
    QTest::newRow("names on the list compare folded")
        << 1 << QStringList({ "BUTTER", "Milk" }) << QStringList({ "jam×3" });
    QTest::newRow("everything on the list already")
        << 1 << QStringList({ "butter", "Jam", "milk" }) << QStringList();
    // Store 0 is matched like a store of its own and does not stand for every store, so just list
    // 7 qualifies.
    QTest::newRow("a list without store: the finished ones without store")
        << 6 << QStringList() << QStringList({ "Rope×1" });
    // Without list 2 the older Jam from list 3 comes through, with its own spelling and amount.
    QTest::newRow("the finished list itself is not offered to itself")
        << 2 << QStringList() << QStringList({ "Butter×2", "Jam×1" });
}

void TstSuggestions::againOffersFinishedListsOfTheStore()
{
    QFETCH(int, listId);
    QFETCH(QStringList, onList);
    QFETCH(QStringList, offered);
    exec("insert into shoplist values (1, 'This week', 5, 1)");
    exec("insert into shoplist values (2, 'Last week', 5, 3)");
    exec("insert into shoplist values (3, 'Week before', 5, 3)");
    // State 3 marks a finished list. This one has state 2, so its Ham must not turn up in any row.
    exec("insert into shoplist values (4, 'Unfinished', 5, 2)");
    exec("insert into shoplist values (5, 'Other store', 6, 3)");
    exec("insert into shoplist values (6, 'Loose', 0, 1)");
    exec("insert into shoplist values (7, 'Loose done', 0, 3)");
    exec("insert into purchase values (1, 'Milk', 2, 1, 1)");
    exec("insert into purchase values (2, 'Jam', 3, 1, 1)");
    exec("insert into purchase values (3, 'jam', 2, 3, 1)");
    exec("insert into purchase values (4, 'Butter', 3, 2, 1)");
    exec("insert into purchase values (5, 'Ham', 4, 1, 0)");
    exec("insert into purchase values (6, 'Cheese', 5, 1, 1)");
    exec("insert into purchase values (7, 'Rope', 7, 1, 1)");
    // Tea stands on list 1, which is not finished. It is absent from the offers for that reason,
    // not because of onList, which the caller passes in separately.
    exec("insert into purchase values (8, 'Tea', 1, 1, 0)");
    QStringList got;
    for (const NameHistory::Again &a : NameHistory::againItems(listId, onList, db))
        got << QStringLiteral("%1×%2").arg(a.name).arg(a.amount);
    QCOMPARE(got, offered);
}

// The constructor takes a TestHome, so the usual QTEST_MAIN, which default-constructs the test
// object, would not do.
KESTROVA_TEST_MAIN(TstSuggestions)
#include "tst_suggestions.moc"
