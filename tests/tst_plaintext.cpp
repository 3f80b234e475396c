// A list as plain text: the lines "Paste items" reads, what it refuses and why, and that what
// "Share as text" writes reads back as the same items.
#include "plaintext.h"
#include "testhome.h"

using PlainText::Item;
using PlainText::Refusal;

// Feeds text to PlainText::read and compares the lines it gives back, each an item or a refusal
// with its line number. The reading cases go from single lines to whole texts with headings and
// then to input beyond the limits. The last case runs the other way round: itemLine and listText
// write items, and read has to return them unchanged. No state is shared between cases, so they
// can run in any order.
Q_DECLARE_METATYPE(Refusal)

class TstPlainText : public QObject
{
    Q_OBJECT

public:
    // The TestHome is taken but not kept, as these cases use neither a window nor a database.
    explicit TstPlainText(TestHome &) { }

private slots:
    void readsOneLine_data();
    void readsOneLine();
    void headingsAndBlankLines();
    void outsideInputIsBounded();
    void sharedTextReadsBackTheSame_data();
    void sharedTextReadsBackTheSame();
};

// Each row is one line of text and what it must become. A line that gives no amount counts as 1
// and one that gives no unit has an empty unit. In the rows with a refusal, the columns after it
// are only fillers.
void TstPlainText::readsOneLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("amount");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("bought");
    // The refusal travels as an int, since that is the column's type and QFETCH needs the same
    // one.
    const int ok = int(Refusal::None);

    QTest::newRow("bare name") << "Milk" << ok << "Milk" << 1 << "" << false;
    QTest::newRow("blanks inside tidied")
        << "  Oat   milk " << ok << "Oat milk" << 1 << "" << false;
    QTest::newRow("amount in front") << "2 Milk" << ok << "Milk" << 2 << "" << false;
    QTest::newRow("2 x") << "2 x Milk" << ok << "Milk" << 2 << "" << false;
    QTest::newRow("2x") << "2x Milk" << ok << "Milk" << 2 << "" << false;
    QTest::newRow("2 ×") << "2 × Milk" << ok << "Milk" << 2 << "" << false;
    QTest::newRow("× 2 behind") << "Milk × 2" << ok << "Milk" << 2 << "" << false;
    QTest::newRow("x2 behind") << "Milk x2" << ok << "Milk" << 2 << "" << false;
    // An x counts as a multiplication sign only next to a number, so the first letter stays in the
    // name.
    QTest::newRow("a name with an x in it")
        << "Xylitol gum" << ok << "Xylitol gum" << 1 << "" << false;
    QTest::newRow("dash bullet") << "- Bread" << ok << "Bread" << 1 << "" << false;
    QTest::newRow("star bullet") << "* Bread" << ok << "Bread" << 1 << "" << false;
    QTest::newRow("dot bullet") << "• Bread" << ok << "Bread" << 1 << "" << false;
    // All parts at once: the box gives not bought, "2 ×" the amount, "1 l" at the end the unit,
    // and what is left, "Milk", is the name.
    QTest::newRow("unchecked box") << "☐ 2 × Milk 1 l" << ok << "Milk" << 2 << "1 l" << false;
    QTest::newRow("checked box") << "☑ Bread" << ok << "Bread" << 1 << "" << true;
    QTest::newRow("tick") << "✓ Bread" << ok << "Bread" << 1 << "" << true;
    // Bullet and box both have to come off before the 3 is at the front, where it is read as the
    // amount.
    QTest::newRow("markdown task, done") << "- [x] 3 Eggs" << ok << "Eggs" << 3 << "" << true;
    QTest::newRow("markdown task, open") << "- [ ] Eggs × 3" << ok << "Eggs" << 3 << "" << false;
    // A number followed by a unit belongs to the unit, so the amount stays 1.
    QTest::newRow("unit behind") << "Milk 1 l" << ok << "Milk" << 1 << "1 l" << false;
    // The unit is kept as text, so the comma stays as written.
    QTest::newRow("unit behind, decimal comma")
        << "Cheese 1,5 kg" << ok << "Cheese" << 1 << "1,5 kg" << false;
    // The 500 is part of the unit here. Read as an amount it would be refused, as 100 already is
    // below.
    QTest::newRow("unit in front") << "500 g flour" << ok << "flour" << 1 << "500 g" << false;
    QTest::newRow("amount and unit in front")
        << "2 x 500g flour" << ok << "flour" << 2 << "500g" << false;
    QTest::newRow("unit in parentheses") << "Eggs (box)" << ok << "Eggs" << 1 << "box" << false;
    QTest::newRow("Cyrillic, unit") << "2 × Молоко 1 л" << ok << "Молоко" << 2 << "1 л" << false;
    // A bare number at the end stays in the name, while the same 0 in front, in "0 Milk" below, is
    // an amount and refused.
    QTest::newRow("a number that is no amount") << "Cola 0" << ok << "Cola 0" << 1 << "" << false;

    QTest::newRow("only a bullet") << "-" << int(Refusal::NoName) << "" << 1 << "" << false;
    QTest::newRow("only an amount") << "2 x" << int(Refusal::NoName) << "" << 1 << "" << false;
    // 33 characters. The line is refused, not cut to a shorter name.
    QTest::newRow("name too long") << "Extra virgin olive oil from Crete"
                                   << int(Refusal::NameTooLong) << "" << 1 << "" << false;
    QTest::newRow("amount zero") << "0 Milk" << int(Refusal::AmountOutOfRange) << "" << 1 << ""
                                 << false;
    QTest::newRow("amount too large")
        << "100 x Milk" << int(Refusal::AmountOutOfRange) << "" << 1 << "" << false;
    // More than the 2147483647 a 32-bit int holds. It has to be refused like any amount too large,
    // not wrap round to a small number or end up in the name.
    QTest::newRow("amount beyond an int")
        << "99999999999 Milk" << int(Refusal::AmountOutOfRange) << "" << 1 << "" << false;
    // The text in the parentheses has 20 characters; "six-pack", with 8, is accepted as a unit
    // further down.
    QTest::newRow("unit too long")
        << "Water (six bottles of 1,5 l)" << int(Refusal::UnitTooLong) << "" << 1 << "" << false;
}

