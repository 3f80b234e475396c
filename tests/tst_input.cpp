// What a user types reaches the program as typed, or is answered beside the field with a word:
// decimal commas in coordinates, amounts outside their range, names over the limit.
#include "listlogic.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "textlimits.h"
#include "uidriver.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QSqlQuery>

// Two of the tests call TextLimits and ListLogic directly; the others drive a real window through
// the probe, finding widgets by object name, so renaming a widget breaks them. Qt Test calls a
// function's _data twin first, then runs the function once per row, with init and cleanup around
// every row. No row therefore sees the window of the row before it.
class TstInput : public QObject
{
    Q_OBJECT

public:
    // The fixture keeps a reference, so home must outlive this object.
    explicit TstInput(TestHome &home)
        : home(home)
    {
    }

private slots:
    void init();
    void cleanup();

    void charactersAreCountedAsSeen_data();
    void charactersAreCountedAsSeen();
    void amountIsReadAsTyped_data();
    void amountIsReadAsTyped();

    void coordinatesTakeCommaAndPoint_data();
    void coordinatesTakeCommaAndPoint();
    void refusedCoordinateKeyIsAnswered();
    void amountOutsideTheRangeIsRefusedWithAWord_data();
    void amountOutsideTheRangeIsRefusedWithAWord();
    void amountStepsWithFingerButtons();
    void longNamesAreCountedAndRefused_data();
    void longNamesAreCountedAndRefused();

private:
    // Which name field a row is about. It travels through the int column "page" and is switched on
    // in longNamesAreCountedAndRefused.
    enum NamePage { ItemName, ListName, StoreName, CategoryName };
    void openItemPage();
    void openCoordinates();

    TestHome &home;
    // Owned here: made in init, deleted in cleanup.
    ShopWindow *window = nullptr;
    ShopWindowProbe *probe = nullptr;
};

namespace {

// Types text as a keyboard would, character by character, also where QTest's Latin-1 keys
// cannot (emoji).
void typeText(QWidget *widget, const QString &text)
{
    // A character outside the basic plane takes two UTF-16 units, and both must go in one key
    // event, or the field would get half a character at a time. For 🥐 at index 0 the length is 2,
    // the event carries both units and i moves on to 2. The bound on i + 1 keeps a high surrogate
    // at the very end from reading past the text.
    for (int i = 0; i < text.size(); ++i) {
        const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString unit = text.mid(i, length);
        // The key code says nothing here: a line edit inserts the text the event carries.
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, unit, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, unit, Qt::NoModifier);
        i += length - 1;
    }
}

} // namespace

// The home is wiped before the window is built, so the window starts without data from an earlier
// row. The null check has to stand before the probe, which dereferences the window.
void TstInput::init()
{
    home.wipe();
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
}

// The probe goes first because it was built on the window. Both pointers return to null, so a
// cleanup after an init that stopped at its null check deletes nothing twice.
void TstInput::cleanup()
{
    delete probe;
    probe = nullptr;
    delete window;
    window = nullptr;
}

void TstInput::charactersAreCountedAsSeen_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");

    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("letters") << QStringLiteral("Milk") << 4;
    QTest::newRow("cyrillic") << QStringLiteral("Молоко") << 6;
    // Two UTF-16 units each.
    QTest::newRow("emoji") << QStringLiteral("🥐🥛") << 2;
    // Thumb and skin tone are two units each: four units, one character on the screen.
    QTest::newRow("emoji with skin tone") << QStringLiteral("👍🏽") << 1;
    // Four people of two units each and three joiners between them make eleven units, still
    // counted as one.
    QTest::newRow("family of four") << QStringLiteral("👨‍👩‍👧‍👦") << 1;
    // Five units: the accent joins the e before it, so the count is 4.
    QTest::newRow("e and combining accent") << QStringLiteral("Cafe\u0301") << 4;
}

void TstInput::charactersAreCountedAsSeen()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(TextLimits::characterCount(text), count);
}

