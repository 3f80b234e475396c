/*
 * Shows the current store with its category and distance, and lets the user pick another from a
 * list. The list serves several pages: viewShopsClicked records which page opened it, and
 * selectShopClicked uses that record to decide where the choice goes. currentStoreId carries the
 * selection between the two pages and into the edit form, with 0 standing for none. The distance
 * is worked out at once when a position is known; otherwise a position update is requested.
 */
#include "shopwindow.h"

#include "commandrow.h"
#include "geodistance.h"
#include "pagekit.h"
#include "positionservice.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSqlQuery>
#include <QStackedWidget>

namespace {

// caption | line | value, the shape the orientation layout turns.
QBoxLayout *infoBlock(QWidget *page, QLabel *caption, QLabel *value)
{
    auto *block = new QBoxLayout(QBoxLayout::LeftToRight);
    block->setSpacing(0);
    block->addWidget(caption);
    block->addWidget(PageKit::separator(page, QFrame::VLine));
    // Only the value stretches, so spare width goes to the text and the caption keeps its own
    // size.
    block->addWidget(value, 1);
    return block;
}

} // namespace

// Creates the widgets once, with placeholder texts. shopsClicked puts the real values in, so it
// must run each time the current store or its data changes.
void ShopWindow::buildStoresPage()
{
    QWidget *page = addPage();

    auto *help = PageKit::button(page, QStringLiteral("storesHelpButton"), QString(),
                                 QStringLiteral(":/img/question.png"));
    connect(help, &QPushButton::clicked, this, &ShopWindow::shopsHelp);
    auto *back = PageKit::button(page, QStringLiteral("storesBackButton"), QString(),
                                 QStringLiteral(":/img/back.svg"));
    connect(back, &QPushButton::clicked, this, &ShopWindow::backClicked);

    auto *storeCaption = new QLabel(tr("Store"), page);
    auto *categoryCaption = new QLabel(tr("Category"), page);
    auto *distanceCaption = new QLabel(tr("Distance"), page);
    shopNameLabel = new QLabel(tr("(empty)"), page);
    shopNameLabel->setObjectName(QStringLiteral("shopNameLabel"));
    shopCategoryLabel = new QLabel(tr("(not set)"), page);
    shopCategoryLabel->setObjectName(QStringLiteral("shopCategoryLabel"));
    shopDistanceLabel = new QLabel(tr("(GPS not active)"), page);
    shopDistanceLabel->setObjectName(QStringLiteral("shopDistanceLabel"));
    for (QLabel *value :
         { shopNameLabel.data(), shopCategoryLabel.data(), shopDistanceLabel.data() }) {
        value->setAlignment(Qt::AlignCenter);
        // Store and category names are free text. Plain format keeps a label from reading markup
        // in a name as formatting.
        value->setTextFormat(Qt::PlainText);
        value->setWordWrap(true);
    }
    PageKit::alignCaptions(pageStack->font(), { storeCaption, categoryCaption, distanceCaption });

    editShopButton = PageKit::button(page, QStringLiteral("editShopButton"), tr("Edit Store"),
                                     QStringLiteral(":/img/edit.svg"));
    auto *add = PageKit::button(page, QStringLiteral("storesNewButton"), tr("New"),
                                QStringLiteral(":/img/plus.svg"));
    auto *stores = PageKit::button(page, QStringLiteral("storesListButton"), tr("Stores"),
                                   QStringLiteral(":/img/storeList.svg"));
    connect(editShopButton, &QPushButton::clicked, this, &ShopWindow::editShopClicked);
    connect(add, &QPushButton::clicked, this, &ShopWindow::addShopClicked);
    connect(stores, &QPushButton::clicked, this, &ShopWindow::viewShopsClicked);
    PageKit::growVertically({ editShopButton, add, stores });
    PageKit::wrapsToWidth({ shopNameLabel, shopCategoryLabel, shopDistanceLabel });

    auto *header = new QBoxLayout(QBoxLayout::TopToBottom);
    header->addWidget(PageKit::picture(page, QStringLiteral("storesPicture"),
                                       QStringLiteral(":/img/market.png"), QSize(60, 60)));
    header->addStretch();
    header->addWidget(help);
    header->addStretch();
    header->addWidget(back);

    auto *info = new QBoxLayout(QBoxLayout::TopToBottom);
    info->addLayout(infoBlock(page, storeCaption, shopNameLabel));
    info->addWidget(PageKit::separator(page));
    info->addLayout(infoBlock(page, categoryCaption, shopCategoryLabel));
    info->addWidget(PageKit::separator(page));
    info->addLayout(infoBlock(page, distanceCaption, shopDistanceLabel));
    info->addWidget(PageKit::separator(page));
    info->addWidget(editShopButton);

    // This box is a member, unlike the header and info boxes, so its direction can still be
    // changed after the page is built.
    shopsPageBox = new QBoxLayout(QBoxLayout::LeftToRight);
    shopsPageBox->setObjectName(QStringLiteral("shopsPageBox"));
    shopsPageBox->addLayout(header);
    shopsPageBox->addWidget(PageKit::separator(page, QFrame::VLine));
    // On a phone turned on its side a long name and category may not fit.
    shopsPageBox->addWidget(PageKit::scrollingContent(page, info, QStringLiteral("storesInfoArea")),
                            1);

    auto *bottom = new CommandRow;
    bottom->setSpacing(0);
    bottom->addWidget(add);
    bottom->addWidget(stores);

    auto *layout = new QVBoxLayout(page);
    // Spare height is shared 5 to 1 between the content and the command row: of 600 free pixels,
    // about 500 go to the content and 100 to the buttons.
    layout->addLayout(shopsPageBox, 5);
    layout->addWidget(PageKit::separator(page));
    layout->addLayout(bottom, 1);
}