void TstPlainText::readsOneLine()
{
    QFETCH(QString, line);
    QFETCH(int, refusal);
    QFETCH(QString, name);
    QFETCH(int, amount);
    QFETCH(QString, unit);
    QFETCH(bool, bought);
    const QList<PlainText::Line> lines = PlainText::read(line);
    // A refused line still gives one entry, so whoever pasted it can be told which line failed and
    // why.
    QCOMPARE(lines.size(), 1);
    QCOMPARE(int(lines[0].refusal), refusal);
    QCOMPARE(lines[0].number, 1);
    // A refused line holds no item to compare.
    if (refusal != int(Refusal::None))
        return;
    QCOMPARE(lines[0].item.name, name);
    QCOMPARE(lines[0].item.amount, amount);
    QCOMPARE(lines[0].item.unit, unit);
    QCOMPARE(lines[0].item.bought, bought);
}

void TstPlainText::headingsAndBlankLines()
{
    // Above the first marked item: the list's name and store, not items.
    const QList<PlainText::Line> lines
        = PlainText::read(QStringLiteral("Weekly\r\nGreen Grocer\r\n\r\n☐ Milk\r\n\r\nBread\n"));
    // Six lines give four entries: blank lines are left out.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(int(lines[0].refusal), int(Refusal::Heading));
    QCOMPARE(lines[0].text, QStringLiteral("Weekly"));
    QCOMPARE(int(lines[1].refusal), int(Refusal::Heading));
    QCOMPARE(lines[2].item.name, QStringLiteral("Milk"));
    // Numbers count the lines of the text from 1, blank ones included: Weekly 1, Green Grocer 2, a
    // blank 3, Milk 4, a blank 5, Bread 6.
    QCOMPARE(lines[2].number, 4);
    // Below it, an unmarked line is an item like any other.
    QCOMPARE(int(lines[3].refusal), int(Refusal::None));
    QCOMPARE(lines[3].item.name, QStringLiteral("Bread"));
    QCOMPARE(lines[3].number, 6);
    // Without marks every line is an item.
    const QList<PlainText::Line> bare = PlainText::read(QStringLiteral("Milk\nBread"));
    // The same kind of unmarked line is a heading above only when a marked item follows it.
    QCOMPARE(bare.size(), 2);
    QCOMPARE(int(bare[0].refusal), int(Refusal::None));
    // Text of nothing but blanks gives an empty list, not a refusal.
    QVERIFY(PlainText::read(QStringLiteral(" \n\t\n")).isEmpty());
}

