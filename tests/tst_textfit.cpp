// Every page in both languages and both orientations, with long and awkward names: no text
// may be wider or taller than its room unless it is elided or wrapped.
#include "pagetour.h"
#include "qssettings.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "textfit.h"
#include "uidriver.h"

#include "commandrow.h"
#include "elidingbutton.h"
#include "pagekit.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QStyleOptionButton>
#include <QToolTip>

class TstTextFit : public QObject
{
    Q_OBJECT

public:
    explicit TstTextFit(TestHome &home)
        : home(home)
    {
    }

private slots:
    void checkFindsCutText();
    void elidedButtonShowsWholeTextOnHover();
    void commandGivesWayBeforeItIsCut_data();
    void commandGivesWayBeforeItIsCut();
    void commandRowBreaksEvenly_data();
    void commandRowBreaksEvenly();
    void everyPageFits_data();
    void everyPageFits();
    void controlsFitAFinger_data();
    void controlsFitAFinger();

private:
    // A window of that language and size walked through every page; current is the page
    // shown while visit runs.
    void tour(int language, QSize size, const PageTour::Visitor &visit);

    // Qt Test cuts a failure's message short; each finding is logged whole as well.
    static void report(const QStringList &findings);

    TestHome &home;
    QWidget *current = nullptr;
};

