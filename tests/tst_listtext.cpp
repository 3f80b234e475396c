// "Share as text" on the list edit page and "Paste items" on the items page, through the
// window: the clipboard, the file, the preview, and the round trip from one list to another.
#include "itemunits.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "uidriver.h"

#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>

// Drives the shop window with clicks to check that a list leaves as text and comes back as items.
// Sharing fills the clipboard and then offers a file; pasting opens a preview dialog, whose
// accepted rows go to the items page and reach the database with that page's OK. Each test starts
// from a wiped home and a new window, and seed() gives it a full list 1 and an empty list 2.
// Static hooks of ShopWindow take the place of the file dialogs until cleanup() removes them.
class TstListText : public QObject
{
    Q_OBJECT

public:
    explicit TstListText(TestHome &home)
        : home(home)
    {
    }

private slots:
    void init();
    void cleanup();
    void shareAsTextPutsTheListOnTheClipboard();
    void shareAsTextSavesAFileWhenAsked();
    void pastePreviewShowsWhatIsAddedAndWhatIsRefused();
    void pasteFromAFile();
    void sharedTextPastedIntoANewListGivesTheSameItems();

private:
    void seed();
    void editList(int listId);
    QDialog *openPaste(int listId);
    // The items of a list as "name|amount|unit", in their order.
    static QStringList itemsOf(int listId);

    TestHome &home;
    ShopWindow *window = nullptr;
    ShopWindowProbe *probe = nullptr;
};

void TstListText::init()
{
    home.wipe();
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
    QGuiApplication::clipboard()->clear();
}

// Runs after a failed test too. The hooks are static and would outlive the test, while some
// capture its local variables by reference, so they must go before the next test. The probe refers
// to the window and is deleted first.
void TstListText::cleanup()
{
    ShopWindow::listTextSaver() = nullptr;
    ShopWindow::pasteFileChooser() = nullptr;
    delete probe;
    delete window;
}

// The items of list 1 differ in form: an amount with a unit, a ticked row with amount 1, a unit
// without a number, and a name that ends like a unit.
void TstListText::seed()
{
    QSqlQuery q;
    for (const char *sql : { "insert into magazin values (1, 'Green Grocer', 0, NULL)",
                             "insert into shoplist values (1, 'Weekly', 1, 2)",
                             "insert into shoplist values (2, 'Empty one', 0, 1)",
                             "insert into purchase values (4, 'Milk', 1, 2, 0)",
                             "insert into purchase values (5, 'Bread', 1, 1, 1)",
                             "insert into purchase values (6, 'Eggs', 1, 10, 0)",
                             "insert into purchase values (7, 'Size 2 l', 1, 1, 0)" })
        QVERIFY2(q.exec(QString::fromLatin1(sql)), sql);
    // Units are set by purchase id, after the rows exist. Bread and "Size 2 l" get none.
    QVERIFY(ItemUnits::set(4, QStringLiteral("1 l")));
    QVERIFY(ItemUnits::set(6, QStringLiteral("box")));
}

void TstListText::editList(int listId)
{
    probe->currentShopListId() = listId;
    CLICK(window, "mainShoppingButton");
    CLICK(window, "listEditButton");
    QCOMPARE(probe->page(), int(ShopWindow::ListEditPage));
}

// Walks to the items page unless it is already open, in which case listId isn't looked at. Failure
// comes back as null for the caller to check, since QVERIFY contains a plain return and can't be
// used in a function with a result.
QDialog *TstListText::openPaste(int listId)
{
    if (probe->page() != int(ShopWindow::ItemsPage)) {
        probe->currentShopListId() = listId;
        if (probe->page() != int(ShopWindow::ShoppingPage))
            UiDriver::click(window, "mainShoppingButton");
        if (!UiDriver::click(window, "listGoodsButton"))
            return nullptr;
    }
    if (!UiDriver::click(window, "itemsPasteButton"))
        return nullptr;
    return window->findChild<QDialog *>(QStringLiteral("pasteItemsDialog"));
}

// Reads the database and not the window, so rows still waiting for OK don't show up here. An item
// without a unit gets an empty last part, as in "Chips|3|".
QStringList TstListText::itemsOf(int listId)
{
    const QHash<int, QString> units = ItemUnits::ofList(listId);
    QStringList out;
    QSqlQuery q;
    q.exec(QStringLiteral("select id, name, amount from purchase where shoplistid = %1 order by id")
               .arg(listId));
    while (q.next())
        out << QStringLiteral("%1|%2|%3")
                   .arg(q.value(1).toString())
                   .arg(q.value(2).toInt())
                   .arg(units.value(q.value(0).toInt()));
    return out;
}

void TstListText::shareAsTextPutsTheListOnTheClipboard()
{
    seed();
    editList(1);
    ShopWindow::listTextSaver()
        = [](QWidget *, const QString &, const QString &, const QString &) -> QString {
        // qFail records the failure but doesn't leave the lambda, so a path still has to be
        // returned.
        QTest::qFail("no file was asked for", __FILE__, __LINE__);
        return {};
    };
    auto *share = probe->child<QPushButton>("listShareTextButton");
    QVERIFY(share->isEnabled());
    CLICK(window, "listShareTextButton");
    // An amount of 1 is left out, as for Bread. A unit with a number follows the name bare, "box"
    // goes in brackets, and the empty brackets say that the 2 l belongs to the name.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("Weekly\nGreen Grocer\n\n☐ 2 × Milk 1 l\n☑ Bread\n☐ 10 × Eggs (box)\n"
                            "☐ Size 2 l ()\n"));
    QCOMPARE(probe->page(), int(ShopWindow::ConfirmPage));
    CLICK(window, "confirmNoButton");
    QCOMPARE(probe->page(), int(ShopWindow::ListEditPage));

    // A list being made has nothing to share yet.
    CLICK(window, "listEditBackButton");
    CLICK(window, "shoppingListsButton");
    CLICK(window, "listsCreateButton");
    QVERIFY(!share->isEnabled());
}

