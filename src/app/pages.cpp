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

namespace {

// By page number. A page answers to its name before it is built, so nothing that looks a page
// up by name needs to know whether it was shown yet.
constexpr const char *pageNames[ShopWindow::PageCount] = {
    "mainPage",      "shoppingPage",      "trackingPage",      "storesPage",
    "itemsPage",     "listEditPage",      "shoppingListsPage", "itemEditPage",
    "storeListPage", "storeEditPage",     "categoryListPage",  "categoryEditPage",
    "messagePage",   "doShoppingPage",    "optionsPage",       "waitPage",
    "confirmPage",   "trackedStoresPage", "reminderPage",      "coordinatesPage",
};

} // namespace

bool &ShopWindow::buildEveryPageAtStart()
{
    static bool every = false;
    return every;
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

    // Every page number has its place from the start; a page's controls come the first time
    // it is wanted, so the window shows after building the main page alone.
    builtPages.fill(false);
    for (int index = 0; index < PageCount; ++index) {
        auto *page = new QWidget(pageStack);
        page->setObjectName(QString::fromLatin1(pageNames[index]));
        pageStack->addWidget(page);
    }
    Q_ASSERT(pageStack->count() == PageCount);
    ensurePage(MainPage);
    if (buildEveryPageAtStart()) {
        for (int index = 0; index < PageCount; ++index)
            ensurePage(index);
    }

    setCentralWidget(pageStack);
    // A stack that replaces a visible one would otherwise show only at the next event loop turn.
    pageStack->show();
    showPage(MainPage);
}

void ShopWindow::ensurePage(int index)
{
    if (!pageStack || index < 0 || index >= PageCount || builtPages[index])
        return;
    // Marked first: a builder that asks for its own page again must not build it twice.
    builtPages[index] = true;
    // A builder may want another page built (a prompt, say) before it is done with its own.
    const int outer = pageInBuild;
    pageInBuild = index;
    buildPage(index);
    pageInBuild = outer;

    QWidget *page = pageStack->widget(index);
    PageKit::fingerSizedIndicators(page);
    wireKeyboard(index);
    nameControls(page);
    // Built after a turn of the window: the page takes the shape the others have.
    if (pagesPortrait)
        turnPages(*pagesPortrait);
}

void ShopWindow::buildPage(int index)
{
    switch (Page(index)) {
    case MainPage:
        return buildMainPage();
    case ShoppingPage:
        return buildShoppingPage();
    case TrackingPage:
        return buildTrackingPage();
    case StoresPage:
        return buildStoresPage();
    case ItemsPage:
        return buildItemsPage();
    case ListEditPage:
        return buildListEditPage();
    case ShoppingListsPage:
        return buildShoppingListsPage();
    case ItemEditPage:
        return buildItemEditPage();
    case StoreListPage:
        return buildStoreListPage();
    case StoreEditPage:
        return buildStoreEditPage();
    case CategoryListPage:
        return buildCategoryListPage();
    case CategoryEditPage:
        return buildCategoryEditPage();
    case MessagePage:
        return buildMessagePage();
    case DoShoppingPage:
        return buildDoShoppingPage();
    case OptionsPage:
        return buildOptionsPage();
    case WaitPage:
        return buildWaitPage();
    case ConfirmPage:
        return buildConfirmPage();
    case TrackedStoresPage:
        return setupTrackedListPage();
    case ReminderPage:
        return buildReminderPage();
    case CoordinatesPage:
        return buildCoordinatesPage();
    case PageCount:
        break;
    }
}

bool ShopWindow::isPageBuilt(int index) const
{
    return pageStack && index >= 0 && index < PageCount && builtPages[index];
}

QWidget *ShopWindow::addPage()
{
    Q_ASSERT(pageInBuild >= 0);
    return pageStack->widget(pageInBuild);
}

void ShopWindow::showPage(int index)
{
    ensurePage(index);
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
