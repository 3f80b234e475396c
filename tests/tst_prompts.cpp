// The message, confirmation and wait pages and how each is left again.
#include "shopwindowprobe.h"
#include "testhome.h"
#include "uidriver.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

// Drives a ShopWindow through its message, confirmation and wait pages and checks which page is
// shown once a button has left them. Each test gets a fresh window and probe from init() and loses
// them in cleanup(), while the home directory is wiped once, before the first test. The tests put
// the window on a page through the probe, open a prompt over it, press a button with click() and
// read the page, the labels and the window's flags back. Two flags serve as traces: a slot handed
// to a question clears one of them when it runs.
class TstPrompts : public QObject
{
    Q_OBJECT

public:
    explicit TstPrompts(TestHome &home)
        : home(home)
    {
    }

private slots:
    void initTestCase() { home.wipe(); }
    void init();
    void cleanup();
    void messageReturnsToItsPage();
    void longMessageStartsAtItsTop();
    void markupIsShownAsRichTextAndPlainAsPlain();
    void missingPictureLeavesTheLabelEmpty();
    void standardWarningsReturnToTheCallingPage_data();
    void standardWarningsReturnToTheCallingPage();
    void secondQuestionsYesRunsOnlyItsOwnSlot();
    void noReturnsToTheAskingPage();
    void nameIsPutIntoTheQuestionUnchanged_data();
    void nameIsPutIntoTheQuestionUnchanged();
    void waitPageCancelReturnsAndEndsTheRequest();
    void failedGpsStartReportsOnTheMessagePage();

private:
    void click(const QString &button);

    TestHome &home;
    ShopWindow *window = nullptr;
    ShopWindowProbe *probe = nullptr;
};

void TstPrompts::init()
{
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
}

void TstPrompts::cleanup()
{
    delete probe;
    delete window;
}

// Finds the button by object name and presses it. The checks return from click() alone, so after a
// failure the calling test runs on, already marked as failed.
void TstPrompts::click(const QString &name)
{
    auto *button = probe->child<QPushButton>(name);
    QVERIFY2(button, qPrintable(name));
    // Buttons of pages that are not current exist but are hidden, so this check also proves that
    // the expected page is up.
    QVERIFY2(button->isVisible(), qPrintable(name + " is not on the shown page"));
    QTest::mouseClick(button, Qt::LeftButton);
}

void TstPrompts::messageReturnsToItsPage()
{
    probe->showPage(ShopWindow::StoresPage);
    probe->showMessage("Title", "Body", ":/img/info.png", ShopWindow::StoresPage);
    QCOMPARE(probe->page(), int(ShopWindow::MessagePage));
    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("Title"));
    QCOMPARE(probe->labelText("messageTextLabel"), QStringLiteral("Body"));
    // A picture that could not be loaded gives a null pixmap of size 0 by 0 and would fail here.
    QCOMPARE(probe->child<QLabel>("messageIconLabel")->pixmap().size(), QSize(60, 60));
    click("messageOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::StoresPage));
    // OK clears the text, nothing else.
    QCOMPARE(probe->labelText("messageTextLabel"), QString());
}

void TstPrompts::longMessageStartsAtItsTop()
{
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("Line %1 of a long help text").arg(i);
    const QString text = lines.join("<br>");
    probe->showMessage("Help", text, ":/img/question.png", ShopWindow::MainPage);
    auto *area = probe->child<QScrollArea>("messageScrollArea");
    QVERIFY(area);
    QScrollBar *messageBar = area->verticalScrollBar();
    // The scroll range grows only when the layout has been redone, which may need a turn of the
    // event loop.
    QTRY_VERIFY(messageBar->maximum() > 0);
    // Scrolled to the end first, or the 0 checked below would hold without any reset.
    messageBar->setValue(messageBar->maximum());
    probe->showMessage("Help", text, ":/img/question.png", ShopWindow::MainPage);
    // Read without waiting: showMessage() itself has to put the bar back, even with the same text
    // and the page already open.
    QCOMPARE(messageBar->value(), 0);
}

void TstPrompts::markupIsShownAsRichTextAndPlainAsPlain()
{
    probe->showMessage("About", "<b>Kestrova</b><br>lists", ":/img/info.png", 0);
    auto *label = probe->child<QLabel>("messageTextLabel");
    // Under AutoText a QLabel asks Qt::mightBeRichText, so the two checks together mean that the
    // tags are rendered and not shown.
    QVERIFY(Qt::mightBeRichText(label->text()));
    QCOMPARE(label->textFormat(), Qt::AutoText);
}

