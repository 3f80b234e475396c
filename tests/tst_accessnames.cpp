// What a screen reader hears: every control that can be seen on any page, in either language,
// has a name, and the names the program gives picture-only buttons are translated. A row says
// what it paints, and a row chosen through the accessibility interfaces is the chosen row.
#include "datadir.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "uidriver.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>
#include <memory>

// Each test gets a new window and probe. The page-wide tests walk the window through forEveryView
// and collect what is wrong; the row tests fill the database with seed(), click their way to a
// list and find the row there through rowNamed.
class TstAccessNames : public QObject
{
    Q_OBJECT

public:
    explicit TstAccessNames(TestHome &home)
        : home(home)
    {
    }

private slots:
    void init();
    void cleanup();
    void everyVisibleControlHasAName_data();
    void everyVisibleControlHasAName();
    void picturesOnlyButtonsHaveTooltips();
    void rowsSayTheirSecondText_data();
    void rowsSayTheirSecondText();
    void rowChosenThroughAccessibilityIsTheChosenRow_data();
    void rowChosenThroughAccessibilityIsTheChosenRow();

private:
    void chooseLanguage(const QString &radio);
    void seed();
    // The accessible row of the list whose name is name, as a screen reader finds it.
    static QAccessibleInterface *rowNamed(QListWidget *list, const QString &name);

    // Each page once, and the pages with views of their own in every view.
    void forEveryView(const std::function<void(const QString &where)> &check);
    static bool isControl(const QWidget *w);
    static QString nameOf(QWidget *w);

    // Held by reference, so it must outlive this object.
    TestHome &home;
    ShopWindow *window = nullptr;
    ShopWindowProbe *probe = nullptr;
};

void TstAccessNames::init()
{
    // Wiped before the window is made, so the window does not start on what the previous test
    // left.
    home.wipe();
    window = UiDriver::showWindow();
    // On failure this returns with both pointers null, and the deletes in cleanup() then do
    // nothing.
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
}

void TstAccessNames::cleanup()
{
    // The probe was built on the window, so it goes first.
    delete probe;
    probe = nullptr;
    delete window;
    window = nullptr;
}

bool TstAccessNames::isControl(const QWidget *w)
{
    // Qt's own inner parts (a spin box's editor, a scroll area's viewport) speak for their owner.
    if (w->objectName().startsWith(QLatin1String("qt_")))
        return false;
    // Buttons and item views count even when they take no focus, since they can still be tapped. A
    // plain label, which takes no focus, does not count.
    return w->focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton *>(w)
        || qobject_cast<const QAbstractItemView *>(w);
}

QString TstAccessNames::nameOf(QWidget *w)
{
    // Asks the accessibility interface rather than the widget's accessibleName property, so a name
    // Qt derives, such as a button's text, counts too. No interface gives an empty name, which the
    // caller reports as nameless.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
}

void TstAccessNames::forEveryView(const std::function<void(const QString &where)> &check)
{
    // The check runs while its view is showing, because the callers skip widgets that are not
    // visible. The window is left on the last page, not on the one it started from.
    for (int index = 0; index < ShopWindow::PageCount; ++index) {
        // The options page fills its controls as it opens.
        if (index == ShopWindow::OptionsPage)
            QMetaObject::invokeMethod(window, "optionsClicked");
        else
            probe->showPage(index);
        // Read after the switch; the object name becomes the start of the place shown in a
        // failure.
        const QString page = probe->stack()->currentWidget()->objectName();
        if (index == ShopWindow::CoordinatesPage) {
            auto *tabs = probe->child<QStackedWidget>("coordsTabStack");
            auto *forms = probe->child<QTabWidget>("manualFormTabs");
            for (int tab = 0; tab < tabs->count(); ++tab) {
                tabs->setCurrentIndex(tab);
                check(page + QStringLiteral(" tab %1").arg(tab));
            }
            // The loop saw tab 1 with just the form that was on top. This shows form 1 as well,
            // then puts form 0 back.
            tabs->setCurrentIndex(1);
            forms->setCurrentIndex(1);
            check(page + QStringLiteral(" degrees form"));
            forms->setCurrentIndex(0);
        } else if (index == ShopWindow::TrackedStoresPage) {
            auto *views = probe->child<QStackedWidget>("trackedViewStack");
            for (int view = 0; view < views->count(); ++view) {
                views->setCurrentIndex(view);
                check(page + QStringLiteral(" view %1").arg(view));
            }
            // Puts the first view back, so the page is not left in its last one.
            views->setCurrentIndex(0);
        } else {
            check(page);
        }
    }
}

