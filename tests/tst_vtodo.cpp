// Shopping items as CalDAV tasks: what Kestrova writes, what it reads from other clients, and
// that another client's properties survive a Kestrova edit.
#include "testhome.h"
#include "vtodo.h"

#include <libical/ical.h>

namespace {

// Test texts are written with plain \n for legibility and turned into the CRLF line ends iCalendar
// uses. Pass only text without CRLF in it: an existing "\r\n" would become "\r\r\n".
QByteArray crlf(const char *text)
{
    return QByteArray(text).replace("\n", "\r\n");
}

// A task as a phone's reminders app writes it: no amount, properties of its own, the place as
// an Apple structured location only.
const QByteArray foreignTask = crlf("BEGIN:VCALENDAR\n"
                                    "VERSION:2.0\n"
                                    "PRODID:-//Other//Reminders//EN\n"
                                    "BEGIN:VTODO\n"
                                    "UID:other-client-1\n"
                                    "DTSTAMP:20261201T090000Z\n"
                                    "LAST-MODIFIED:20261201T090000Z\n"
                                    "SUMMARY:Bread\n"
                                    "PRIORITY:5\n"
                                    "CATEGORIES:Bakery\n"
                                    "X-OTHER-CLIENT-SORT:42\n"
                                    "STATUS:NEEDS-ACTION\n"
                                    "X-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-APPLE-RADIUS=100;"
                                    "X-TITLE=Corner Bakery:geo:52.520000,13.405000\n"
                                    "END:VTODO\n"
                                    "END:VCALENDAR\n");

} // namespace

// QtTest pairs each slot ending in _data with the slot of the same name without it and runs that
// test once per row. The tests share no members; each builds its own items, starting at most from
// the constant foreignTask, so they can be run singly or reordered.
class TstVtodo : public QObject
{
    Q_OBJECT

public:
    explicit TstVtodo(TestHome &) { }

private slots:
    void writtenTaskReadsBack_data();
    void writtenTaskReadsBack();
    void storePlaceTravelsInBothForms();
    void foreignTaskReadsWithDefaults();
    void storePlaceFromOtherServers_data();
    void storePlaceFromOtherServers();
    void foreignPropertiesSurviveAnEdit();
    void untickDropsCompletion();
    void amountIsReadBounded_data();
    void amountIsReadBounded();
    void amountOfAnotherClientSurvives();
    void longNameIsShownCut_data();
    void longNameIsShownCut();
    void cutNameKeepsTheServersText();
    void foreignUidAndTextSurviveByteForByte_data();
    void foreignUidAndTextSurviveByteForByte();
    void brokenInputIsRefused_data();
    void brokenInputIsRefused();
    void unitTravelsAndFillsAnEmptyDescription_data();
    void unitTravelsAndFillsAnEmptyDescription();
    void unitFromAnotherClientIsShownCut();
};

void TstVtodo::writtenTaskReadsBack_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("amount");
    QTest::addColumn<bool>("bought");
    // A bare literal streamed into a row becomes a QString, which is right for a QString column. A
    // QByteArray column needs the value wrapped in QByteArray, as later tables do, because the
    // types must match exactly.
    QTest::newRow("plain") << "Milk" << 1 << false;
    QTest::newRow("bought, several") << "Eggs" << 12 << true;
    // Semicolon, comma and backslash are the characters that iCalendar text escapes. The name
    // comes back equal only if write escapes them and read undoes it exactly once.
    QTest::newRow("Cyrillic, iCalendar specials") << "Молоко; 3,2%: \\ жирн." << 2 << false;
}

void TstVtodo::writtenTaskReadsBack()
{
    QFETCH(QString, name);
    QFETCH(int, amount);
    QFETCH(bool, bought);
    Vtodo::Item item;
    item.uid = Vtodo::newUid();
    item.name = name;
    item.amount = amount;
    item.bought = bought;
    // iCalendar times hold whole seconds, so this value has no milliseconds; with some, the
    // comparison after reading back would fail.
    item.lastModified = QDateTime(QDate(2026, 12, 18), QTime(12, 4, 5), Qt::UTC);
    const QByteArray ics = Vtodo::write(item);
    QVERIFY(ics.contains("BEGIN:VTODO"));
    QCOMPARE(ics.contains("STATUS:COMPLETED"), bought);
    // The leading newline ties the match to the start of a line, so the completion time is found
    // as a property of its own and not as the tail of another name.
    QCOMPARE(ics.contains("\nCOMPLETED:"), bought);

    QString error;
    const auto back = Vtodo::read(ics, &error);
    QVERIFY2(back, qPrintable(error));
    QCOMPARE(back->uid, item.uid);
    QCOMPARE(back->name, name);
    QCOMPARE(back->amount, amount);
    QCOMPARE(back->bought, bought);
    QCOMPARE(back->lastModified, item.lastModified);
    // The item was written with its default place, which must not come back as a usable one.
    QVERIFY(!back->place.valid);
}