void TstPrompts::missingPictureLeavesTheLabelEmpty()
{
    probe->showMessage("Title", "Body", ":/img/no-such-picture.svg", ShopWindow::StoresPage);
    QVERIFY(probe->child<QLabel>("messageIconLabel")->pixmap().isNull());
    click("messageOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::StoresPage));
}

void TstPrompts::standardWarningsReturnToTheCallingPage_data()
{
    QTest::addColumn<bool>("notSelected");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("not selected") << true << "Not selected"
                                  << "Please select one of the items in a list";
    QTest::newRow("name empty") << false << "Name field is Empty"
                                << "Please fill the Name field";
}

void TstPrompts::standardWarningsReturnToTheCallingPage()
{
    QFETCH(bool, notSelected);
    QFETCH(QString, title);
    QFETCH(QString, text);
    // The warnings take no return page; they have to go back to the one current when they were
    // called.
    probe->showPage(ShopWindow::CategoryEditPage);
    if (notSelected)
        probe->showNotSelectedWarning();
    else
        probe->showNameEmptyWarning();
    QCOMPARE(probe->labelText("messageTitleLabel"), title);
    QCOMPARE(probe->labelText("messageTextLabel"), text);
    click("messageOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::CategoryEditPage));
}

void TstPrompts::secondQuestionsYesRunsOnlyItsOwnSlot()
{
    // Each slot leaves its own trace: waitingCanceled ends a pending request, backClicked
    // clears the shopping-after-select flag.
    probe->gpsRequestPending() = true;
    probe->shoppingAfterSelect() = true;
    probe->showPage(ShopWindow::ListEditPage);
    // This question is refused. Were its slot still connected when the second one gets its Yes,
    // the pending flag would be cleared as well.
    probe->askConfirmation("First", "Delete '%1' ?", "a", ShopWindowProbe::waitCanceledSlot(),
                           ShopWindow::ListEditPage);
    click("confirmNoButton");
    QCOMPARE(probe->page(), int(ShopWindow::ListEditPage));
    probe->askConfirmation("Second", "Delete '%1' ?", "b", ShopWindowProbe::backSlot(),
                           ShopWindow::ItemEditPage);
    click("confirmYesButton");
    QCOMPARE(probe->shoppingAfterSelect(), false);
    QCOMPARE(probe->gpsRequestPending(), true);
    // The page passed with the second question, ItemEditPage, is for No; after Yes the slot
    // decides, and it leads to the main page.
    QCOMPARE(probe->page(), int(ShopWindow::MainPage));
}

void TstPrompts::noReturnsToTheAskingPage()
{
    probe->gpsRequestPending() = true;
    probe->showPage(ShopWindow::StoreEditPage);
    probe->askConfirmation("Deleting Store", "Really delete '%1' ?", "Corner",
                           ShopWindowProbe::waitCanceledSlot(), ShopWindow::StoreEditPage);
    QCOMPARE(probe->page(), int(ShopWindow::ConfirmPage));
    QCOMPARE(probe->labelText("confirmTitleLabel"), QStringLiteral("Deleting Store"));
    click("confirmNoButton");
    QCOMPARE(probe->page(), int(ShopWindow::StoreEditPage));
    QCOMPARE(probe->gpsRequestPending(), true);
}

void TstPrompts::nameIsPutIntoTheQuestionUnchanged_data()
{
    QTest::addColumn<QString>("name");
    // Filling the question with chained arg() calls could replace these markers too; expected is
    // Delete '50%1 off %2' ?.
    QTest::newRow("place markers") << "50%1 off %2";
    QTest::newRow("quotes") << "Bob's \"best\"; shop";
    QTest::newRow("markup") << "<b>bold</b>";
    QTest::newRow("cyrillic and emoji") << QString::fromUtf8("Молоко 🥛");
}

void TstPrompts::nameIsPutIntoTheQuestionUnchanged()
{
    QFETCH(QString, name);
    probe->askConfirmation("Deleting", "Delete '%1' ?", name, ShopWindowProbe::backSlot(), 0);
    // Joined with + and not arg(), so the expected text cannot suffer the same substitution.
    QCOMPARE(probe->labelText("confirmTextLabel"), QStringLiteral("Delete '") + name + "' ?");
    // Plain text is needed for the markup row, whose tags would otherwise vanish into bold type.
    QCOMPARE(probe->child<QLabel>("confirmTextLabel")->textFormat(), Qt::PlainText);
}

void TstPrompts::waitPageCancelReturnsAndEndsTheRequest()
{
    probe->showPage(ShopWindow::TrackingPage);
    probe->gpsRequestPending() = true;
    bool continued = false;
    // The signal stands for whatever waits to go on after a position; it must stay silent once the
    // request is cancelled.
    QObject::connect(window, &ShopWindow::requestedGpsUpdate, window,
                     [&continued] { continued = true; });
    probe->showWaitPage();
    QCOMPARE(probe->page(), int(ShopWindow::WaitPage));
    QCOMPARE(probe->labelText("waitTitleLabel"), QStringLiteral("Update in Progress"));
    click("waitCancelButton");
    QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));
    QCOMPARE(probe->gpsRequestPending(), false);
    // A position arriving later is kept but nobody is waiting for it any more.
    window->gpsAcquired(10.7, 59.9, 20);
    QCOMPARE(continued, false);
    QCOMPARE(probe->hasGpsPosition(), true);
    // gpsAcquired() takes longitude before latitude: 10.7, then 59.9.
    QCOMPARE(probe->currentLatitude(), 59.9);
}

void TstPrompts::failedGpsStartReportsOnTheMessagePage()
{
    probe->showPage(ShopWindow::OptionsPage);
    window->startGpsFailed();
    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("GPS"));
    QCOMPARE(probe->labelText("messageTextLabel"), QStringLiteral("Failed to start GPS system"));
    click("messageOkButton");
    // OK leads to the main page here, not back to the options page that was shown when the start
    // failed.
    QCOMPARE(probe->page(), int(ShopWindow::MainPage));
}

KESTROVA_TEST_MAIN(TstPrompts)
#include "tst_prompts.moc"