void TstAccessNames::everyVisibleControlHasAName_data()
{
    // The column holds the radio button's object name, so the test can find the button by it
    // directly.
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "langEnglishRadio";
    QTest::newRow("Russian") << "langRussianRadio";
}

void TstAccessNames::everyVisibleControlHasAName()
{
    QFETCH(QString, language);
    const bool russian = language == QLatin1String("langRussianRadio");
    // Without the translation file the names would stay English and the Cyrillic check below would
    // fail for a reason outside the program.
    if (russian && !QFile::exists(KestrovaData::directory() + "kestrova_ru.qm"))
        QSKIP("this build reads its translation from a data directory that has none");
    CLICK(window, "mainOptionsButton");
    probe->child<QRadioButton>(language)->setChecked(true);
    CLICK(window, "optionsOkButton");

    const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    // Faults are collected and checked after the walk, so one run lists them all. A QVERIFY inside
    // the lambda would return from the lambda alone.
    QStringList nameless;
    QStringList untranslated;
    int seen = 0;
    forEveryView([&](const QString &where) {
        QWidget *page = probe->stack()->currentWidget();
        for (QWidget *w : page->findChildren<QWidget *>()) {
            if (!w->isVisible() || !isControl(w))
                continue;
            ++seen;
            const QString name = nameOf(w);
            const QString id
                = where + '/' + w->objectName() + '(' + w->metaObject()->className() + ')';
            // A name of nothing but spaces counts as none. The brackets show the widget's own
            // property, to tell an unset name from one the interface did not pass on.
            if (name.trimmed().isEmpty())
                nameless << id + "[" + w->accessibleName() + "]";
            // A name the program chose itself (no text on the control) must be in the language.
            const auto *button = qobject_cast<QAbstractButton *>(w);
            // True when an accessible name is set and the widget is not a button with text. A
            // picture button named "Back" is checked; a button that reads "OK" is not, as its text
            // is on show.
            const bool given
                = !w->accessibleName().isEmpty() && !(button && !button->text().isEmpty());
            // One Cyrillic letter is enough, so a name that mixes in a Latin abbreviation passes.
            // The English run makes no such check.
            if (russian && given && !name.contains(cyrillic))
                untranslated << id + '=' + name;
        }
    });
    // Guards against an empty walk: with no visible controls found, both lists would be empty and
    // the test would pass. A control seen in several views is counted once per view.
    QVERIFY2(seen > 100, qPrintable(QString::number(seen)));
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join('\n')));
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join('\n')));
}

void TstAccessNames::picturesOnlyButtonsHaveTooltips()
{
    QStringList bare;
    forEveryView([&](const QString &where) {
        QWidget *page = probe->stack()->currentWidget();
        for (auto *b : page->findChildren<QAbstractButton *>()) {
            // A button without text shows just a picture, so the tooltip is the one place a
            // sighted user can read what it does.
            if (b->isVisible() && b->text().isEmpty() && b->toolTip().isEmpty())
                bare << where + '/' + b->objectName();
        }
    });
    QVERIFY2(bare.isEmpty(), qPrintable(bare.join('\n')));
    // The tooltip says what the name says.
    auto *exit = probe->child<QPushButton>("mainExitButton");
    // Compared for one button, as a sample.
    QCOMPARE(exit->toolTip(), nameOf(exit));
}

void TstAccessNames::chooseLanguage(const QString &radio)
{
    // Works from the main page: CLICK needs the options button visible, so call this before
    // clicking into another page.
    CLICK(window, "mainOptionsButton");
    probe->child<QRadioButton>(radio)->setChecked(true);
    CLICK(window, "optionsOkButton");
}

void TstAccessNames::seed()
{
    // The ids tie the rows together, and the tests rely on them: store 2, Market, has category 2,
    // Hardware; list 2, Party, has store 2; Bread has the amount 7. The values follow the tables'
    // column order, so a new column means changing them here.
    for (const char *row : {
             "insert into category values (1, 'Food')",
             "insert into category values (2, 'Hardware')",
             "insert into magazin values (1, 'Corner shop', 1, NULL)",
             "insert into magazin values (2, 'Market', 2, NULL)",
             "insert into gpscoord values (1, 59.95, 10.7, 0)",
             "insert into gpscoord values (2, 59.91, 10.7, 0)",
             "insert into shoplist values (1, 'Weekend', 1, 1)",
             "insert into shoplist values (2, 'Party', 2, 1)",
             "insert into purchase values (4, 'Milk', 1, 2, 0)",
             "insert into purchase values (5, 'Bread', 1, 7, 0)",
         })
        QVERIFY2(QSqlQuery().exec(QString::fromLatin1(row)), row);
}