void TstVtodo::storePlaceTravelsInBothForms()
{
    Vtodo::Item item;
    item.uid = QStringLiteral("u1");
    item.name = QStringLiteral("Milk");
    item.place = { QStringLiteral("Green Grocer"), 55.751244, 37.618423, true };
    const QByteArray ics = Vtodo::write(item);
    // Long lines are folded by inserting CRLF and a blank. Joining them first lets the searches
    // below find a value wherever the fold happened to fall.
    const QByteArray unfolded = QByteArray(ics).replace("\r\n ", "");
    QVERIFY(unfolded.contains("LOCATION:Green Grocer"));
    QVERIFY(unfolded.contains("GEO:55.751244;37.618423"));
    QVERIFY(unfolded.contains("BEGIN:VALARM"));
    QVERIFY(unfolded.contains("X-APPLE-PROXIMITY:ARRIVE"));
    // The same point is spelled two ways: GEO separates the numbers with a semicolon, the geo: URI
    // with a comma. The radius of 250 belongs to places written here, which tells them apart from
    // the 100 in foreignTask.
    QVERIFY2(unfolded.contains("X-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-APPLE-RADIUS=250;"
                               "X-TITLE=Green Grocer:geo:55.751244,37.618423"),
             unfolded.constData());

    const auto back = Vtodo::read(ics);
    QVERIFY(back);
    QVERIFY(back->place.valid);
    QCOMPARE(back->place.name, item.place.name);
    // QCOMPARE compares doubles with a small relative tolerance, so the trip through decimal text
    // need not be exact to the last bit.
    QCOMPARE(back->place.latitude, item.place.latitude);
    QCOMPARE(back->place.longitude, item.place.longitude);

    // Writing again over what was read keeps one alarm, not two.
    const QByteArray again = Vtodo::write(*back, ics);
    QCOMPARE(again.count("BEGIN:VALARM"), 1);
    QCOMPARE(again.count("\nGEO:"), 1);
}

void TstVtodo::foreignTaskReadsWithDefaults()
{
    const auto item = Vtodo::read(foreignTask);
    QVERIFY(item);
    QCOMPARE(item->uid, QStringLiteral("other-client-1"));
    QCOMPARE(item->name, QStringLiteral("Bread"));
    // Without an amount property the item counts as one piece.
    QCOMPARE(item->amount, 1);
    QVERIFY(!item->bought);
    QCOMPARE(item->lastModified, QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC));
    QVERIFY(item->place.valid);
    // The task has neither LOCATION nor GEO, so the name comes from X-TITLE and the coordinates
    // from the geo: value.
    QCOMPARE(item->place.name, QStringLiteral("Corner Bakery"));
    QCOMPARE(item->place.latitude, 52.52);
    QCOMPARE(item->place.longitude, 13.405);
}