// Builds the list empty; viewShopsClicked fills it on each opening. The add button leads to
// addShopClicked, which records this page as the one to return to, and a saved store then comes
// back as a new row.
void ShopWindow::buildStoreListPage()
{
    QWidget *page = addPage();

    auto *help = PageKit::button(page, QStringLiteral("storeListHelpButton"), QString(),
                                 QStringLiteral(":/img/question.png"), PageKit::headerIconSize);
    connect(help, &QPushButton::clicked, this, &ShopWindow::magazinListHelp);
    auto *back = PageKit::button(page, QStringLiteral("storeListBackButton"), QString(),
                                 QStringLiteral(":/img/back.svg"), PageKit::headerIconSize);
    shopList = PageKit::listWidget(page, QStringLiteral("shopList"));
    auto *add = PageKit::button(page, QStringLiteral("storeListAddButton"), QString(),
                                QStringLiteral(":/img/plus.svg"));
    add->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *select = PageKit::button(page, QStringLiteral("storeListSelectButton"), tr("Select"),
                                   QStringLiteral(":/img/commit.png"));
    connect(back, &QPushButton::clicked, this, &ShopWindow::cancelViewShopsClicked);
    connect(add, &QPushButton::clicked, this, &ShopWindow::addShopClicked);
    connect(select, &QPushButton::clicked, this, &ShopWindow::selectShopClicked);
    // Clicks on rows go through shopItemClicked, which needs a second click on the same store
    // before it selects. The Select button takes the highlighted row at once.
    connect(shopList, &QListWidget::itemClicked, this, &ShopWindow::shopItemClicked);

    auto *header = new QHBoxLayout;
    header->addWidget(PageKit::picture(page, QStringLiteral("storeListPicture"),
                                       QStringLiteral(":/img/market.png"), QSize(48, 48)));
    header->addStretch();
    header->addWidget(help);
    header->addStretch();
    header->addWidget(back);

    shopListBox = new QBoxLayout(QBoxLayout::LeftToRight);
    shopListBox->setObjectName(QStringLiteral("shopListBox"));
    shopListBox->addWidget(shopList);
    shopListBox->addWidget(add);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(header);
    layout->addWidget(PageKit::separator(page));
    layout->addLayout(shopListBox);
    layout->addWidget(PageKit::separator(page));
    layout->addWidget(select);
}

// Returns an empty string when the id matches nothing or the query fails. Callers treat empty as
// no category, so they can pass the 0 that a NULL categoryid turns into.
QString ShopWindow::categoryNameById(int id) const
{
    QSqlQuery query;
    query.exec(QStringLiteral("select name from category where id = %1").arg(id));
    return query.next() ? query.value(0).toString() : QString();
}

// Fixed notation with two decimals, so 1234.5 reads as 1234.50 meters and long distances do not
// switch to an exponent.
QString ShopWindow::distanceText(qreal meters) const
{
    return tr("%1 meters").arg(meters, 0, 'f', 2);
}

// Refreshes the stores page from the database for currentStoreId and shows it. Other methods use
// it as their last step after changing the selection or saving, so they set currentStoreId before
// the call.
void ShopWindow::shopsClicked()
{
    ensurePage(StoresPage);
    // A request still open belongs to the store shown before. It is dropped here and raised again
    // further down only if this store needs a position.
    distanceRequestPending = false;
    // Edit is disabled here because editShopClicked copies currentStoreId as its target, and 0
    // names no row.
    if (currentStoreId == 0) {
        shopNameLabel->setText(textNotSelected);
        shopCategoryLabel->setText(textNotSelected);
        shopDistanceLabel->setText(textNotSelected);
        editShopButton->setEnabled(false);
        showPage(StoresPage);
        return;
    }
    QSqlQuery store;
    store.exec(QStringLiteral("select * from magazin where id = %1").arg(currentStoreId));
    if (!store.next()) {
        showPage(StoresPage);
        return;
    }
    shopNameLabel->setText(store.value(QStringLiteral("name")).toString());
    const QString category = categoryNameById(store.value(QStringLiteral("categoryid")).toInt());
    shopCategoryLabel->setText(category.isEmpty() ? textNotSelected : category);
    // The code below loads the stored position into editLatitude and editLongitude, the same
    // members the edit form saves from. With the flag down, these values are not taken for a new
    // entry.
    coordsSet = false;

    if (!gpsAvailable) {
        shopDistanceLabel->setText(tr("(GPS is not Available)"));
    } else {
        QSqlQuery coords;
        coords.exec(QStringLiteral("select * from gpscoord where id = %1").arg(currentStoreId));
        if (!coords.next()) {
            shopDistanceLabel->setText(tr("(no Coordinates set)"));
        } else {
            editLatitude = coords.value(QStringLiteral("latitude")).toDouble();
            editLongitude = coords.value(QStringLiteral("longitude")).toDouble();
            // A known position is used first, even if GPS is switched off by now. Only without one
            // does the switch matter: off gives the disabled text, on starts a request.
            if (hasGpsPosition) {
                shopDistanceLabel->setText(distanceText(GeoDistance::metres(
                    currentLatitude, currentLongitude, editLatitude, editLongitude)));
            } else if (!gpsEnabled) {
                shopDistanceLabel->setText(tr("(GPS disabled)"));
            } else {
                shopDistanceLabel->setText(tr("(calculating)"));
                // Raised before the request goes out, so the flag is already set should a position
                // arrive during the call.
                distanceRequestPending = true;
                if (PositionService *service = ensureGps())
                    service->requestUpdate();
            }
        }
    }
    editShopButton->setEnabled(true);
    showPage(StoresPage);
}