QAccessibleInterface *TstAccessNames::rowNamed(QListWidget *list, const QString &name)
{
    // Returns the first child whose name equals the given text exactly, or null when the list has
    // no interface or no such row. A second text merged into the name would therefore make the row
    // unfindable.
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(list);
    if (!view)
        return nullptr;
    for (int i = 0; i < view->childCount(); ++i) {
        QAccessibleInterface *row = view->child(i);
        if (row && row->text(QAccessible::Name) == name)
            return row;
    }
    return nullptr;
}

void TstAccessNames::rowsSayTheirSecondText_data()
{
    QTest::addColumn<QString>("language");
    // Object names of the buttons to press in order, starting from the main page.
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("row");
    // Empty: the distance, which the test reads from what the row paints.
    QTest::addColumn<QString>("second");

    for (const char *language : { "langEnglishRadio", "langRussianRadio" }) {
        // Drops the 4 letters of "lang" and takes 7: "langRussianRadio" gives "Russian". Both
        // language names have 7 letters; one of another length would need a different count.
        const QString lang = QString::fromLatin1(language).mid(4, 7);
        // Adds the row with its language column already filled, so the lines below supply the
        // other four.
        const auto row = [&](const char *what) -> QTestData & {
            return QTest::newRow(qPrintable(lang + QStringLiteral(", ") + what)) << language;
        };
        row("items: the amount") << QStringList { "mainShoppingButton", "listGoodsButton" }
                                 << "itemsList"
                                 << "Bread"
                                 << "7";
        row("do-shopping: the amount")
            << QStringList { "mainShoppingButton", "shoppingStartButton" } << "doShoppingList"
            << "Bread"
            << "7";
        row("stores: the category")
            << QStringList { "mainShopsButton", "storesListButton" } << "shopList"
            << "Market"
            << "Hardware";
        row("lists: the store") << QStringList { "mainShoppingButton", "shoppingListsButton" }
                                << "shopListsList"
                                << "Party"
                                << "Market";
        row("tracked: the distance")
            << QStringList { "mainReminderButton", "trackingViewButton" } << "trackedList"
            << "Market" << QString();
    }
}

void TstAccessNames::rowsSayTheirSecondText()
{
    QFETCH(QString, language);
    QFETCH(QStringList, clicks);
    QFETCH(QString, list);
    QFETCH(QString, row);
    QFETCH(QString, second);
    if (language == QLatin1String("langRussianRadio")
        && !QFile::exists(KestrovaData::directory() + "kestrova_ru.qm"))
        QSKIP("this build reads its translation from a data directory that has none");
    // Rows go in before the clicks, so the pages find them when they open.
    seed();
    chooseLanguage(language);
    // Bread belongs to list 1, so that list has to be current before the items or shopping page
    // opens.
    probe->currentShopListId() = 1;
    probe->gpsEnabledRef() = true;
    // Market's stored point is 0.01 degree from this one, 59.91 against 59.90, which is about 1.1
    // km. That is what puts a distance in metres above the 100 checked below.
    window->gpsAcquired(10.7, 59.90, 0);
    for (const QString &name : clicks)
        CLICK(window, name);
    auto *view = probe->child<QListWidget>(list);
    QVERIFY(view && view->isVisible());
    // Exactly one match, so that first() is sure to be the row meant.
    const QList<QListWidgetItem *> shown = view->findItems(row, Qt::MatchExactly);
    QCOMPARE(shown.size(), 1);
    const QString painted = shown.first()->data(Qt::UserRole + 1).toString();
    if (second.isEmpty())
        QVERIFY2(painted.toDouble() > 100, qPrintable(painted));
    else
        QCOMPARE(painted, second);

    QAccessibleInterface *cell = rowNamed(view, row);
    QVERIFY2(cell, qPrintable(row));
    // Name and description are joined because a screen reader reads out both. The check is for
    // containment, so words around the value are allowed.
    const QString heard
        = cell->text(QAccessible::Name) + QLatin1Char(' ') + cell->text(QAccessible::Description);
    QVERIFY2(heard.contains(painted), qPrintable(heard));
    // The row's name stays its name: the second text comes after it, not instead.
    QCOMPARE(cell->text(QAccessible::Name), row);
}