// The value column counts in the Valid rows alone; elsewhere its 0 is a filler that is not
// compared.
void TstInput::amountIsReadAsTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("check");
    QTest::addColumn<int>("value");

    using ListLogic::Amount;
    QTest::newRow("one") << "1" << int(Amount::Valid) << 1;
    QTest::newRow("ninety-nine") << "99" << int(Amount::Valid) << 99;
    QTest::newRow("spaces around") << " 12 " << int(Amount::Valid) << 12;
    QTest::newRow("empty") << "" << int(Amount::Empty) << 0;
    QTest::newRow("decimal comma") << "1,5" << int(Amount::NotWhole) << 0;
    QTest::newRow("decimal point") << "2.5" << int(Amount::NotWhole) << 0;
    QTest::newRow("three digits") << "250" << int(Amount::TooLarge) << 0;
    // Both too large and not whole: the size is what gets reported.
    QTest::newRow("big fraction") << "150,5" << int(Amount::TooLarge) << 0;
    QTest::newRow("zero") << "0" << int(Amount::TooSmall) << 0;
    // The typographic minus, U+2212. The escape takes exactly four hex digits, so the last 3 is
    // the digit typed after the sign.
    QTest::newRow("minus sign") << "\u22123" << int(Amount::TooSmall) << 0;
    QTest::newRow("hyphen minus") << "-3" << int(Amount::TooSmall) << 0;
    QTest::newRow("words") << "two" << int(Amount::NotWhole) << 0;
    // Twenty nines do not fit in 64 bits either. A failed conversion must still be told as too
    // large, not as something that is no number.
    QTest::newRow("too long for any integer")
        << "99999999999999999999" << int(Amount::TooLarge) << 0;
}

void TstInput::amountIsReadAsTyped()
{
    QFETCH(QString, text);
    QFETCH(int, check);
    QFETCH(int, value);
    // Both limits belong to the range: the rows take 1 and 99 as valid, and 0 as too small.
    const ListLogic::Amount amount = ListLogic::readAmount(text, 1, 99);
    // Compared as int, the type of the column, so the enum needs no registration with Qt's meta
    // types.
    QCOMPARE(int(amount.check), check);
    if (check == ListLogic::Amount::Valid)
        QCOMPARE(amount.value, value);
}

// Leaves the window on the manual tab of the coordinates page, with a new, still unsaved store
// named Corner behind it. The GPS flag is set before the first click, ahead of the pages being
// opened.
void TstInput::openCoordinates()
{
    probe->gpsAvailableRef() = true;
    CLICK(window, "mainShopsButton");
    CLICK(window, "storesNewButton");
    probe->child<QLineEdit>("shopNameEdit")->setText(QStringLiteral("Corner"));
    CLICK(window, "shopCoordsButton");
    QCOMPARE(probe->page(), int(ShopWindow::CoordinatesPage));
    CLICK(window, "manualTabButton");
}

void TstInput::coordinatesTakeCommaAndPoint_data()
{
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<double>("storedLatitude");
    QTest::addColumn<double>("storedLongitude");

    QTest::newRow("decimal commas") << "55,7558"
                                    << "37,6173" << 55.7558 << 37.6173;
    QTest::newRow("decimal points") << "55.7558"
                                    << "37.6173" << 55.7558 << 37.6173;
    // The comma and the point are mixed within one row, so each field has to convert by itself;
    // the minus sign must pass as well.
    QTest::newRow("one of each, south and west") << "-33,8688"
                                                 << "-151.2093" << -33.8688 << -151.2093;
}