void TstVtodo::storePlaceFromOtherServers_data()
{
    QTest::addColumn<QByteArray>("lines"); // the task's place properties, as a server sent them
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    // The prefix ends at the colon, so each row only appends the value. As it is a QByteArray,
    // joining it with literals gives the column's type without a cast.
    const QByteArray structured = "X-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-TITLE=Corner Bakery:";
    QTest::newRow("plain") << structured + "geo:59.9,10.7\n"
                           << true << "Corner Bakery" << 59.9 << 10.7;
    // On the wire this is 59.9\,10.7: the comma was escaped as if the URI were plain text. The
    // backslash has to go before the longitude is read, so that both numbers arrive.
    QTest::newRow("comma escaped (Xandikos)") << structured + "geo:59.9\\,10.7\n"
                                              << true << "Corner Bakery" << 59.9 << 10.7;
    // Whatever follows the semicolon belongs to the URI and not to the longitude, which must read
    // as 151.2. The negative latitude checks that the sign is kept.
    QTest::newRow("comma escaped, with parameters") << structured + "geo:-33.86\\,151.2;u=35\n"
                                                    << true << "Corner Bakery" << -33.86 << 151.2;
    // Here the location sits in the alarm nested in the task, so looking at the task's own
    // properties alone would miss it.
    QTest::newRow("comma escaped, in the alarm")
        << "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:x\nTRIGGER:-PT5M\n" + structured
            + "geo:59.9\\,10.7\nEND:VALARM\n"
        << true << "Corner Bakery" << 59.9 << 10.7;
    // A third number is an altitude and is ignored; the first two still make the place.
    QTest::newRow("with an altitude") << structured + "geo:59.9,10.7,12\n"
                                      << true << "Corner Bakery" << 59.9 << 10.7;
    // With the longitude lost, no place is better than a half one: 59.9 alone must not turn into
    // 59.9, 0.
    QTest::newRow("cut after the latitude (vobject)") << structured + "geo:59.9\n"
                                                      << false << "" << 0.0 << 0.0;
    QTest::newRow("cut after the escape") << structured + "geo:59.9\\\n"
                                          << false << "" << 0.0 << 0.0;
    // Both numbers parse, but a latitude ends at 90, so the pair is rejected.
    QTest::newRow("out of range") << structured + "geo:99.9,10.7\n" << false << "" << 0.0 << 0.0;
    // An unreadable structured location must not stop the reader from using the GEO and LOCATION
    // next to it.
    QTest::newRow("cut, GEO beside it")
        << "LOCATION:Corner Bakery\nGEO:59.9;10.7\n" + structured + "geo:59.9\n"
        << true << "Corner Bakery" << 59.9 << 10.7;
    // When both forms are readable and disagree, GEO with LOCATION wins: 59.9, 10.7 and not 1.5,
    // 2.5.
    QTest::newRow("both, GEO first")
        << QByteArray("LOCATION:Corner Bakery\nGEO:59.9;10.7\n"
                      "X-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-TITLE=Elsewhere:geo:1.5,2.5\n")
        << true << "Corner Bakery" << 59.9 << 10.7;
    // The two sources are mixed here: the coordinates come from GEO, while the name that LOCATION
    // would give is filled in from X-TITLE.
    QTest::newRow("GEO without LOCATION, the title names it")
        << "GEO:59.9;10.7\n" + structured + "geo:1.5\\,2.5\n"
        << true << "Corner Bakery" << 59.9 << 10.7;
}

void TstVtodo::storePlaceFromOtherServers()
{
    QFETCH(QByteArray, lines);
    QFETCH(bool, valid);
    QFETCH(QString, name);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    const QByteArray ics = crlf("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:x\nBEGIN:VTODO\nUID:p\n"
                                "DTSTAMP:20261201T090000Z\nSUMMARY:Bread\n")
        + crlf(lines.constData()) + crlf("END:VTODO\nEND:VCALENDAR\n");
    QString error;
    const auto item = Vtodo::read(ics, &error);
    // A place that cannot be read never costs the item.
    QVERIFY2(item, qPrintable(error));
    QCOMPARE(item->name, QStringLiteral("Bread"));
    QCOMPARE(item->place.valid, valid);
    // For an invalid place the remaining columns are only fillers, so its name and coordinates are
    // not compared.
    if (!valid)
        return;
    QCOMPARE(item->place.name, name);
    QCOMPARE(item->place.latitude, latitude);
    QCOMPARE(item->place.longitude, longitude);
}