// The check itself: it must see a cut button and label, and pass what elides or wraps.
void TstTextFit::checkFindsCutText()
{
    const QString longText = QStringLiteral("Активный (ничего не отмечено) и ещё немного");
    QWidget page;
    page.setFont(QFont(QStringLiteral("DejaVu Sans"), 22));
    auto *plainButton = new QPushButton(longText, &page);
    plainButton->setObjectName(QStringLiteral("plainButton"));
    plainButton->setGeometry(0, 0, 200, 60);
    // A user's name may end in "…"; a command of the program's may not.
    auto *elidingButton = new ElidingButton(&page);
    PageKit::setNameText(elidingButton, longText);
    elidingButton->setObjectName(QStringLiteral("elidingButton"));
    elidingButton->setGeometry(0, 60, 200, 60);
    auto *commandButton = new ElidingButton(longText, &page);
    commandButton->setObjectName(QStringLiteral("commandButton"));
    commandButton->setGeometry(0, 160, 200, 60);
    // Once a name, now a command again: the command's text decides.
    auto *renamedButton = new ElidingButton(&page);
    PageKit::setNameText(renamedButton, QStringLiteral("Corner shop"));
    renamedButton->setText(longText);
    renamedButton->setObjectName(QStringLiteral("renamedButton"));
    renamedButton->setGeometry(0, 220, 200, 60);
    auto *oneLine = new QLabel(longText, &page);
    oneLine->setObjectName(QStringLiteral("oneLineLabel"));
    oneLine->setGeometry(0, 120, 200, 40);
    auto *wrapped = new QLabel(longText, &page);
    wrapped->setObjectName(QStringLiteral("wrappedLabel"));
    wrapped->setWordWrap(true);
    wrapped->setGeometry(200, 0, 300, 300);
    auto *tooLow = new QLabel(longText, &page);
    tooLow->setObjectName(QStringLiteral("tooLowLabel"));
    tooLow->setWordWrap(true);
    tooLow->setGeometry(200, 300, 300, 40);
    auto *outside = new QPushButton(QStringLiteral("OK"), &page);
    outside->setObjectName(QStringLiteral("outsideButton"));
    outside->setGeometry(550, 0, 120, 60);
    // Content wider than its area gets a sideways bar, though nothing in it is cut.
    auto *wideArea = new QScrollArea(&page);
    wideArea->setObjectName(QStringLiteral("wideArea"));
    auto *wideContent = new QWidget;
    wideContent->setMinimumSize(400, 10);
    wideArea->setWidget(wideContent);
    wideArea->setGeometry(0, 340, 200, 60);
    // Content as wide as its area: a vertical bar is fine.
    auto *tallArea = new QScrollArea(&page);
    tallArea->setObjectName(QStringLiteral("tallArea"));
    tallArea->setWidgetResizable(true);
    auto *tallContent = new QWidget;
    tallContent->setMinimumSize(10, 400);
    tallArea->setWidget(tallContent);
    tallArea->setGeometry(200, 340, 200, 60);
    page.resize(600, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    const QStringList findings = TextFit::clipped(&page);
    const auto found
        = [&findings](const char *name) { return findings.filter(QLatin1String(name)).size(); };
    QVERIFY2(found("plainButton") == 1, qPrintable(findings.join('\n')));
    QVERIFY2(found("oneLineLabel") == 1, qPrintable(findings.join('\n')));
    QVERIFY2(found("tooLowLabel") == 1, qPrintable(findings.join('\n')));
    QVERIFY2(found("outsideButton") == 1, qPrintable(findings.join('\n')));
    QVERIFY2(found("commandButton") == 1, qPrintable(findings.join('\n')));
    QVERIFY2(found("renamedButton") == 1, qPrintable(findings.join('\n')));
    QCOMPARE(found("elidingButton"), 0);
    QCOMPARE(found("wrappedLabel"), 0);
    QVERIFY2(found("wideArea") == 1, qPrintable(findings.join('\n')));
    QCOMPARE(found("tallArea"), 0);
    QVERIFY(elidingButton->isElided());
    QVERIFY(elidingButton->shownText().endsWith(QChar(0x2026)));
    QCOMPARE(elidingButton->text(), longText);
}

void TstTextFit::elidedButtonShowsWholeTextOnHover()
{
    QWidget page;
    page.setFont(QFont(QStringLiteral("DejaVu Sans"), 22));
    auto *button
        = new ElidingButton(QStringLiteral("Fish && Chips of the Northern Quarter"), &page);
    button->setGeometry(0, 0, 180, 60);
    auto *shortButton = new ElidingButton(QStringLiteral("OK"), &page);
    shortButton->setGeometry(0, 60, 180, 60);
    page.resize(200, 130);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    const auto hover = [](QWidget *widget) {
        const QPoint at = widget->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
        QCoreApplication::sendEvent(widget, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The shortcut marker is the program's, not the user's: "&&" reads as one "&".
    QTRY_COMPARE(hover(button), QStringLiteral("Fish & Chips of the Northern Quarter"));
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    QCOMPARE(hover(shortButton), QString());
    // A layout may shrink it well below its text, which is what lets a page fit the screen.
    QVERIFY(button->minimumSizeHint().width() < button->sizeHint().width() / 2);
}

void TstTextFit::commandGivesWayBeforeItIsCut_data()
{
    // The button's width beyond its text's (negative: a share of the text's width), its height.
    QTest::addColumn<int>("beyondText");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("icon");
    QTest::addColumn<bool>("twoLines");
    QTest::addColumn<bool>("elided");

    QTest::newRow("room for all") << 120 << 70 << true << false << false;
    QTest::newRow("too narrow for the icon") << 30 << 70 << false << false << false;
    QTest::newRow("too narrow for one line, tall enough for two")
        << -85 << 110 << false << true << false;
    QTest::newRow("too narrow for one line, too low for two")
        << -85 << 50 << false << false << true;
}

void TstTextFit::commandGivesWayBeforeItIsCut()
{
    QFETCH(int, beyondText);
    QFETCH(int, height);
    QFETCH(bool, icon);
    QFETCH(bool, twoLines);
    QFETCH(bool, elided);

    QWidget page;
    page.setFont(QFont(QStringLiteral("DejaVu Sans"), 22));
    const QString text = QStringLiteral("Stop tracking now");
    auto *eliding = qobject_cast<ElidingButton *>(PageKit::button(
        &page, QStringLiteral("stopButton"), text, QStringLiteral(":/img/stop.svg")));
    QVERIFY(eliding);
    const int textWidth = eliding->fontMetrics().horizontalAdvance(text);
    const int width = beyondText >= 0 ? textWidth + beyondText : textWidth * -beyondText / 100;
    eliding->setGeometry(0, 0, width, height);
    page.resize(width, height);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    QCOMPARE(eliding->shownIconSize() == PageKit::actionIconSize, icon);
    QCOMPARE(eliding->shownText().contains(QLatin1Char('\n')), twoLines);
    QCOMPARE(eliding->isElided(), elided);
    // What it draws passes the check; only a cut command is a finding.
    const QStringList findings = TextFit::clipped(&page);
    QVERIFY2(findings.size() == (elided ? 1 : 0), qPrintable(findings.join('\n')));
    // It asks for a second line where one does not do, if it may grow to it.
    QVERIFY(!eliding->hasHeightForWidth());
    QSizePolicy grows = eliding->sizePolicy();
    grows.setVerticalPolicy(QSizePolicy::Minimum);
    eliding->setSizePolicy(grows);
    QVERIFY(eliding->hasHeightForWidth());
    QCOMPARE(eliding->heightForWidth(textWidth + 120), eliding->sizeHint().height());
    QVERIFY(eliding->heightForWidth(textWidth * 85 / 100) > eliding->sizeHint().height());
}

void TstTextFit::commandRowBreaksEvenly_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");

    QTest::newRow("a landscape screen: all four side by side") << 800 << 4;
    // Three would fit, but three and one leaves a lone button: two and two.
    QTest::newRow("narrower: two and two") << 600 << 2;
    QTest::newRow("a phone held upright: two and two") << 360 << 2;
    QTest::newRow("narrower than two: one above the other") << 200 << 1;
}

void TstTextFit::commandRowBreaksEvenly()
{
    QFETCH(int, width);
    QFETCH(int, columns);

    QWidget page;
    page.setFont(QFont(QStringLiteral("DejaVu Sans"), 22));
    auto *row = new CommandRow(&page);
    row->setContentsMargins(0, 0, 0, 0);
    QList<QPushButton *> buttons;
    for (const char *text : { "Сохранить", "Удалить", "Отмена", "Изменить" }) {
        auto *button = new ElidingButton(QString::fromUtf8(text), &page);
        button->setObjectName(QString::fromUtf8(text));
        row->addWidget(button);
        buttons << button;
    }
    page.resize(width, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    QCOMPARE(row->columnsAt(width), columns);
    const int rows = (int(buttons.size()) + columns - 1) / columns;
    QSet<int> tops;
    for (QPushButton *button : buttons)
        tops << button->y();
    QCOMPARE(int(tops.size()), rows);
    // The page gets the height the rows need, and nothing is cut or shortened.
    const int oneRow = buttons.first()->sizeHint().height();
    QVERIFY(row->heightForWidth(width) >= rows * oneRow);
    const QStringList findings = TextFit::clipped(&page);
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join('\n')));
    // A hidden button takes no cell: where three fit, the three left share one row.
    buttons.last()->hide();
    QCoreApplication::processEvents();
    if (width == 600) {
        QCOMPARE(buttons.at(1)->y(), buttons.at(0)->y());
        QCOMPARE(buttons.at(2)->y(), buttons.at(0)->y());
    }
}

void TstTextFit::everyPageFits_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QSize>("size");

    QTest::newRow("English, landscape") << 1 << QSize(800, 480);
    QTest::newRow("English, portrait") << 1 << QSize(480, 800);
    QTest::newRow("Russian, landscape") << 2 << QSize(800, 480);
    QTest::newRow("Russian, portrait") << 2 << QSize(480, 800);
    // A phone of today: 360 logical pixels across, and the same phone turned on its side,
    // where the height is what runs short.
    QTest::newRow("English, phone") << 1 << QSize(360, 720);
    QTest::newRow("English, phone turned") << 1 << QSize(720, 360);
    QTest::newRow("Russian, phone") << 2 << QSize(360, 720);
    QTest::newRow("Russian, phone turned") << 2 << QSize(720, 360);
}