void TstInput::coordinatesTakeCommaAndPoint()
{
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    QFETCH(double, storedLatitude);
    QFETCH(double, storedLongitude);

    openCoordinates();
    auto *lat = probe->child<QLineEdit>("latitudeEdit");
    auto *lon = probe->child<QLineEdit>("longitudeEdit");
    // Emptied first, so that the comparison below sees nothing but the typed keys.
    lat->clear();
    lon->clear();
    // Typed key by key, as a keyboard gives it.
    QTest::keyClicks(lat, latitude);
    QTest::keyClicks(lon, longitude);
    // replace() changes the string it is called on, hence the temporary copy. Typed "55,7558" must
    // already read "55.7558" in the field, before anything is saved.
    QCOMPARE(lat->text(), QString(latitude).replace(',', '.'));
    QCOMPARE(lon->text(), QString(longitude).replace(',', '.'));
    // Two steps: the first button hands the coordinates back to the store page, and saving the
    // store follows before the table is read.
    CLICK(window, "coordsSetButton");
    QCOMPARE(probe->page(), int(ShopWindow::StoreEditPage));
    CLICK(window, "saveShopButton");
    // The query has no condition. It relies on the wiped home, where this store's coordinates are
    // the one row to find.
    QCOMPARE(Sql::value("select latitude from gpscoord").toDouble(), storedLatitude);
    QCOMPARE(Sql::value("select longitude from gpscoord").toDouble(), storedLongitude);
}

// Follows the note through its states: hidden at first, hidden while keys are taken, shown on a
// refused key, hidden again by the next key that is taken. The degrees form has a note of its own
// and is checked last.
void TstInput::refusedCoordinateKeyIsAnswered()
{
    openCoordinates();
    auto *lat = probe->child<QLineEdit>("latitudeEdit");
    auto *note = probe->child<QLabel>("coordsDecimalNote");
    QVERIFY(!note->isVisible());
    QTest::keyClicks(lat, QStringLiteral("55,7"));
    QVERIFY(!note->isVisible());
    // A second separator cannot be taken: the field says so instead of dropping it unseen.
    QTest::keyClick(lat, Qt::Key_Comma);
    QCOMPARE(lat->text(), QStringLiteral("55.7"));
    // isVisible() is true only if the parents are visible too, so this also shows that the note's
    // tab is in front.
    QVERIFY(note->isVisible());
    QVERIFY(note->text().contains(QStringLiteral(". or ,")));
    QTest::keyClick(lat, Qt::Key_5);
    QVERIFY(!note->isVisible());

    // The second tab has to be in front before its seconds field is typed into and its own note
    // can be visible.
    probe->child<QTabWidget>("manualFormTabs")->setCurrentIndex(1);
    auto *seconds = probe->child<QLineEdit>("latSecondsEdit");
    seconds->clear();
    QTest::keyClicks(seconds, QStringLiteral("20,87"));
    QCOMPARE(seconds->text(), QStringLiteral("20.87"));
    // A letter is refused in the seconds field and answered like the second comma above.
    QTest::keyClick(seconds, Qt::Key_A);
    QVERIFY(probe->child<QLabel>("coordsDmsNote")->isVisible());
}

// Puts list 1 straight into the table, makes it the current one and opens an empty item page for
// it. The slot is called by name through the meta object; the page check that follows catches a
// call that did not get through.
void TstInput::openItemPage()
{
    QSqlQuery().exec(QStringLiteral("insert into shoplist values (1, 'Weekend', 0, 1)"));
    probe->currentShopListId() = 1;
    QMetaObject::invokeMethod(window, "listEditClicked");
    QCOMPARE(probe->page(), int(ShopWindow::ItemsPage));
    CLICK(window, "itemsAddButton");
    QCOMPARE(probe->page(), int(ShopWindow::ItemEditPage));
}

void TstInput::amountOutsideTheRangeIsRefusedWithAWord_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("word");

    QTest::newRow("three digits") << "250"
                                  << "Too large: at most 99";
    QTest::newRow("decimal comma") << "1,5"
                                   << "Whole numbers only, from 1 to 99";
    QTest::newRow("minus") << "-3"
                           << "Too small: at least 1";
    QTest::newRow("zero") << "0"
                          << "Too small: at least 1";
    // No keys are sent for this row, so the field stays as the Delete key left it: empty.
    QTest::newRow("nothing") << ""
                             << "Enter an amount from 1 to 99";
}