void TstVtodo::foreignPropertiesSurviveAnEdit()
{
    // The item carries only what Vtodo::Item knows. Everything else survives because write gets
    // the earlier text as its second argument and applies the item on top of it.
    auto item = Vtodo::read(foreignTask);
    QVERIFY(item);
    item->name = QStringLiteral("Rye bread");
    item->bought = true;
    item->amount = 2;
    item->lastModified = QDateTime(QDate(2026, 12, 2), QTime(8, 0), Qt::UTC);
    // No place of our own: the other client's structured location stays as it was.
    item->place = {};
    const QByteArray ics = Vtodo::write(*item, foreignTask);
    const QByteArray unfolded = QByteArray(ics).replace("\r\n ", "");
    QVERIFY(unfolded.contains("PRIORITY:5"));
    QVERIFY(unfolded.contains("CATEGORIES:Bakery"));
    QVERIFY(unfolded.contains("X-OTHER-CLIENT-SORT:42"));
    QVERIFY(unfolded.contains("PRODID:-//Other//Reminders//EN"));
    // A radius of 100 shows that the other client's line was left alone; a place written here
    // would carry 250.
    QVERIFY(unfolded.contains("X-APPLE-RADIUS=100"));
    QVERIFY(unfolded.contains("SUMMARY:Rye bread"));
    QVERIFY(!unfolded.contains("SUMMARY:Bread"));
    QVERIFY(unfolded.contains("X-KESTROVA-AMOUNT:2"));
    QVERIFY(unfolded.contains("STATUS:COMPLETED"));
    // The old status has to be replaced: a second STATUS line beside it would leave the task both
    // open and done.
    QVERIFY(!unfolded.contains("NEEDS-ACTION"));
    QVERIFY(unfolded.contains("LAST-MODIFIED:20261202T080000Z"));
    QCOMPARE(unfolded.count("LAST-MODIFIED:"), 1);

    const auto back = Vtodo::read(ics);
    QVERIFY(back);
    QCOMPARE(back->uid, QStringLiteral("other-client-1"));
    QCOMPARE(back->name, QStringLiteral("Rye bread"));
    QCOMPARE(back->amount, 2);
    QVERIFY(back->bought);
    // The item was written with an empty place, yet the bakery is read back: an invalid place
    // means "nothing to write", not "delete what is there".
    QCOMPARE(back->place.name, QStringLiteral("Corner Bakery"));
}

void TstVtodo::untickDropsCompletion()
{
    Vtodo::Item item;
    item.uid = QStringLiteral("u2");
    item.name = QStringLiteral("Tea");
    item.bought = true;
    const QByteArray bought = Vtodo::write(item);
    QVERIFY(bought.contains("\nCOMPLETED:"));
    item.bought = false;
    // The base text already holds a COMPLETED time, so leaving it out of the new values is not
    // enough; write has to remove it.
    const QByteArray unticked = Vtodo::write(item, bought);
    // No line start is asked for here, so this is stricter than the check above. It does not match
    // "STATUS:COMPLETED", which has no colon after the word; the status is checked on the next
    // line.
    QVERIFY(!unticked.contains("COMPLETED:"));
    QVERIFY(unticked.contains("STATUS:NEEDS-ACTION"));
    QVERIFY(!Vtodo::read(unticked)->bought);
}

void TstVtodo::amountIsReadBounded_data()
{
    QTest::addColumn<QByteArray>("amountLine");
    QTest::addColumn<int>("amount");
    // The readable range is 1 to 99999. Text, zero and negative numbers fall back to 1, while
    // numbers that are too large become 99999.
    QTest::newRow("text") << QByteArray("X-KESTROVA-AMOUNT:many\n") << 1;
    QTest::newRow("zero") << QByteArray("X-KESTROVA-AMOUNT:0\n") << 1;
    QTest::newRow("negative") << QByteArray("X-KESTROVA-AMOUNT:-4\n") << 1;
    QTest::newRow("fraction") << QByteArray("X-KESTROVA-AMOUNT:1.5\n") << 1;
    // The editor's limit does not apply to reading, so an amount set elsewhere is kept as it is.
    QTest::newRow("over the editor's 99") << QByteArray("X-KESTROVA-AMOUNT:150\n") << 150;
    QTest::newRow("the bound") << QByteArray("X-KESTROVA-AMOUNT:99999\n") << 99999;
    QTest::newRow("over the bound") << QByteArray("X-KESTROVA-AMOUNT:100000\n") << 99999;
    // 99999999999 does not fit in 32 bits. It must end at the bound, neither wrapped to some other
    // number nor taken for unreadable text and read as 1.
    QTest::newRow("too large for an int") << QByteArray("X-KESTROVA-AMOUNT:99999999999\n") << 99999;
    // This overflows 64-bit integers too, so a failed conversion alone cannot decide the result:
    // "many" gives 1, but a long run of digits gives 99999.
    QTest::newRow("too large for any number")
        << QByteArray("X-KESTROVA-AMOUNT:999999999999999999999999999\n") << 99999;
}

