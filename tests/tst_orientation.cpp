// The orientation layout: landscape and portrait arrangements of every turned page.
#include "orientationboxes.h"
#include "shopwindowprobe.h"
#include "testhome.h"

#include <QBoxLayout>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>

class TstOrientation : public QObject
{
    Q_OBJECT

public:
    explicit TstOrientation(TestHome &home)
        : home(home)
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pagesFollowTheShape_data();
    void pagesFollowTheShape();
    void innerBoxesTurnToo();
    void turningKeepsTheShownPage();
    void promptPagesDoNotChange();
    void languageChangeKeepsTheShape_data();
    void languageChangeKeepsTheShape();
    void pagesBuiltAfterATurnTakeTheShape_data();
    void pagesBuiltAfterATurnTakeTheShape();

private:
    void turn(QSize size);
    QBoxLayout *box(const char *name) { return window->findChild<QBoxLayout *>(name); }

    TestHome &home;
    ShopWindow *window = nullptr;
    ShopWindowProbe *probe = nullptr;
};

void TstOrientation::initTestCase()
{
    home.wipe();
    window = new ShopWindow;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    probe = new ShopWindowProbe(*window);
    // Pages built before the turns; pages built after one are checked on a window of their own.
    probe->buildEveryPage();
}

void TstOrientation::cleanupTestCase()
{
    delete probe;
    delete window;
}

void TstOrientation::turn(QSize size)
{
    window->resize(size);
    QTRY_COMPARE(window->size(), size);
}

void TstOrientation::pagesFollowTheShape_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("portrait");
    QTest::newRow("landscape") << QSize(800, 480) << false;
    QTest::newRow("portrait") << QSize(480, 800) << true;
    QTest::newRow("square counts as portrait") << QSize(600, 600) << true;
    QTest::newRow("back to landscape") << QSize(801, 480) << false;
}

void TstOrientation::pagesFollowTheShape()
{
    QFETCH(QSize, size);
    QFETCH(bool, portrait);
    turn(size);
    const QStringList wrong = OrientationBoxes::misturned(*window, portrait);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

void TstOrientation::innerBoxesTurnToo()
{
    turn(QSize(480, 800));
    // Captions above their values in portrait...
    // The stores page's content scrolls on a low screen: its box is inside the scroll area.
    auto *infoArea = qobject_cast<QScrollArea *>(box("shopsPageBox")->itemAt(2)->widget());
    QVERIFY(infoArea && infoArea->widget());
    QBoxLayout *info = qobject_cast<QBoxLayout *>(infoArea->widget()->layout());
    QVERIFY(info);
    for (int i : { 0, 2, 4 })
        QCOMPARE(qobject_cast<QBoxLayout *>(info->itemAt(i)->layout())->direction(),
                 QBoxLayout::TopToBottom);
    // ...and the do-shopping mark buttons side by side below the list.
    QCOMPARE(qobject_cast<QBoxLayout *>(box("doShoppingLayout")->itemAt(1)->layout())->direction(),
             QBoxLayout::LeftToRight);
    // The big buttons of the main page stay stacked.
    QCOMPARE(qobject_cast<QBoxLayout *>(box("mainPageLayout")->itemAt(2)->layout())->direction(),
             QBoxLayout::TopToBottom);
    turn(QSize(800, 480));
    for (int i : { 0, 2, 4 })
        QCOMPARE(qobject_cast<QBoxLayout *>(info->itemAt(i)->layout())->direction(),
                 QBoxLayout::LeftToRight);
    QCOMPARE(qobject_cast<QBoxLayout *>(box("doShoppingLayout")->itemAt(1)->layout())->direction(),
             QBoxLayout::TopToBottom);
}

void TstOrientation::turningKeepsTheShownPage()
{
    probe->showPage(ShopWindow::OptionsPage);
    turn(QSize(480, 800));
    QCOMPARE(probe->page(), int(ShopWindow::OptionsPage));
    turn(QSize(800, 480));
    QCOMPARE(probe->page(), int(ShopWindow::OptionsPage));
}

void TstOrientation::promptPagesDoNotChange()
{
    turn(QSize(480, 800));
    for (const char *name :
         { "messagePage", "confirmPage", "waitPage", "trackedStoresPage", "reminderPage" }) {
        auto *page = window->findChild<QWidget *>(name);
        QVERIFY2(page, name);
        QCOMPARE(qobject_cast<QBoxLayout *>(page->layout())->direction(), QBoxLayout::TopToBottom);
    }
    turn(QSize(800, 480));
    for (const char *name :
         { "messagePage", "confirmPage", "waitPage", "trackedStoresPage", "reminderPage" })
        QCOMPARE(
            qobject_cast<QBoxLayout *>(window->findChild<QWidget *>(name)->layout())->direction(),
            QBoxLayout::TopToBottom);
}

void TstOrientation::languageChangeKeepsTheShape_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("language");
    QTest::newRow("portrait") << QSize(480, 800) << "langEnglishRadio";
    QTest::newRow("landscape") << QSize(800, 480) << "langAutoRadio";
}

