/*
 * Runs the page on which one list, or the lists of one store together, are ticked off while
 * shopping. startShopping() fixes whose rows are shown, fillDoShopping() reads them from the
 * database with unbought rows above bought ones, and toggleShoppingMark() stores a tick before the
 * row moves. checkedCount has to match the number of ticked rows, because the place a row moves to
 * is worked out from it. tappedPurchaseId makes the first tap select and the second one toggle,
 * and it carries the chosen row across a refill.
 */
#include "shopwindow.h"

#include "itemunits.h"
#include "listlogic.h"
#include "pagekit.h"
#include "qslistdelegate.h"
#include "qssettings.h"
#include "tickstore.h"
#include "walklog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

void ShopWindow::buildDoShoppingPage()
{
    QWidget *page = addPage();

    doShoppingTitleLabel = new QLabel(page);
    doShoppingTitleLabel->setObjectName(QStringLiteral("doShoppingTitleLabel"));
    doShoppingTitleLabel->setWordWrap(true);
    // List names are typed by the user, so a name that looks like markup is shown as it was
    // written.
    doShoppingTitleLabel->setTextFormat(Qt::PlainText);
    QLabel *picture = PageKit::picture(page, QStringLiteral("doShoppingPicture"),
                                       QStringLiteral(":/img/check-list.svg"), QSize(48, 48));
    auto *back = PageKit::button(page, QStringLiteral("doShoppingBackButton"), QString(),
                                 QStringLiteral(":/img/back.svg"), PageKit::headerIconSize);
    auto *help = PageKit::button(page, QStringLiteral("doShoppingHelpButton"), QString(),
                                 QStringLiteral(":/img/question.png"), PageKit::headerIconSize);
    connect(help, &QPushButton::clicked, this, &ShopWindow::doShoppingHelp);
    doShoppingList = PageKit::listWidget(page, QStringLiteral("doShoppingList"));
    auto *ok = PageKit::button(page, QStringLiteral("doShoppingOkButton"), tr("OK"),
                               QStringLiteral(":/img/commit.png"));
    auto *uncheck = PageKit::button(page, QStringLiteral("doShoppingUncheckButton"), QString(),
                                    QStringLiteral(":/img/check_sign_empt.svg"));
    auto *check = PageKit::button(page, QStringLiteral("doShoppingCheckButton"), QString(),
                                  QStringLiteral(":/img/check_sign_fill.svg"));
    PageKit::setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred),
                           { uncheck, check });

    // Back and OK do the same: each tick is stored when it is made, so there is nothing left to
    // save or to cancel.
    connect(back, &QPushButton::clicked, this, &ShopWindow::doShoppingOkClicked);
    connect(doShoppingList, &QListWidget::itemClicked, this, &ShopWindow::doShoppingItemClicked);
    connect(ok, &QPushButton::clicked, this, &ShopWindow::doShoppingOkClicked);
    connect(uncheck, &QPushButton::clicked, this, &ShopWindow::clearMarks);
    connect(check, &QPushButton::clicked, this, &ShopWindow::setAllMarks);

    auto *head = new QHBoxLayout;
    head->addWidget(picture);
    head->addStretch();
    head->addWidget(doShoppingTitleLabel);
    head->addStretch();
    head->addWidget(help);
    head->addWidget(back);

    auto *marks = new QHBoxLayout;
    marks->setSpacing(0);
    marks->addWidget(uncheck);
    marks->addWidget(check);

    doShoppingLayout = new QHBoxLayout;
    doShoppingLayout->setObjectName(QStringLiteral("doShoppingLayout"));
    doShoppingLayout->addWidget(doShoppingList);
    doShoppingLayout->addLayout(marks);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(head);
    layout->addWidget(PageKit::separator(page));
    layout->addLayout(doShoppingLayout, 1);
    layout->addWidget(PageKit::separator(page));
    layout->addWidget(ok);
}