void TstVtodo::amountIsReadBounded()
{
    QFETCH(QByteArray, amountLine);
    QFETCH(int, amount);
    const QByteArray ics = crlf("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:x\nBEGIN:VTODO\nUID:a\n"
                                "DTSTAMP:20261201T090000Z\nSUMMARY:Salt\n")
        + crlf(amountLine.constData()) + crlf("END:VTODO\nEND:VCALENDAR\n");
    const auto item = Vtodo::read(ics);
    QVERIFY(item);
    QCOMPARE(item->amount, amount);
}

void TstVtodo::amountOfAnotherClientSurvives()
{
    const QByteArray ics = crlf("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:x\nBEGIN:VTODO\nUID:a\n"
                                "DTSTAMP:20261201T090000Z\nSUMMARY:Nails\nX-KESTROVA-AMOUNT:250\n"
                                "END:VTODO\nEND:VCALENDAR\n");
    auto item = Vtodo::read(ics);
    QVERIFY(item);
    // Only the tick changes. The amount of 250, above the editor's 99, must pass through read and
    // write without being cut.
    item->bought = true;
    const auto back = Vtodo::read(Vtodo::write(*item, ics));
    QVERIFY(back);
    QCOMPARE(back->amount, 250);
    QVERIFY(back->bought);
}

namespace {

// The name goes into write at full length; the cut is made when reading. That is how the tests
// below get server texts longer than an item can show.
QByteArray taskNamed(const QString &summary)
{
    Vtodo::Item item;
    item.uid = QStringLiteral("n1");
    item.name = summary;
    return Vtodo::write(item);
}

// Only folds made with a blank are joined, which is what the texts here contain. Some tests have a
// local variable of the same name that hides this function inside them.
QByteArray unfolded(const QByteArray &ics)
{
    return QByteArray(ics).replace("\r\n ", "");
}

} // namespace

void TstVtodo::longNameIsShownCut_data()
{
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("shown");
    // The limit is 255 QString units including the ellipsis. 255 letters stay whole; 256 become
    // the first 254 plus "…", again 255.
    const QString fits(255, QLatin1Char('a'));
    QTest::newRow("short") << "Milk"
                           << "Milk";
    QTest::newRow("255 fit") << fits << fits;
    QTest::newRow("256 are cut") << fits + QLatin1Char('b')
                                 << QString(254, QLatin1Char('a')) + QStringLiteral("…");
    QTest::newRow("250,000") << QString(250000, QLatin1Char('x'))
                             << QString(254, QLatin1Char('x')) + QStringLiteral("…");
    // The length is counted in characters, not in UTF-8 bytes: these 300 letters take 600 bytes,
    // and 254 of them are still kept.
    QTest::newRow("Cyrillic") << QString(300, QChar(0x0416))
                              << QString(254, QChar(0x0416)) + QStringLiteral("…");
    // A character outside the basic plane is never cut in half.
    const QString emoji = QStringLiteral("\U0001F34E");
    // Each emoji takes two QString units, so the text has 253 + 4 = 257. Keeping 254 would leave
    // the first half of an emoji, so the cut moves back to 253 and the result is 254 units long.
    QTest::newRow("two-unit character at the cut") << QString(253, QLatin1Char('a')) + emoji
            + emoji << QString(253, QLatin1Char('a')) + QStringLiteral("…");
}

void TstVtodo::longNameIsShownCut()
{
    QFETCH(QString, summary);
    QFETCH(QString, shown);
    QCOMPARE(Vtodo::shownName(summary), shown);
    QVERIFY(shown.size() <= 255);
    // Reading a whole task must give the same cut as calling shownName directly.
    const auto item = Vtodo::read(taskNamed(summary));
    QVERIFY(item);
    QCOMPARE(item->name, shown);
}