void TstTextFit::tour(int language, QSize size, const PageTour::Visitor &visit)
{
    home.wipe();
    QsSettings::instance().setLanguageId(language);
    // No receiver: the tour hands the window its positions itself.
    QSettings("Orvell", "Kestrova").setValue("PositionSource", "no-source-for-this-test");
    ShopWindow window;
    window.resize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PageTour::seed();
    ShopWindowProbe probe(window);
    // The checks mean nothing in Russian unless the translation is really loaded.
    const QString shopping = probe.child<QPushButton>("mainShoppingButton")->text();
    QCOMPARE(shopping, language == 2 ? QStringLiteral("Покупки") : QStringLiteral("Shopping"));

    int stops = 0;
    PageTour::walk(window, [&](const QString &stop) {
        ++stops;
        QCoreApplication::processEvents();
        current = probe.stack()->currentWidget();
        visit(stop);
    });
    QVERIFY(stops >= 20);
    current = nullptr;
}

void TstTextFit::report(const QStringList &findings)
{
    for (const QString &finding : findings)
        qInfo().noquote() << finding;
}

void TstTextFit::everyPageFits()
{
    QFETCH(int, language);
    QFETCH(QSize, size);

    QStringList findings;
    tour(language, size, [&](const QString &stop) {
        QWidget *window = current->window();
        if (window->size() != size)
            findings << QStringLiteral("%1: the window grew to %2x%3")
                            .arg(stop)
                            .arg(window->width())
                            .arg(window->height());
        for (const QString &finding : TextFit::clipped(current))
            findings << stop + QStringLiteral(": ") + finding;
    });
    report(findings);
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
}