// One row goes the whole way: the range is shown at rest, a bad amount is typed, Return and Save
// are both refused, then the amount is mended and saved on the same page.
void TstInput::amountOutsideTheRangeIsRefusedWithAWord()
{
    QFETCH(QString, typed);
    QFETCH(QString, word);

    openItemPage();
    auto *amount = probe->child<QSpinBox>("itemAmountSpin");
    QCOMPARE(probe->labelText("itemAmountNote"), QStringLiteral("from 1 to 99"));
    probe->child<QLineEdit>("itemNameEdit")->setText(QStringLiteral("Bread"));
    amount->setFocus();
    // Selecting and deleting clears the starting amount; otherwise the typed keys would join its
    // digits.
    amount->selectAll();
    QTest::keyClick(amount, Qt::Key_Delete);
    QTest::keyClicks(amount, typed);
    // Nothing typed is dropped, and the word stands beside the field at once.
    QCOMPARE(amount->text(), typed);
    QCOMPARE(probe->labelText("itemAmountNote"), word);
    // Return in the field and a tap on Save both leave the text and the page as they are.
    QTest::keyClick(amount, Qt::Key_Return);
    // Qt's spin box by default puts back the previous value when editing ends on unacceptable
    // text. The text is therefore compared again after Return and once more after Save.
    QCOMPARE(amount->text(), typed);
    CLICK(window, "itemSaveButton");
    QCOMPARE(probe->page(), int(ShopWindow::ItemEditPage));
    QCOMPARE(amount->text(), typed);
    QCOMPARE(probe->labelText("itemAmountNote"), word);
    // The refused Save must not have added a row behind the page.
    QCOMPARE(probe->child<QListWidget>("itemsList")->count(), 0);

    // Mended, the same Save takes it.
    amount->selectAll();
    QTest::keyClick(amount, Qt::Key_Delete);
    QTest::keyClicks(amount, QStringLiteral("12"));
    QCOMPARE(probe->labelText("itemAmountNote"), QStringLiteral("from 1 to 99"));
    CLICK(window, "itemSaveButton");
    QCOMPARE(probe->page(), int(ShopWindow::ItemsPage));
    auto *items = probe->child<QListWidget>("itemsList");
    QCOMPARE(items->count(), 1);
    // The row carries its amount under this role, so the number is read from there and not from
    // painted text.
    QCOMPARE(items->item(0)->data(Qt::UserRole + 1).toInt(), 12);
}

void TstInput::amountStepsWithFingerButtons()
{
    openItemPage();
    auto *amount = probe->child<QSpinBox>("itemAmountSpin");
    auto *less = probe->child<QPushButton>("itemAmountLessButton");
    auto *more = probe->child<QPushButton>("itemAmountMoreButton");
    QVERIFY(less && more);
    // Both buttons must be at least 48 by 48 of Qt's device-independent pixels, enough for a
    // finger.
    for (QPushButton *step : { less, more }) {
        QVERIFY(step->width() >= 48);
        QVERIFY(step->height() >= 48);
    }
    // One line tall, not the row's height.
    QVERIFY2(amount->height() <= amount->sizeHint().height(),
             qPrintable(QStringLiteral("%1 tall").arg(amount->height())));
    CLICK(window, "itemAmountMoreButton");
    CLICK(window, "itemAmountMoreButton");
    // A new item starts at 1, so two steps up give 3.
    QCOMPARE(amount->value(), 3);
    CLICK(window, "itemAmountLessButton");
    QCOMPARE(amount->value(), 2);
    // From 2 the first tap reaches 1; the other four push against the lower limit, which must
    // hold.
    for (int i = 0; i < 5; ++i)
        CLICK(window, "itemAmountLessButton");
    QCOMPARE(amount->value(), 1);
}