void TstVtodo::cutNameKeepsTheServersText()
{
    // 6 + 400 = 406 characters, well over the limit, so the item below holds only a cut form of
    // the name.
    const QString full = QStringLiteral("Flour ") + QString(400, QLatin1Char('f'));
    const QByteArray ics = taskNamed(full);
    auto item = Vtodo::read(ics);
    QVERIFY(item);
    QCOMPARE(item->name.size(), 255);

    // Ticked and counted here, the name untouched: the server keeps the whole text.
    item->bought = true;
    item->amount = 4;
    const QByteArray ticked = Vtodo::write(*item, ics);
    // The line end is part of the match, so the full text must be there with nothing added after
    // it. This needs write to tell a name that is merely shown cut from one that was edited.
    QVERIFY(unfolded(ticked).contains("SUMMARY:" + full.toUtf8() + "\r\n"));
    QVERIFY(!ticked.contains("…"));
    QCOMPARE(Vtodo::read(ticked)->amount, 4);

    // Renamed here: the new name goes up.
    item->name = QStringLiteral("Rye flour");
    const QByteArray renamed = Vtodo::write(*item, ticked);
    QVERIFY(unfolded(renamed).contains("SUMMARY:Rye flour\r\n"));
    QCOMPARE(Vtodo::read(renamed)->name, QStringLiteral("Rye flour"));
}

namespace {

// The raw value of the task's first property of that name, as its line carries it.
QByteArray rawValue(const QByteArray &ics, const QByteArray &name)
{
    // Lines are split at \n alone and a single trailing CR is dropped afterwards, because the
    // values under test may contain bare CRs that have to stay visible.
    for (const QByteArray &line : unfolded(ics).split('\n')) {
        QByteArray l = line;
        if (l.endsWith('\r'))
            l.chop(1);
        // The name must be followed directly by the colon, so a property with parameters is not
        // found. Components are not told apart either: the first matching line anywhere in the
        // text counts.
        if (l.startsWith(name + ':'))
            return l.mid(name.size() + 1);
    }
    // A marker instead of an empty result keeps a missing property distinct from one with an empty
    // value.
    return "(none)";
}

} // namespace

void TstVtodo::foreignUidAndTextSurviveByteForByte_data()
{
    QTest::addColumn<QByteArray>("uid");
    QTest::addColumn<QByteArray>("summary");
    // A hex escape in a C++ literal takes in every hex digit that follows, so the character after
    // one must not be a digit or a letter from a to f. Here a blank ends it.
    QTest::newRow("space after control characters")
        << QByteArray("\x01\x02 shared-7") << QByteArray("Milk");
    QTest::newRow("bare CR in the summary") << QByteArray("cr-1") << QByteArray("Milk\rand eggs");
    QTest::newRow("backspace, form feed and CR libical drops")
        << QByteArray("u\b1\r2") << QByteArray("x\fy\bz");
    QTest::newRow("both, with escapes") << QByteArray("\x1f\t x") << QByteArray("a\rb\\, c\\; d");
    // libical reads an escape it does not know as a blank, and trims blanks when it reads:
    // rewritten in its own form, these would come back as "abc", "Milk" and no UID at all.
    QTest::newRow("unknown escapes at the ends") << QByteArray("\\1abc") << QByteArray("Milk\\)");
    QTest::newRow("a UID that is one unknown escape") << QByteArray("\\1") << QByteArray("x");
    // The UID has 2 + 12 × 13 = 158 bytes, past the 75 that iCalendar advises for a line, so it
    // may come back folded, and joining the folds has to restore every byte. The summary also ends
    // in a blank, which must not be trimmed.
    QTest::newRow("long, folded, Cyrillic")
        << QByteArray("\\1") + QString(QStringLiteral("молоко-")).repeated(12).toUtf8()
        << QString(QStringLiteral("Молоко и яйца, ")).repeated(6).toUtf8();
}