void TstTextFit::controlsFitAFinger_data()
{
    everyPageFits_data();
}

void TstTextFit::controlsFitAFinger()
{
    QFETCH(int, language);
    QFETCH(QSize, size);

    QStringList findings;
    int indicators = 0;
    int fields = 0;
    tour(language, size, [&](const QString &stop) {
        const auto say = [&](const QWidget *widget, const QString &what) {
            findings << QStringLiteral("%1: %2 %3").arg(stop, widget->objectName(), what);
        };
        // One line tall: a field never takes the height its row happens to have.
        for (QWidget *field : current->findChildren<QWidget *>()) {
            const bool lineEdit = qobject_cast<QLineEdit *>(field)
                && !qobject_cast<QAbstractSpinBox *>(field->parentWidget());
            if (!field->isVisible() || !(lineEdit || qobject_cast<QAbstractSpinBox *>(field)))
                continue;
            ++fields;
            if (field->height() > field->sizeHint().height() + 1)
                say(field,
                    QStringLiteral("is %1 px tall for one line of %2")
                        .arg(field->height())
                        .arg(field->sizeHint().height()));
        }
        for (QAbstractButton *button : current->findChildren<QAbstractButton *>()) {
            const bool check = qobject_cast<QCheckBox *>(button);
            if (!button->isVisible() || !(check || qobject_cast<QRadioButton *>(button)))
                continue;
            ++indicators;
            QStyleOptionButton option;
            option.initFrom(button);
            const QRect indicator = button->style()->subElementRect(
                check ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &option,
                button);
            if (indicator.width() < 32 || indicator.height() < 32 || button->height() < 32)
                say(button,
                    QStringLiteral("has a %1x%2 indicator in a %3 px row")
                        .arg(indicator.width())
                        .arg(indicator.height())
                        .arg(button->height()));
        }
        for (const char *name : { "itemAmountLessButton", "itemAmountMoreButton" }) {
            auto *step = current->findChild<QPushButton *>(QLatin1String(name));
            if (step && step->isVisible() && (step->width() < 48 || step->height() < 48))
                say(step, QStringLiteral("is %1x%2").arg(step->width()).arg(step->height()));
        }
    });
    // The tour met them: options' boxes, tracking's and options' radios, every name field.
    QVERIFY(indicators >= 6);
    QVERIFY(fields >= 6);
    report(findings);
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
}

KESTROVA_TEST_MAIN(TstTextFit)
#include "tst_textfit.moc"