// Opens the list from any page and fills it afresh, so stores added, renamed or deleted since the
// last time show correctly.
void ShopWindow::viewShopsClicked()
{
    // Must be read before showPage, or it would name the list itself, and both Back and Select
    // would lose the page to return to.
    storeListReturnPage = currentPage();
    showPage(StoreListPage);
    shopList->clear();
    int selectRow = -1;
    // One statement with the category names joined in, instead of one lookup per store.
    QSqlQuery stores;
    stores.setForwardOnly(true);
    // The left join keeps stores that have no category; their category name comes back as NULL.
    // coalesce treats a missing categoryid as 0, the same value toInt gives for it on the other
    // pages.
    stores.exec(QStringLiteral("select m.id, m.name, c.name from magazin m left join category c "
                               "on c.id = coalesce(m.categoryid, 0) order by m.name"));
    while (stores.next()) {
        auto *item = new QListWidgetItem(stores.value(1).toString());
        const int id = stores.value(0).toInt();
        // The item is not in the list yet, so the current count is the row it will get: with rows
        // 0 to 2 present, count is 3 and the item becomes row 3.
        if (id == currentStoreId)
            selectRow = shopList->count();
        item->setData(Qt::UserRole, id);
        const QString category = stores.value(2).toString();
        if (!category.isEmpty())
            item->setData(Qt::UserRole + 1, category);
        shopList->addItem(item);
    }
    // The row is set after filling, and stays unset if the current store is not in the list.
    // Setting it from code emits no itemClicked, so it does not count as a first click in
    // shopItemClicked.
    if (selectRow >= 0)
        shopList->setCurrentRow(selectRow);
}

void ShopWindow::cancelViewShopsClicked()
{
    showPage(storeListReturnPage);
}

// Makes the highlighted store current and hands it to the page that opened the list. Without a
// highlighted row it only warns and leaves currentStoreId alone.
void ShopWindow::selectShopClicked()
{
    const QListWidgetItem *item = shopList->currentItem();
    if (!item) {
        showNotSelectedWarning();
        return;
    }
    currentStoreId = item->data(Qt::UserRole).toInt();
    // The stores page reloads from the database by id, while the other two only need the name on
    // their button, taken from the row. For any other return page the list stays open, though
    // currentStoreId has already changed.
    switch (storeListReturnPage) {
    case StoresPage:
        shopsClicked();
        break;
    case ListEditPage:
        PageKit::setNameText(listStoreButton, item->text());
        showPage(ListEditPage);
        break;
    case TrackingPage:
        // The button pointer can be null, in which case the store is still selected and only the
        // caption is left out.
        if (trackStoreButton)
            PageKit::setNameText(trackStoreButton, item->text());
        showPage(TrackingPage);
        break;
    default:
        break;
    }
}

// The item passed in is ignored, because selectShopClicked works from the current row of the list.
void ShopWindow::shopItemActivated(QListWidgetItem *item)
{
    Q_UNUSED(item);
    selectShopClicked();
}

// Selects a store on the second click in a row on it. The first click only stores its id in
// editedStoreId: starting from another value, clicks on stores 4, 7 and 7 remember 4, then
// remember 7, then select 7.
void ShopWindow::shopItemClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    const int id = item->data(Qt::UserRole).toInt();
    // editedStoreId is also the target of the edit form. editShopClicked overwrites it with
    // currentStoreId before loading, so an id left by a click here does not decide which store is
    // edited.
    if (id != editedStoreId) {
        editedStoreId = id;
        return;
    }
    selectShopClicked();
}

// Must be called while the tracking page is showing, since viewShopsClicked takes the current page
// as the place to return to and selectShopClicked branches on it.
void ShopWindow::selectStoreForTracking()
{
    viewShopsClicked();
}

// Differs from selectStoreForTracking only in the page it is called from. With the list edit page
// showing, the chosen name ends up on listStoreButton.
void ShopWindow::shopListSelectMagazin()
{
    viewShopsClicked();
}