void TstVtodo::foreignUidAndTextSurviveByteForByte()
{
    QFETCH(QByteArray, uid);
    QFETCH(QByteArray, summary);
    // The values under test are joined in outside crlf, so their bytes reach the task exactly as
    // the row gives them. The last part starts with a newline to end the SUMMARY line.
    const QByteArray original = crlf("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Other//EN\n"
                                     "BEGIN:VTODO\nUID:")
        + uid + "\r\nSUMMARY:" + summary
        + crlf("\nDTSTAMP:20261201T090000Z\nEND:VTODO\nEND:VCALENDAR\n");
    // This checks the helper and the test text before anything is written: if rawValue lost a byte
    // itself, the comparisons below would mean nothing.
    QCOMPARE(rawValue(original, "UID"), uid);
    auto item = Vtodo::read(original);
    QVERIFY(item);
    // The user ticks it twice over two syncs: UID and name are not theirs to change.
    item->bought = true;
    const QByteArray once = Vtodo::write(*item, original);
    item->bought = false;
    // The second write starts from the result of the first, so damage that only shows when a task
    // is rewritten repeatedly is caught as well.
    const QByteArray twice = Vtodo::write(*item, once);
    for (const QByteArray &written : { once, twice }) {
        QCOMPARE(rawValue(written, "UID"), uid);
        QCOMPARE(rawValue(written, "SUMMARY"), summary);
        const auto back = Vtodo::read(written);
        QVERIFY(back);
        // The comparison is with the UID as first read, which may differ from the raw bytes. What
        // matters is that the same task keeps giving the same UID.
        QCOMPARE(back->uid, item->uid);
        QCOMPARE(back->name, item->name);
    }
    // A name the user edits is theirs: it is written as typed, on one line.
    item->name = QStringLiteral("Oat milk");
    QCOMPARE(rawValue(Vtodo::write(*item, twice), "SUMMARY"), QByteArray("Oat milk"));
    QCOMPARE(rawValue(Vtodo::write(*item, twice), "UID"), uid);
}

void TstVtodo::brokenInputIsRefused_data()
{
    QTest::addColumn<QByteArray>("ics");
    QTest::newRow("empty") << QByteArray();
    // An error page can arrive in place of a task, so text that is not iCalendar at all must be
    // refused too.
    QTest::newRow("not iCalendar") << QByteArray("<html>502 Bad Gateway</html>");
    QTest::newRow("an event, no task")
        << crlf("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:e\nEND:VEVENT\n"
                "END:VCALENDAR\n");
    QTest::newRow("task without UID")
        << crlf("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VTODO\nSUMMARY:x\nEND:VTODO\n"
                "END:VCALENDAR\n");
    QTest::newRow("unterminated") << crlf("BEGIN:VCALENDAR\nBEGIN:VTODO\nUID:");
    // The description alone is maxTaskBytes long, so with the lines around it the task is over the
    // limit whatever that constant is set to.
    QTest::newRow("oversized") << crlf("BEGIN:VCALENDAR\nBEGIN:VTODO\nUID:x\nDESCRIPTION:")
            + QByteArray(Vtodo::maxTaskBytes, 'a') + crlf("\nEND:VTODO\nEND:VCALENDAR\n");
}

void TstVtodo::brokenInputIsRefused()
{
    QFETCH(QByteArray, ics);
    QString error;
    // A refusal has two parts: no item, and an error text that says why.
    QVERIFY(!Vtodo::read(ics, &error));
    QVERIFY(!error.isEmpty());
}

void TstVtodo::unitTravelsAndFillsAnEmptyDescription_data()
{
    QTest::addColumn<QString>("description"); // the task's before the write; empty: none
    QTest::addColumn<QString>("unitBefore"); // the unit it carried; empty: none
    QTest::addColumn<QString>("unit"); // written now
    QTest::addColumn<QString>("descriptionAfter"); // empty: none

    QTest::newRow("new unit, no description") << ""
                                              << ""
                                              << "1 l"
                                              << "1 l";
    // The same text must come back from both properties, so the specials have to be escaped in the
    // unit and in the description alike.
    QTest::newRow("iCalendar specials") << ""
                                        << ""
                                        << "1,5 l; a\\b"
                                        << "1,5 l; a\\b";
    QTest::newRow("Cyrillic") << ""
                              << ""
                              << "2 пачки"
                              << "2 пачки";
    QTest::newRow("another client's description stays") << "From the bakery on the corner"
                                                        << ""
                                                        << "500 g"
                                                        << "From the bakery on the corner";
    // The old description equals the old unit, "1 l", which marks it as filled in from here. It
    // may therefore be changed to "2 l" along with the unit.
    QTest::newRow("our description follows a new unit") << "1 l"
                                                        << "1 l"
                                                        << "2 l"
                                                        << "2 l";
    QTest::newRow("our description goes with the unit") << "1 l"
                                                        << "1 l"
                                                        << ""
                                                        << "";
    // There was no unit before, so nothing shows that "pack" came from here, and clearing the unit
    // must leave it.
    QTest::newRow("a description that only looks like a unit stays") << "pack"
                                                                     << ""
                                                                     << ""
                                                                     << "pack";
    // The description no longer equals the old unit, so it now belongs to whoever edited it and
    // the new unit does not touch it.
    QTest::newRow("edited elsewhere since: stays") << "1 l, cold"
                                                   << "1 l"
                                                   << "2 l"
                                                   << "1 l, cold";
}