// The pages a language change builds anew come in the window's shape, though the window itself
// does not change size (here it cannot: a fixed size, as a phone's full screen is).
void TstOrientation::languageChangeKeepsTheShape()
{
    QFETCH(QSize, size);
    QFETCH(QString, language);
    window->setFixedSize(size);
    QTRY_COMPARE(window->size(), size);
    const bool portrait = size.height() >= size.width();
    probe->showPage(ShopWindow::MainPage);
    QTest::mouseClick(window->findChild<QPushButton *>("mainOptionsButton"), Qt::LeftButton);
    window->findChild<QRadioButton *>(language)->setChecked(true);
    QTest::mouseClick(window->findChild<QPushButton *>("optionsOkButton"), Qt::LeftButton);
    QTRY_COMPARE(window->findChildren<QStackedWidget *>("pageStack").size(), 1);
    QCOMPARE(window->size(), size);
    // The rebuild makes the main page alone; the others come in the shape as they are built.
    probe->buildEveryPage();
    const QStringList wrong = OrientationBoxes::misturned(*window, portrait);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void TstOrientation::pagesBuiltAfterATurnTakeTheShape_data()
{
    QTest::addColumn<QList<QSize>>("turns");
    QTest::newRow("portrait") << QList<QSize> { QSize(480, 800) };
    QTest::newRow("portrait, then landscape again")
        << QList<QSize> { QSize(480, 800), QSize(800, 480) };
}

// A new window turns while its pages other than the main one are not built yet.
void TstOrientation::pagesBuiltAfterATurnTakeTheShape()
{
    QFETCH(QList<QSize>, turns);
    delete probe;
    delete window;
    window = new ShopWindow;
    probe = new ShopWindowProbe(*window);
    window->resize(800, 480);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    for (const QSize &size : turns)
        turn(size);
    QVERIFY(!box("shopsPageBox"));
    QVERIFY(!window->isPageBuilt(ShopWindow::StoresPage));
    const bool portrait = turns.last().height() >= turns.last().width();
    const auto along = portrait ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    const auto across = portrait ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    probe->buildEveryPage();
    const QStringList wrong = OrientationBoxes::misturned(*window, portrait);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    // Boxes inside a page turn with it; the stores page's content sits in its scroll area.
    auto *infoArea = qobject_cast<QScrollArea *>(box("shopsPageBox")->itemAt(2)->widget());
    QVERIFY(infoArea && infoArea->widget());
    QBoxLayout *info = qobject_cast<QBoxLayout *>(infoArea->widget()->layout());
    QVERIFY(info);
    for (int i : { 0, 2, 4 })
        QCOMPARE(qobject_cast<QBoxLayout *>(info->itemAt(i)->layout())->direction(), along);
    QCOMPARE(qobject_cast<QBoxLayout *>(box("doShoppingLayout")->itemAt(1)->layout())->direction(),
             across);
}

KESTROVA_TEST_MAIN(TstOrientation)
#include "tst_orientation.moc"