void ShopWindow::startShopping()
{
    // 0 means that no list is selected. The wish to shop is kept in shoppingAfterSelect while the
    // user chooses one, and the choice to shop by store is dropped.
    if (currentShopListId == 0) {
        shoppingAfterSelect = true;
        showShoppingLists();
        showMessage(tr("No Shop List selected"), tr("Please select Shop List or create a New One"),
                    QStringLiteral(":/img/warning_r.svg"), ShoppingListsPage);
        shoppingByStore = false;
        return;
    }
    // 0 stands for no tapped row, so the first tap on the page only selects.
    tappedPurchaseId = 0;
    // Both pages have to exist before the title is copied from one label to the other.
    ensurePage(ShoppingPage);
    ensurePage(DoShoppingPage);
    doShoppingTitleLabel->setText(listNameLabel->text());
    // Copied into members of their own, because shoppingByStore is reset below while a later
    // refill must still show the same rows.
    doShoppingByStore = shoppingByStore;
    doShoppingOwner = shoppingByStore ? currentStoreId : currentShopListId;
    // With the option off nothing is learned and the rows come as the queries give them.
    walkStoreId = 0;
    if (QsSettings::instance().walkOrder())
        walkStoreId = shoppingByStore ? currentStoreId : WalkLog::storeOfList(currentShopListId);
    walkVisit = 0;
    fillDoShopping();
    showPage(DoShoppingPage);
    shoppingAfterSelect = false;
    shoppingByStore = false;
}

// Throws the rows away and reads them again, so it serves the first showing as well as a refresh
// while the page is open.
void ShopWindow::fillDoShopping()
{
    ensurePage(DoShoppingPage);
    doShoppingList->clear();
    checkedCount = 0;
    const QString byList = QStringLiteral("select id, name, amount from purchase where "
                                          "checkstate = %1 and shoplistid = %2");
    const QString byStore = QStringLiteral("select id, name, amount from purchase where "
                                           "checkstate = %1 and shoplistid in (select id from "
                                           "shoplist where magazinid = %2)");
    const QString statement = doShoppingByStore ? byStore : byList;
    const int owner = doShoppingOwner;
    // Unbought items on top, bought ones below. The view lays itself out once after the rows
    // are in, by itself; holding its updates would only repaint the whole list a second time.
    // Only the units of the rows shown: the whole table grows with every list ever kept.
    const QHash<int, QString> units
        = doShoppingByStore ? ItemUnits::ofStore(owner) : ItemUnits::ofList(owner);
    for (int checkState : { 0, 1 }) {
        QSqlQuery items;
        // The first arg() fills in the check state, the second the owner: for list 7 the first
        // round asks for checkstate = 0 and shoplistid = 7, the second for checkstate = 1.
        items.exec(statement.arg(checkState).arg(owner));
        // Gathered outside the widget first, so that the rows can still be reordered before they
        // are added.
        QList<QListWidgetItem *> rows;
        while (items.next()) {
            const int id = items.value(0).toInt();
            auto *row = new QListWidgetItem(items.value(1).toString());
            row->setData(Qt::UserRole, id);
            row->setData(Qt::UserRole + 1, items.value(2).toInt());
            row->setData(Qt::UserRole + 2, 1);
            // The database keeps 0 or 1, while the check role takes Qt's 0 or 2.
            row->setData(Qt::CheckStateRole, checkState == 0 ? 0 : 2);
            if (const QString unit = units.value(id); !unit.isEmpty())
                row->setData(QsListDelegate::unitRole, unit);
            rows << row;
        }
        // Only unbought rows are put in walking order; bought ones stay as the query gave them.
        // walkStoreId is 0 while the option is off.
        if (checkState == 0 && walkStoreId > 0)
            rows = walkOrdered(rows);
        for (QListWidgetItem *row : rows)
            doShoppingList->addItem(row);
        if (checkState == 1)
            checkedCount += int(rows.size());
    }
    // The row the user last tapped stays current when it is still there.
    for (int i = 0; i < doShoppingList->count(); ++i) {
        if (doShoppingList->item(i)->data(Qt::UserRole).toInt() == tappedPurchaseId) {
            doShoppingList->setCurrentRow(i);
            return;
        }
    }
    // The tapped row is gone, so the next tap has to select again before anything is toggled.
    tappedPurchaseId = 0;
}