void TstVtodo::unitTravelsAndFillsAnEmptyDescription()
{
    QFETCH(QString, description);
    QFETCH(QString, unitBefore);
    QFETCH(QString, unit);
    QFETCH(QString, descriptionAfter);

    QByteArray previous = foreignTask;
    QByteArray extra;
    // Commas are the only special characters in the non-empty descriptions of the table. A row
    // with a semicolon, backslash or line break would need escaping for those here as well.
    if (!description.isEmpty())
        extra += "DESCRIPTION:" + description.toUtf8().replace(",", "\\,") + "\r\n";
    if (!unitBefore.isEmpty())
        extra += "X-KESTROVA-UNIT:" + unitBefore.toUtf8() + "\r\n";
    // The extra lines go in right after the status, among the task's own properties. This relies
    // on that exact line in foreignTask: if it changes, nothing is inserted.
    previous.replace("STATUS:NEEDS-ACTION\r\n", "STATUS:NEEDS-ACTION\r\n" + extra);
    auto item = Vtodo::read(previous);
    QVERIFY(item);
    QCOMPARE(item->unit, unitBefore);

    item->unit = unit;
    item->lastModified = QDateTime(QDate(2026, 12, 2), QTime(8, 0), Qt::UTC);
    const QByteArray ics = Vtodo::write(*item, previous);
    const QByteArray unfolded = QByteArray(ics).replace("\r\n ", "");
    // An empty unit must remove the property altogether, not leave it with an empty value.
    QCOMPARE(unfolded.contains("X-KESTROVA-UNIT"), !unit.isEmpty());
    QVERIFY(unfolded.contains("X-OTHER-CLIENT-SORT:42"));

    const auto back = Vtodo::read(ics);
    QVERIFY(back);
    QCOMPARE(back->unit, unit);
    QCOMPARE(back->amount, item->amount);
    QCOMPARE(back->name, item->name);
    // DESCRIPTION as another client reads it, through libical.
    icalcomponent *root = icalcomponent_new_from_string(ics.constData());
    QVERIFY(root);
    // The task is part of the tree under root and is released with it, so it needs no free of its
    // own.
    icalcomponent *todo = icalcomponent_get_first_component(root, ICAL_VTODO_COMPONENT);
    // The task's own, not its alarm's: one at most.
    QVERIFY(icalcomponent_count_properties(todo, ICAL_DESCRIPTION_PROPERTY) <= 1);
    const char *shown = icalcomponent_get_description(todo);
    // The string belongs to the libical tree, so it is copied before root is freed. A missing
    // description becomes an empty string, which is how the table writes "none".
    const QString got = shown ? QString::fromUtf8(shown) : QString();
    icalcomponent_free(root);
    QCOMPARE(got, descriptionAfter);
}

void TstVtodo::unitFromAnotherClientIsShownCut()
{
    QByteArray task = foreignTask;
    // The value starts with blanks and holds \n as an iCalendar escape, which reads as a line
    // break without ending the property line. It must stay at least maxUnitLength long after
    // tidying, or the size comparison fails; lengthen it if that constant grows.
    task.replace("STATUS:NEEDS-ACTION\r\n",
                 "STATUS:NEEDS-ACTION\r\nX-KESTROVA-UNIT:  two\\nlarge   bottles of 1 l\r\n");
    const auto item = Vtodo::read(task);
    QVERIFY(item);
    QCOMPARE(item->unit.size(), Vtodo::maxUnitLength);
    QVERIFY(!item->unit.contains(QLatin1Char('\n')));
    QVERIFY(!item->unit.startsWith(QLatin1Char(' ')));
}

// The test class is declared in a .cpp file, so the code moc generates for it has to be included
// below, after the class is complete.
KESTROVA_TEST_MAIN(TstVtodo)
#include "tst_vtodo.moc"
