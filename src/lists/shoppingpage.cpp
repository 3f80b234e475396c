/*
 * Builds the page of the current shopping list and the page where another one is chosen, and
 * handles the moves between them. The pages share currentShopListId: choosing a row sets it, and
 * buyClicked then refreshes and shows the shopping page from it. Names and states are read from
 * the database again on each refresh, and the rows of lists each time that page is opened. The
 * refreshing and filling methods call ensurePage before they touch a page's widgets.
 */
#include "shopwindow.h"

#include "commandrow.h"
#include "pagekit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// One caption/value line of the shopping page: [caption | value].
QHBoxLayout *infoRow(QWidget *page, QLabel *caption, QLabel *value)
{
    // The row has no parent yet; the layout it is added to takes it over. The stretch of 1 gives
    // spare width to the value, not the caption.
    auto *row = new QHBoxLayout;
    row->addWidget(caption);
    row->addWidget(PageKit::separator(page, QFrame::VLine));
    row->addWidget(value, 1);
    return row;
}

} // namespace

// Widgets kept in members are the ones changed after building, such as the labels and the two list
// buttons that refreshShoppingPage updates. The other buttons need no more than their connections,
// so they stay local and belong to the page.
void ShopWindow::buildShoppingPage()
{
    QWidget *page = addPage();

    auto *start = PageKit::button(page, QStringLiteral("shoppingStartButton"), tr("Start"),
                                  QStringLiteral(":/img/check-list.svg"));
    listEditButton = PageKit::button(page, QStringLiteral("listEditButton"), tr("Edit"),
                                     QStringLiteral(":/img/edit.svg"), QSize(52, 52));
    listGoodsButton = PageKit::button(page, QStringLiteral("listGoodsButton"), tr("Goods"),
                                      QStringLiteral(":/img/shopping-cart.svg"));
    auto *lists = PageKit::button(page, QStringLiteral("shoppingListsButton"), tr("Lists"),
                                  QStringLiteral(":/img/listList.png"));
    auto *back = PageKit::button(page, QStringLiteral("shoppingBackButton"), QString(),
                                 QStringLiteral(":/img/back.svg"));
    auto *help = PageKit::button(page, QStringLiteral("shoppingHelpButton"), QString(),
                                 QStringLiteral(":/img/question.png"));
    connect(help, &QPushButton::clicked, this, &ShopWindow::shopListPageHelp);
    connect(start, &QPushButton::clicked, this, &ShopWindow::startShopping);
    connect(listEditButton, &QPushButton::clicked, this, &ShopWindow::listPropertiesEditClicked);
    connect(listGoodsButton, &QPushButton::clicked, this, &ShopWindow::listEditClicked);
    connect(lists, &QPushButton::clicked, this, &ShopWindow::showShoppingLists);
    connect(back, &QPushButton::clicked, this, &ShopWindow::backClicked);

    auto *listCaption = new QLabel(tr("List"), page);
    auto *storeCaption = new QLabel(tr("Store"), page);
    auto *stateCaption = new QLabel(tr("State"), page);
    listNameLabel = new QLabel(textNotSelected, page);
    listNameLabel->setObjectName(QStringLiteral("listNameLabel"));
    listNameLabel->setAutoFillBackground(true);
    listStoreLabel = new QLabel(textNotSelected, page);
    listStoreLabel->setObjectName(QStringLiteral("listStoreLabel"));
    listStateLabel = new QLabel(textNotSelected, page);
    listStateLabel->setObjectName(QStringLiteral("listStateLabel"));
    // Names are the user's own text, never markup.
    for (QLabel *value : { listNameLabel.data(), listStoreLabel.data(), listStateLabel.data() }) {
        value->setAlignment(Qt::AlignCenter);
        value->setTextFormat(Qt::PlainText);
        value->setWordWrap(true);
    }
    QLabel *picture = PageKit::picture(page, QStringLiteral("shoppingPicture"),
                                       QStringLiteral(":/img/shopping-cart.svg"), QSize(60, 60));

    // Starting from the policy of one button changes just the vertical part. Preferred lets the
    // buttons grow with the height their rows get.
    QSizePolicy tall = start->sizePolicy();
    tall.setVerticalPolicy(QSizePolicy::Preferred);
    PageKit::setSizePolicy(tall, { start, listEditButton, listGoodsButton, lists });
    // The values may be narrower than their text (down to its longest word) and are then as
    // tall as their lines.
    PageKit::wrapsToWidth({ listNameLabel, listStoreLabel, listStateLabel });
    // The three value columns line up behind captions of one width.
    PageKit::alignCaptions(pageStack->font(), { listCaption, storeCaption, stateCaption });

    auto *sideColumn = new QVBoxLayout;
    sideColumn->addWidget(picture);
    sideColumn->addStretch();
    sideColumn->addWidget(help);
    sideColumn->addStretch();
    sideColumn->addWidget(back);

    auto *editRow = new CommandRow;
    editRow->setSpacing(0);
    editRow->addWidget(listEditButton);
    editRow->addWidget(listGoodsButton);

    auto *infoColumn = new QVBoxLayout;
    infoColumn->addLayout(infoRow(page, listCaption, listNameLabel));
    infoColumn->addWidget(PageKit::separator(page));
    infoColumn->addLayout(infoRow(page, storeCaption, listStoreLabel));
    infoColumn->addWidget(PageKit::separator(page));
    infoColumn->addLayout(infoRow(page, stateCaption, listStateLabel));
    infoColumn->addWidget(PageKit::separator(page));
    infoColumn->addLayout(editRow);

    shoppingInfoLayout = new QHBoxLayout;
    shoppingInfoLayout->setObjectName(QStringLiteral("shoppingInfoLayout"));
    shoppingInfoLayout->addLayout(sideColumn);
    shoppingInfoLayout->addWidget(PageKit::separator(page, QFrame::VLine));
    // On a phone turned on its side the three values and the row below them may not fit.
    shoppingInfoLayout->addWidget(
        PageKit::scrollingContent(page, infoColumn, QStringLiteral("shoppingInfoArea")), 1);

    auto *bottomRow = new CommandRow;
    bottomRow->setSpacing(0);
    bottomRow->addWidget(start);
    bottomRow->addWidget(lists);

    auto *layout = new QVBoxLayout(page);
    // Height is shared five to one between the information and the bottom buttons, as far as their
    // minimum sizes allow: of 600 spare pixels about 500 go to the top. The separator has no
    // stretch and keeps its own height.
    layout->addLayout(shoppingInfoLayout, 5);
    layout->addWidget(PageKit::separator(page));
    layout->addLayout(bottomRow, 1);

    // A rebuilt page knows no list until the next refresh.
    listEditButton->setEnabled(false);
    listGoodsButton->setEnabled(false);
}