void TstAccessNames::rowChosenThroughAccessibilityIsTheChosenRow_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("byTable");
    // The button that acts on the chosen row, or empty to press Return on the list instead.
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("page");
    // The widget that must show the chosen row's text on the page reached.
    QTest::addColumn<QString>("shows");

    // Each of the four cases runs twice, since assistive tools can choose a row through the table
    // interface or through an action on the row itself.
    for (const bool byTable : { false, true }) {
        const QString way = byTable ? QStringLiteral("table selection") : QStringLiteral("action");
        const auto row = [&](const char *what) -> QTestData & {
            return QTest::newRow(
                qPrintable(QString::fromLatin1(what) + QStringLiteral(", ") + way));
        };
        row("lists: Select") << QStringList { "mainShoppingButton", "shoppingListsButton" }
                             << "shopListsList"
                             << "Party" << byTable << "listsSelectButton"
                             << int(ShopWindow::ShoppingPage) << "listNameLabel";
        row("stores: Select") << QStringList { "mainShopsButton", "storesListButton" } << "shopList"
                              << "Market" << byTable << "storeListSelectButton"
                              << int(ShopWindow::StoresPage) << "shopNameLabel";
        // Here the page reached shows the choice on the same button that opened the list.
        row("categories: Select") << QStringList { "mainShopsButton", "storesNewButton",
                                                   "shopCategoryButton" }
                                  << "categoryList"
                                  << "Hardware" << byTable << "categoryListSelectButton"
                                  << int(ShopWindow::StoreEditPage) << "shopCategoryButton";
        // The items page edits a row on a second tap or Return; Return is the keyboard's.
        row("items: Return edits")
            << QStringList { "mainShoppingButton", "listGoodsButton" } << "itemsList"
            << "Bread" << byTable << QString() << int(ShopWindow::ItemEditPage) << "itemNameEdit";
    }
}

void TstAccessNames::rowChosenThroughAccessibilityIsTheChosenRow()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, list);
    QFETCH(QString, row);
    QFETCH(bool, byTable);
    QFETCH(QString, press);
    QFETCH(int, page);
    QFETCH(QString, shows);
    seed();
    // Bread is in list 1. It also makes Weekend the current list, so choosing Party is a real
    // change.
    probe->currentShopListId() = 1;
    for (const QString &name : clicks)
        CLICK(window, name);
    auto *view = probe->child<QListWidget>(list);
    QVERIFY(view && view->isVisible());
    // With a single row, a choice that did nothing could still end on the right one.
    QVERIFY(view->count() >= 2);
    // Some other row, or none, is the current one: the choice must move it.
    QListWidgetItem *wanted = view->findItems(row, Qt::MatchExactly).value(0);
    QVERIFY(wanted);
    // If the wanted row were current already, the test would pass without the choice having
    // worked.
    QVERIFY(view->currentItem() != wanted);

    QAccessibleInterface *cell = rowNamed(view, row);
    QVERIFY2(cell, qPrintable(row));
    if (byTable) {
        QAccessibleTableInterface *table
            = QAccessible::queryAccessibleInterface(view)->tableInterface();
        QVERIFY(table);
        // The table interface takes a row index, not a cell, so it comes from the wanted item.
        QVERIFY(table->selectRow(view->row(wanted)));
    } else {
        QAccessibleActionInterface *actions = cell->actionInterface();
        QVERIFY(actions);
        const QString toggle = QAccessibleActionInterface::toggleAction();
        // doAction() returns nothing, so an action the row does not offer would go unnoticed
        // without this check.
        QVERIFY2(actions->actionNames().contains(toggle),
                 qPrintable(actions->actionNames().join(',')));
        actions->doAction(toggle);
    }
    // Shows that the row reports itself as selected. That the program also takes it for the chosen
    // row is shown by the page and text checks below.
    QVERIFY(cell->state().selected);

    if (press.isEmpty()) {
        view->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(view, Qt::Key_Return);
    } else {
        CLICK(window, press);
    }
    // Checked before the text, so a press that led nowhere is reported as the wrong page.
    QCOMPARE(probe->page(), page);
    // The lookup by type tells which kind of widget shows the text: itemNameEdit is found as a
    // line edit, shopCategoryButton as a button, and listNameLabel falls through to the label.
    if (auto *edit = probe->child<QLineEdit>(shows))
        QCOMPARE(edit->text(), row);
    else if (auto *button = probe->child<QPushButton>(shows))
        QCOMPARE(button->text(), row);
    else
        QCOMPARE(probe->labelText(shows), row);
}

KESTROVA_TEST_MAIN(TstAccessNames)
#include "tst_accessnames.moc"