void TstListText::shareAsTextSavesAFileWhenAsked()
{
    seed();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("weekly.txt"));
    QString suggested;
    ShopWindow::listTextSaver()
        = [&](QWidget *, const QString &, const QString &directory, const QString &) {
              suggested = directory;
              return path;
          };
    editList(1);
    CLICK(window, "listShareTextButton");
    CLICK(window, "confirmYesButton");
    QCOMPARE(probe->page(), int(ShopWindow::ListEditPage));
    QVERIFY(suggested.endsWith(QStringLiteral("/Weekly.txt")));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), QGuiApplication::clipboard()->text());
}

void TstListText::pastePreviewShowsWhatIsAddedAndWhatIsRefused()
{
    seed();
    QGuiApplication::clipboard()->setText(
        QStringLiteral("Party\n\n- 2 x Cola 1,5 l\n- 0 Cake\n- Chips × 3\n-\n- Extra virgin olive "
                       "oil from Crete\n"));
    QDialog *dialog = openPaste(2);
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    auto *preview = dialog->findChild<QListWidget *>(QStringLiteral("pastePreviewList"));
    QStringList rows;
    for (int i = 0; i < preview->count(); ++i)
        rows << preview->item(i)->text() + QStringLiteral(" / ")
                + preview->item(i)->data(Qt::AccessibleDescriptionRole).toString();
    QCOMPARE(
        rows,
        QStringList(
            { "Cola / 2 × 1,5 l", "Chips / 3", "Line 1: Party / refused: a heading, not an item",
              "Line 4: - 0 Cake / refused: amount not from 1 to 99", "Line 6: - / refused: no name",
              "Line 7: - Extra virgin olive oil from Crete / refused: name longer than "
              "25 characters" }));
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("pasteSummaryLabel"))->text(),
             QStringLiteral("2 items to add, 4 lines refused"));
    // Nothing is saved before the items page's OK.
    CLICK(dialog, "pasteAddButton");
    // Waits until the old dialog is gone, since openPaste() looks it up by name and could
    // otherwise find this one.
    QTRY_VERIFY(!window->findChild<QDialog *>(QStringLiteral("pasteItemsDialog")));
    QCOMPARE(UiDriver::rowTexts(window, "itemsList"), QStringList({ "Cola", "Chips" }));
    QVERIFY(itemsOf(2).isEmpty());
    CLICK(window, "itemsOkButton");
    QCOMPARE(itemsOf(2), QStringList({ "Cola|2|1,5 l", "Chips|3|" }));

    // Cancelled, nothing is added.
    QGuiApplication::clipboard()->setText(QStringLiteral("Tea"));
    dialog = openPaste(2);
    QVERIFY(dialog);
    CLICK(dialog, "pasteCancelButton");
    QTRY_VERIFY(!window->findChild<QDialog *>(QStringLiteral("pasteItemsDialog")));
    QCOMPARE(UiDriver::rowTexts(window, "itemsList"), QStringList({ "Cola", "Chips" }));
    // An empty clipboard has nothing to add.
    QGuiApplication::clipboard()->clear();
    dialog = openPaste(2);
    QVERIFY(dialog);
    QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("pasteAddButton"))->isEnabled());
    dialog->reject();
}

void TstListText::pasteFromAFile()
{
    seed();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The carriage returns must not stick to the unit or the name, and a line without an amount
    // counts as 1.
    file.write(QStringLiteral("☐ 3 × Молоко 1 л\r\n☑ Хлеб\r\n").toUtf8());
    file.close();
    ShopWindow::pasteFileChooser()
        = [&](QWidget *, const QString &, const QString &, const QString &) { return path; };
    QDialog *dialog = openPaste(2);
    QVERIFY(dialog);
    CLICK(dialog, "pasteFileButton");
    CLICK(dialog, "pasteAddButton");
    CLICK(window, "itemsOkButton");
    QCOMPARE(itemsOf(2), QStringList({ "Молоко|3|1 л", "Хлеб|1|" }));
}

void TstListText::sharedTextPastedIntoANewListGivesTheSameItems()
{
    seed();
    editList(1);
    CLICK(window, "listShareTextButton");
    CLICK(window, "confirmNoButton");
    CLICK(window, "listEditBackButton");
    QDialog *dialog = openPaste(2);
    QVERIFY(dialog);
    CLICK(dialog, "pasteAddButton");
    CLICK(window, "itemsOkButton");
    // The two heading lines must not become items, and "Size 2 l" must come back whole with no
    // unit. Ticks aren't compared, as itemsOf() leaves them out.
    QCOMPARE(itemsOf(2), itemsOf(1));
    // Keeps two empty lists from passing as equal.
    QCOMPARE(itemsOf(2).size(), 4);
}

KESTROVA_TEST_MAIN(TstListText)
#include "tst_listtext.moc"