// The list starts empty here and is filled by showShoppingLists. The select button goes straight
// to selectShoppingLists, while a click on a row passes through shopListItemClicked, which asks
// for a second click first.
void ShopWindow::buildShoppingListsPage()
{
    QWidget *page = addPage();

    auto *select = PageKit::button(page, QStringLiteral("listsSelectButton"), tr("Select"),
                                   QStringLiteral(":/img/commit.png"));
    auto *back = PageKit::button(page, QStringLiteral("listsBackButton"), QString(),
                                 QStringLiteral(":/img/back.svg"), PageKit::headerIconSize);
    auto *help = PageKit::button(page, QStringLiteral("listsHelpButton"), QString(),
                                 QStringLiteral(":/img/question.png"), PageKit::headerIconSize);
    connect(help, &QPushButton::clicked, this, &ShopWindow::shopListsHelp);
    auto *create = PageKit::button(page, QStringLiteral("listsCreateButton"), QString(),
                                   QStringLiteral(":/img/plus.svg"));
    shopListsList = PageKit::listWidget(page, QStringLiteral("shopListsList"));
    connect(select, &QPushButton::clicked, this, &ShopWindow::selectShoppingLists);
    connect(back, &QPushButton::clicked, this, &ShopWindow::cancelShoppingLists);
    connect(create, &QPushButton::clicked, this, &ShopWindow::listCreateClicked);
    connect(shopListsList, &QListWidget::itemClicked, this, &ShopWindow::shopListItemClicked);
    // The create button stands beside the list, so a Preferred height lets it stretch along with
    // it.
    select->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    create->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    auto *header = new QHBoxLayout;
    header->addWidget(PageKit::picture(page, QStringLiteral("listsPicture"),
                                       QStringLiteral(":/img/listList.png"), QSize(48, 48)));
    header->addStretch();
    header->addWidget(help);
    header->addStretch();
    header->addWidget(back);

    shopListsLayout = new QHBoxLayout;
    shopListsLayout->setObjectName(QStringLiteral("shopListsLayout"));
    shopListsLayout->addWidget(shopListsList);
    shopListsLayout->addWidget(create);

    auto *selectRow = new QHBoxLayout;
    selectRow->addWidget(select);
    addJoinSharedButton(page, selectRow);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(header);
    layout->addWidget(PageKit::separator(page));
    layout->addLayout(shopListsLayout, 5);
    layout->addWidget(PageKit::separator(page));
    layout->addLayout(selectRow);
}