void TstPlainText::outsideInputIsBounded()
{
    const QList<PlainText::Line> one = PlainText::read(QString(5000, QLatin1Char('a')));
    QCOMPARE(one.size(), 1);
    QCOMPARE(int(one[0].refusal), int(Refusal::LineTooLong));
    // The entry keeps only the first part of the 5000 characters, so an endless line is not
    // carried on into a message.
    QCOMPARE(one[0].text.size(), PlainText::maxLineLength);

    QStringList many;
    // 50 lines too many, yet they must add one closing entry between them and not 50.
    for (int i = 0; i < PlainText::maxLines + 50; ++i)
        many << QStringLiteral("Item %1").arg(i);
    const QList<PlainText::Line> lines = PlainText::read(many.join(QLatin1Char('\n')));
    // Every line up to the limit is read; one more says the rest was left.
    QCOMPARE(lines.size(), PlainText::maxLines + 1);
    QCOMPARE(int(lines.last().refusal), int(Refusal::TooManyLines));
    // Counting from 0, the last line within the limit is at maxLines - 1 and carries that number
    // in its name. The number has no x before it, so it is not taken for an amount.
    QCOMPARE(lines[PlainText::maxLines - 1].item.name,
             QStringLiteral("Item %1").arg(PlainText::maxLines - 1));
}

// The line column is the exact text the item must be written as. The harder rows hold names that
// would be misread if written plainly.
void TstPlainText::sharedTextReadsBackTheSame_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("amount");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("bought");
    QTest::addColumn<QString>("line");
    QTest::newRow("amount, unit") << "Milk" << 2 << "1 l" << false << "☐ 2 × Milk 1 l";
    // An amount of 1 is left out when the name cannot be misread.
    QTest::newRow("bought") << "Bread" << 1 << "" << true << "☑ Bread";
    // With no number in it, "box" at the end would read as part of the name, so it goes in
    // parentheses.
    QTest::newRow("a unit without a number")
        << "Eggs" << 10 << "box" << false << "☐ 10 × Eggs (box)";
    QTest::newRow("a unit with words")
        << "Water" << 1 << "six-pack" << false << "☐ Water (six-pack)";
    // The amount is written although it is 1: "☐ 7 Up" would read back as seven of "Up".
    QTest::newRow("a name that starts with a number") << "7 Up" << 1 << "" << false << "☐ 1 × 7 Up";
    // The empty parentheses say that there is no unit. Without them "2 l" would be read as the
    // unit and the name would shrink to "Size".
    QTest::newRow("a name that ends like a unit")
        << "Size 2 l" << 1 << "" << false << "☐ Size 2 l ()";
    // Here "(oat)" itself would be taken for the unit; the empty pair after it keeps it in the
    // name.
    QTest::newRow("a name in parentheses")
        << "Milk (oat)" << 3 << "" << false << "☐ 3 × Milk (oat) ()";
    // Once an amount stands in front, the "x 2" at the end is left in the name.
    QTest::newRow("a name that ends like an amount")
        << "Tea x 2" << 1 << "" << false << "☐ 1 × Tea x 2";
    QTest::newRow("Cyrillic") << "Молоко" << 2 << "1 л" << false << "☐ 2 × Молоко 1 л";
}

void TstPlainText::sharedTextReadsBackTheSame()
{
    QFETCH(QString, name);
    QFETCH(int, amount);
    QFETCH(QString, unit);
    QFETCH(bool, bought);
    QFETCH(QString, line);
    const Item item { name, amount, unit, bought };
    QCOMPARE(PlainText::itemLine(item), line);

    // The item is written twice, to show that reading one line does not affect the next.
    const QString text = PlainText::listText(QStringLiteral("Weekly"),
                                             QStringLiteral("Green Grocer"), { item, item });
    QVERIFY(text.startsWith(QStringLiteral("Weekly\nGreen Grocer\n\n")));
    const QList<PlainText::Line> back = PlainText::read(text);
    // Two headings and two items; the blank line between them gives no entry. The list's name and
    // store read as headings because each item line starts with a box.
    QCOMPARE(back.size(), 4);
    QCOMPARE(int(back[0].refusal), int(Refusal::Heading));
    QCOMPARE(int(back[1].refusal), int(Refusal::Heading));
    // Skips the two headings.
    for (const PlainText::Line &l : back.mid(2)) {
        QCOMPARE(int(l.refusal), int(Refusal::None));
        QCOMPARE(l.item.name, name);
        QCOMPARE(l.item.amount, amount);
        QCOMPARE(l.item.unit, unit);
        QCOMPARE(l.item.bought, bought);
    }
}

KESTROVA_TEST_MAIN(TstPlainText)
#include "tst_plaintext.moc"
