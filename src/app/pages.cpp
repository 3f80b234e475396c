#include "shopwindow.h"

#include "pagekit.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

void ShopWindow::makeSharedTexts()
{
    textClickToSelect = tr("(click to select)");
    textNotSelected = tr("(not selected)");
    textCancel = tr("Cancel");
    htmlBreak = QStringLiteral("<br>");
    htmlBoldOpen = QStringLiteral("<b>");
    htmlBoldClose = QStringLiteral("</b>");
}

void ShopWindow::buildPages()
{
    makeSharedTexts();

    pageStack = new QStackedWidget(this);
    pageStack->setObjectName(QStringLiteral("pageStack"));
    QFont pageFont;
    pageFont.setPointSize(22);
    pageStack->setFont(pageFont);

    // The smaller screen side, so the value is the same in both orientations.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    maxControlWidth = qMin(screen.width(), screen.height())
        - QFontMetrics(pageFont).horizontalAdvance(QStringLiteral("f"));

    // The order of the builders is the page index.
    buildMainPage();
    buildShoppingPage();
    buildTrackingPage();
    buildStoresPage();
    buildItemsPage();
    buildListEditPage();
    buildShoppingListsPage();
    buildItemEditPage();
    buildStoreListPage();
    buildStoreEditPage();
    buildCategoryListPage();
    buildCategoryEditPage();
    buildMessagePage();
    buildDoShoppingPage();
    buildOptionsPage();
    buildWaitPage();
    buildConfirmPage();
    setupTrackedListPage();
    buildReminderPage();
    buildCoordinatesPage();
    Q_ASSERT(pageStack->count() == PageCount);
    PageKit::fingerSizedIndicators(pageStack);
    wireKeyboard();
    nameControls();

    setCentralWidget(pageStack);
    // A stack that replaces a visible one would otherwise show only at the next event loop turn.
    pageStack->show();
    showPage(MainPage);
}

QWidget *ShopWindow::addPage()
{
    auto *page = new QWidget(pageStack);
    page->setObjectName(QStringLiteral("page%1").arg(pageStack->count()));
    pageStack->addWidget(page);
    return page;
}

void ShopWindow::showPage(int index)
{
    pageStack->setCurrentIndex(index);
    focusPageField(index);
    // The tracked list and map want positions at the usual pace, other pages may do with fewer.
    planPositionRate();
}

int ShopWindow::currentPage() const
{
    return pageStack->currentIndex();
}

void ShopWindow::buildMainPage()
{
    QWidget *page = addPage();
    page->setObjectName(QStringLiteral("mainPage"));
    const QSize bigIcon(96, 96);
    const QSize sideIcon(52, 52);

    auto *shopping = PageKit::button(page, QStringLiteral("mainShoppingButton"), tr("Shopping"),
                                     QStringLiteral(":/img/shopping-cart.svg"), bigIcon);
    auto *reminder = PageKit::button(page, QStringLiteral("mainReminderButton"), tr("Reminder"),
                                     QStringLiteral(":/img/reminder.svg"), bigIcon);
    auto *shops = PageKit::button(page, QStringLiteral("mainShopsButton"), tr("Shops"),
                                  QStringLiteral(":/img/market.png"), bigIcon);
    auto *options = PageKit::button(page, QStringLiteral("mainOptionsButton"), QString(),
                                    QStringLiteral(":/img/tools.svg"), PageKit::headerIconSize);
    auto *exit = PageKit::button(page, QStringLiteral("mainExitButton"), QString(),
                                 QStringLiteral(":/img/exit.svg"), PageKit::headerIconSize);
    mainPageSeparator = PageKit::separator(page, QFrame::VLine);
    mainPageSeparator->setObjectName(QStringLiteral("mainPageSeparator"));
    QLabel *home = PageKit::picture(page, QStringLiteral("mainHomePicture"),
                                    QStringLiteral(":/img/House.png"), sideIcon);
    auto *help = PageKit::button(page, QStringLiteral("mainHelpButton"), QString(),
                                 QStringLiteral(":/img/question.png"), sideIcon);
    connect(help, &QPushButton::clicked, this, &ShopWindow::mainPageHelp);
    auto *about = PageKit::button(page, QStringLiteral("mainAboutButton"), QString(),
                                  QStringLiteral(":/img/info.png"), sideIcon);

    // The big buttons share the page's height.
    QSizePolicy tall = shopping->sizePolicy();
    tall.setVerticalPolicy(QSizePolicy::Preferred);
    for (QPushButton *b : { shopping, reminder, shops, options })
        b->setSizePolicy(tall);

    connect(shopping, &QPushButton::clicked, this, &ShopWindow::buyClicked);
    connect(shops, &QPushButton::clicked, this, &ShopWindow::shopsClicked);
    connect(reminder, &QPushButton::clicked, this, &ShopWindow::trackingClicked);
    connect(options, &QPushButton::clicked, this, &ShopWindow::optionsClicked);
    connect(exit, &QPushButton::clicked, this, &ShopWindow::exitClicked);
    connect(about, &QPushButton::clicked, this, &ShopWindow::mainPageAbout);

    auto *bigColumn = new QVBoxLayout;
    bigColumn->setSpacing(0);
    bigColumn->addWidget(shopping);
    bigColumn->addWidget(reminder);
    bigColumn->addWidget(shops);

    auto *sideColumn = new QVBoxLayout;
    sideColumn->addWidget(home);
    sideColumn->addStretch();
    sideColumn->addWidget(options);
    sideColumn->addStretch();
    sideColumn->addWidget(help);
    sideColumn->addWidget(about);
    sideColumn->addWidget(exit);

    mainPageLayout = new QHBoxLayout;
    mainPageLayout->setObjectName(QStringLiteral("mainPageLayout"));
    mainPageLayout->addLayout(sideColumn);
    mainPageLayout->addWidget(mainPageSeparator);
    mainPageLayout->addLayout(bigColumn, 1);

    // Tracking runs in the background; this line says so whatever page the user came from.
    mainTrackingLabel = new QLabel(page);
    mainTrackingLabel->setObjectName(QStringLiteral("mainTrackingLabel"));
    mainTrackingLabel->setTextFormat(Qt::PlainText);
    mainTrackingLabel->setWordWrap(true);
    mainTrackingLabel->setAlignment(Qt::AlignCenter);

    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(mainPageLayout);
    pageLayout->addWidget(mainTrackingLabel);
    showTrackingStatus();
}

void ShopWindow::backClicked()
{
    shoppingAfterSelect = false;
    showPage(MainPage);
}

void ShopWindow::exitClicked()
{
    // Exit always ends the program, whatever the background option says.
    endingProgram = true;
    QCoreApplication::quit();
}