// Refreshing comes before showing, so the page never appears with the values of the list chosen
// before. selectShoppingLists also ends here after setting the new id.
void ShopWindow::buyClicked()
{
    refreshShoppingPage();
    showPage(ShoppingPage);
}

// There are three outcomes: an id of 0 shows the placeholders and disables both list buttons, a
// row that is found fills the labels and enables them, and a missing row changes nothing.
void ShopWindow::refreshShoppingPage()
{
    // The labels and buttons used below are created in buildShoppingPage, so the page has to exist
    // first.
    ensurePage(ShoppingPage);
    if (currentShopListId == 0) {
        listNameLabel->setText(textNotSelected);
        listStoreLabel->setText(textNotSelected);
        listStateLabel->setText(textNotSelected);
        listEditButton->setEnabled(false);
        listGoodsButton->setEnabled(false);
    } else {
        QSqlQuery list;
        // The id is an int, so it needs no quoting in the statement. A failed query gives no row
        // and ends like a missing list.
        list.exec(QStringLiteral("select * from shoplist where id = %1").arg(currentShopListId));
        // A list whose row is gone leaves the page as it was.
        if (list.next()) {
            listNameLabel->setText(list.value(QStringLiteral("name")).toString());
            QSqlQuery store;
            // A null magazinid reads as 0. Whatever the id, a store that is not found is shown as
            // unknown, so the label is not left with the previous list's store.
            store.exec(QStringLiteral("select name from magazin where id = %1")
                           .arg(list.value(QStringLiteral("magazinid")).toInt()));
            listStoreLabel->setText(store.next() ? store.value(0).toString() : tr("(unknown)"));
            listStateLabel->setText(listStateName(list.value(QStringLiteral("state")).toInt()));
            listEditButton->setEnabled(true);
            listGoodsButton->setEnabled(true);
        }
    }
}

void ShopWindow::showShoppingLists()
{
    ensurePage(ShoppingListsPage);
    // This deletes the old items, so no pointer to a row may be kept across a call.
    shopListsList->clear();
    // One statement with the store names joined in, instead of one lookup per list.
    QSqlQuery lists;
    // The rows are read once from first to last, so the driver need not cache them. It has to be
    // set before exec.
    lists.setForwardOnly(true);
    // The test for 0 belongs to the join, not to a where clause, which would drop lists without a
    // store. A list with magazinid 0 comes back with its id and name and two nulls.
    lists.exec(QStringLiteral("select s.id, s.name, m.id, m.name from shoplist s left join "
                              "magazin m on m.id = s.magazinid and s.magazinid <> 0 "
                              "order by s.name"));
    while (lists.next()) {
        auto *item = new QListWidgetItem(lists.value(1).toString());
        // UserRole carries the list's id, which the click and select handlers read back. UserRole
        // + 1 carries the store name and stays unset without a store.
        item->setData(Qt::UserRole, lists.value(0).toInt());
        // A list bound to a store that is gone shows no store name.
        if (!lists.isNull(2))
            item->setData(Qt::UserRole + 1, lists.value(3).toString());
        shopListsList->addItem(item);
    }
    showPage(ShoppingListsPage);
    // editedListId remembers the row clicked last. Clearing it means the first click after opening
    // the page marks a row again, even the one chosen last time.
    editedListId = 0;
    listEditReturnPage = ShoppingListsPage;
}

// currentShopListId is left alone, so the shopping page still stands for the same list and needs
// no refresh.
void ShopWindow::cancelShoppingLists()
{
    showPage(ShoppingPage);
}

void ShopWindow::selectShoppingLists()
{
    // The current row counts, not the one last clicked, so a row reached by keyboard can be
    // selected too.
    QListWidgetItem *item = shopListsList->currentItem();
    if (!item) {
        showNotSelectedWarning();
        return;
    }
    // The id must be set before buyClicked, as refreshShoppingPage looks the list up by it.
    currentShopListId = item->data(Qt::UserRole).toInt();
    buyClicked();
    // With the flag set, choosing a list leads straight on into shopping, once its page has been
    // refreshed and shown.
    if (shoppingAfterSelect)
        startShopping();
}

void ShopWindow::shopListItemActivated(QListWidgetItem *item)
{
    // selectShoppingLists takes the list's current row, so the item passed in is not needed.
    Q_UNUSED(item);
    selectShoppingLists();
}

// A row is selected by clicking it twice in succession, however long the pause between. After
// opening, a click on list 7 stores 7 and stops; another on 7 selects it. A click on 9 in between
// stores 9, so 7 needs two clicks again.
void ShopWindow::shopListItemClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    const int id = item->data(Qt::UserRole).toInt();
    if (id != editedListId) {
        editedListId = id;
        return;
    }
    selectShoppingLists();
}