// Takes the row out, stores the tick and puts the row back at its new place. Once takeItem() has
// returned it, the row belongs to this method, so each way out has to insert or delete it.
void ShopWindow::toggleShoppingMark(int row)
{
    QListWidgetItem *item = doShoppingList->takeItem(row);
    // takeItem() returns null for a row number outside the list, such as -1.
    if (!item)
        return;
    const int purchaseId = item->data(Qt::UserRole).toInt();
    const bool wasChecked = item->data(Qt::CheckStateRole).toInt() == 2;
    const int checkedBefore = checkedCount;
    // The row is out of the widget already, hence the + 1: on a page of five rows count() now says
    // 4, and 5 is passed.
    const ListLogic::Toggle t
        = ListLogic::toggleMark(row, doShoppingList->count() + 1, checkedCount, wasChecked);
    // Every tick is written at once, with its list's state, so nothing bought is forgotten and
    // tracking never reminds of a list that is done, whatever ends the program.
    const TickStore::Result tick = TickStore::storeTick(purchaseId, t.storedValue == 1);
    if (tick.gone) {
        // Deleted on another device since the page was filled: the row leaves the page.
        const QString name = item->text();
        // The name had to be read before this, since the message below still needs it.
        delete item;
        // If 3 rows were ticked and a ticked one disappears, 2 remain; when an unticked one
        // disappears it stays at 3.
        checkedCount = checkedBefore - (wasChecked ? 1 : 0);
        tappedPurchaseId = 0;
        showMessage(tr("Not on the list any more"),
                    tr("\"%1\" was removed from the list on another device.").arg(name),
                    QStringLiteral(":/img/info.png"), DoShoppingPage);
        return;
    }
    if (!tick.stored) {
        // The page must not show a tick the database does not hold.
        doShoppingList->insertItem(row, item);
        doShoppingList->setCurrentRow(row);
        checkedCount = checkedBefore;
        // The row counts as tapped, so a single further tap tries the same tick again.
        tappedPurchaseId = purchaseId;
        showSaveFailedMessage(DoShoppingPage);
        return;
    }
    checkedCount = t.checkedCount;
    item->setData(Qt::CheckStateRole, wasChecked ? 0 : 2);
    // Reached only when the tick was stored, so a refused one is not remembered. The name is
    // passed with the new state, not the old one.
    if (walkStoreId > 0)
        rememberTick(item->text(), !wasChecked);
    doShoppingList->insertItem(t.newIndex, item);
    // The row to make current is given apart from the place of the moved row, so the two may
    // differ. tappedPurchaseId follows the current row, and one tap on it is then enough to toggle
    // it.
    doShoppingList->setCurrentRow(t.currentRow);
    if (const QListWidgetItem *current = doShoppingList->currentItem())
        tappedPurchaseId = current->data(Qt::UserRole).toInt();
}

// The first tap on a row records its id, the next tap on the same row toggles it: after taps on
// 12, 15 and 15 only 15 has changed.
void ShopWindow::doShoppingItemClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    const int id = item->data(Qt::UserRole).toInt();
    if (id != tappedPurchaseId) {
        tappedPurchaseId = id;
        return;
    }
    doShoppingItemActivated(item);
}

void ShopWindow::doShoppingItemActivated(QListWidgetItem *item)
{
    if (!item)
        return;
    tappedPurchaseId = item->data(Qt::UserRole).toInt();
    toggleShoppingMark(doShoppingList->row(item));
}

// Ticks one row, the current one, and leaves it alone when it is ticked already. Without a current
// row, as on an empty list, nothing happens.
void ShopWindow::setAllMarks()
{
    const QListWidgetItem *current = doShoppingList->currentItem();
    if (current && current->data(Qt::CheckStateRole).toInt() != 2)
        toggleShoppingMark(doShoppingList->currentRow());
}

// The counterpart of setAllMarks(): takes the tick off the current row if it has one.
void ShopWindow::clearMarks()
{
    const QListWidgetItem *current = doShoppingList->currentItem();
    if (current && current->data(Qt::CheckStateRole).toInt() == 2)
        toggleShoppingMark(doShoppingList->currentRow());
}

// The ticks may have changed the list's state, so the label on the shopping page is renewed before
// that page is shown.
void ShopWindow::doShoppingOkClicked()
{
    ensurePage(ShoppingPage);
    listStateLabel->setText(listStateName(recalcListState()));
    showPage(ShoppingPage);
}