// Four pages with four names each give sixteen rows. The 25 emoji are the telling case: a limit
// counted in UTF-16 units would refuse them at 50.
void TstInput::longNamesAreCountedAndRefused_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");

    const QString letters26(26, QLatin1Char('n'));
    const QString letters25(25, QLatin1Char('n'));
    // 25 characters a user sees, 50 UTF-16 units.
    const QString emoji25 = QStringLiteral("🥐").repeated(25);
    const QString emoji26 = QStringLiteral("🥐").repeated(26);
    const QList<QPair<int, const char *>> pages = { { ItemName, "item" },
                                                    { ListName, "list" },
                                                    { StoreName, "store" },
                                                    { CategoryName, "category" } };
    // addRow formats the row name as printf does, so a failure names both the page and the kind of
    // text.
    for (const auto &page : pages) {
        QTest::addRow("%s, 26 letters", page.second) << page.first << letters26 << false;
        QTest::addRow("%s, 25 letters", page.second) << page.first << letters25 << true;
        QTest::addRow("%s, 25 emoji", page.second) << page.first << emoji25 << true;
        QTest::addRow("%s, 26 emoji", page.second) << page.first << emoji26 << false;
    }
}

// The switch opens the right page and fills in the field, the button, the query and the page
// number; everything after it is shared by the four kinds of name. A new kind needs an enum value,
// a case here and an entry in the data.
void TstInput::longNamesAreCountedAndRefused()
{
    QFETCH(int, page);
    QFETCH(QString, name);
    QFETCH(bool, accepted);

    QString field;
    QString save;
    QString stored;
    int editPage = 0;
    switch (page) {
    // No query is set: the item is looked for in the list widget, since this test does not go on
    // to save the list itself. The empty string is what later picks that check.
    case ItemName:
        openItemPage();
        field = "itemNameEdit";
        save = "itemSaveButton";
        editPage = ShopWindow::ItemEditPage;
        break;
    case ListName:
        CLICK(window, "mainShoppingButton");
        CLICK(window, "shoppingListsButton");
        CLICK(window, "listsCreateButton");
        field = "listCaptionEdit";
        save = "listSaveButton";
        stored = "select name from shoplist";
        editPage = ShopWindow::ListEditPage;
        break;
    case StoreName:
        CLICK(window, "mainShopsButton");
        CLICK(window, "storesNewButton");
        field = "shopNameEdit";
        save = "saveShopButton";
        stored = "select name from magazin";
        editPage = ShopWindow::StoreEditPage;
        break;
    // The category page is reached by way of a new store, whose own page stays unsaved.
    case CategoryName:
        CLICK(window, "mainShopsButton");
        CLICK(window, "storesNewButton");
        CLICK(window, "shopCategoryButton");
        CLICK(window, "categoryListAddButton");
        field = "categoryNameEdit";
        save = "saveCategoryButton";
        stored = "select name from category";
        editPage = ShopWindow::CategoryEditPage;
        break;
    }
    QCOMPARE(probe->page(), editPage);
    auto *edit = probe->child<QLineEdit>(field);
    typeText(edit, name);
    // Whatever is typed stays in the field, whole, and the counter beside it says where it
    // stands.
    QCOMPARE(edit->text(), name);
    // A counter's object name is its field's name with "Counter" added, for instance
    // "shopNameEditCounter".
    const QString counter = probe->labelText(field + "Counter");
    const int count = TextLimits::characterCount(name);
    // With 25 letters the label reads "25/25"; with 26 it reads "26 characters: at most 25 fit".
    if (accepted)
        QCOMPARE(counter, QStringLiteral("%1/25").arg(count));
    else
        QCOMPARE(counter, QStringLiteral("%1 characters: at most 25 fit").arg(count));

    CLICK(window, save);
    // Refused means that the page stays, the cursor is back in the field for mending, and no name
    // turned up in the table where there is one to ask.
    if (!accepted) {
        QCOMPARE(probe->page(), editPage);
        QVERIFY(edit->hasFocus());
        if (!stored.isEmpty())
            QVERIFY(Sql::value(stored).isNull());
        return;
    }
    QVERIFY(probe->page() != editPage);
    // An accepted item is compared with the rows on the screen, the other three with what the
    // database gives back, emoji included.
    if (stored.isEmpty())
        QCOMPARE(UiDriver::rowTexts(window, "itemsList"), QStringList({ name }));
    else
        QCOMPARE(Sql::value(stored).toString(), name);
}

// The class has Q_OBJECT in a .cpp file, so the output of moc is included below, after the class
// is defined.
KESTROVA_TEST_MAIN(TstInput)
#include "tst_input.moc"
