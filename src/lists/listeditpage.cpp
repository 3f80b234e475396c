/*
 * Builds the page for a shopping list's name, store, state and sharing, and runs it in two ways:
 * for a new list and for an existing one. Both openers fill the same widgets, remember the page to
 * return to and connect Save to their own slot before the page is shown. Saving checks the name,
 * writes the row and only then moves currentShopListId and the other pages on. Delete and Reset
 * run their two statements in one transaction; Reset leaves the page open.
 */
#include "shopwindow.h"

#include "commandrow.h"
#include "database.h"
#include "elidingbutton.h"
#include "listlogic.h"
#include "pagekit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// Shared by the counter beside the field and the checks in createShopList and updateShopList, so
// the limit shown is the limit saving applies.
constexpr int listCaptionMaxLength = 25;
}

void ShopWindow::buildListEditPage()
{
    QWidget *page = addPage();

    listEditIconLabel = new QLabel(page);
    listEditIconLabel->setObjectName(QStringLiteral("listEditIconLabel"));
    listEditIconLabel->setAlignment(Qt::AlignCenter);
    auto *help = PageKit::button(page, QStringLiteral("listEditHelpButton"), QString(),
                                 QStringLiteral(":/img/question.png"));
    connect(help, &QPushButton::clicked, this, &ShopWindow::shopListEditHelp);
    auto *back = PageKit::button(page, QStringLiteral("listEditBackButton"), QString(),
                                 QStringLiteral(":/img/back.svg"));
    // Save gets no connection here: listCreateClicked and listPropertiesEditClicked each connect
    // it to their own slot.
    listSaveButton = PageKit::button(page, QStringLiteral("listSaveButton"), tr("Save"),
                                     QStringLiteral(":/img/commit.png"));
    listDeleteButton = PageKit::button(page, QStringLiteral("listDeleteButton"), tr("Delete"),
                                       QStringLiteral(":/img/trash.svg"));
    auto *captionLabel = new QLabel(tr("ShopList"), page);
    listCaptionEdit = new QLineEdit(page);
    listCaptionEdit->setObjectName(QStringLiteral("listCaptionEdit"));
    captionLabel->setBuddy(listCaptionEdit);
    auto *storeLabel = new QLabel(tr("Store"), page);
    listStoreButton = new ElidingButton(textNotSelected, page);
    listStoreButton->setObjectName(QStringLiteral("listStoreButton"));
    storeLabel->setBuddy(listStoreButton);
    auto *stateLabel = new QLabel(tr("State"), page);
    listEditStateLabel = new QLabel(QStringLiteral("unknown"), page);
    listEditStateLabel->setObjectName(QStringLiteral("listEditStateLabel"));
    listResetButton = new ElidingButton(tr("Reset"), page);
    listResetButton->setObjectName(QStringLiteral("listResetButton"));
    listResetButton->setEnabled(false);

    connect(back, &QPushButton::clicked, this, &ShopWindow::cancelListCreateClicked);
    connect(listDeleteButton, &QPushButton::clicked, this, &ShopWindow::deleteShopList);
    connect(listResetButton, &QPushButton::clicked, this, &ShopWindow::shopListResetState);
    connect(listStoreButton, &QPushButton::clicked, this, &ShopWindow::shopListSelectMagazin);

    // Expanding lets the field and the store button take the row's spare width, and
    // maxControlWidth stops them on wide windows.
    const QSizePolicy wide(QSizePolicy::Expanding, QSizePolicy::Preferred);
    listCaptionEdit->setSizePolicy(wide);
    listCaptionEdit->setAlignment(Qt::AlignCenter);
    listCaptionEdit->setMaximumWidth(maxControlWidth);
    listStoreButton->setSizePolicy(wide);
    listStoreButton->setMaximumWidth(maxControlWidth);
    listEditStateLabel->setAlignment(Qt::AlignCenter);
    listEditStateLabel->setWordWrap(true);
    PageKit::wrapsToWidth({ listEditStateLabel });
    PageKit::setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred),
                           { listSaveButton, listDeleteButton, listResetButton });
    PageKit::oneLineTall({ listCaptionEdit });
    PageKit::alignCaptions(pageStack->font(), { captionLabel, storeLabel, stateLabel });

    auto *head = new QHBoxLayout;
    head->addWidget(listEditIconLabel);
    head->addStretch();
    head->addWidget(help);
    head->addStretch();
    head->addWidget(back);

    auto *captionRow = new QHBoxLayout;
    captionRow->addWidget(captionLabel);
    captionRow->addWidget(listCaptionEdit);
    captionRow->addWidget(PageKit::nameCounter(listCaptionEdit, listCaptionMaxLength));
    auto *storeRow = new QHBoxLayout;
    storeRow->addWidget(storeLabel);
    storeRow->addWidget(listStoreButton);
    auto *stateRow = new QHBoxLayout;
    stateRow->addWidget(stateLabel);
    stateRow->addWidget(PageKit::separator(page, QFrame::VLine));
    stateRow->addWidget(listEditStateLabel, 1);
    stateRow->addWidget(listResetButton, 1);
    auto *form = new QVBoxLayout;
    // Eight rows on a phone's screen: the usual gaps between them would push the page past it.
    form->setSpacing(2);
    form->addLayout(captionRow, 1);
    form->addWidget(PageKit::separator(page));
    form->addLayout(storeRow, 1);
    form->addWidget(PageKit::separator(page));
    form->addLayout(stateRow, 1);
    addListSharedSwitch(page, form);
    addListShareTextButton(page, form);

    listEditLayout = new QHBoxLayout;
    listEditLayout->setObjectName(QStringLiteral("listEditLayout"));
    listEditLayout->addLayout(head);
    listEditLayout->addWidget(PageKit::separator(page, QFrame::VLine));
    // Eight rows do not fit a phone turned on its side.
    listEditLayout->addWidget(
        PageKit::scrollingContent(page, form, QStringLiteral("listEditFormArea")), 1);

    auto *buttons = new CommandRow;
    buttons->setSpacing(0);
    buttons->addWidget(listSaveButton);
    buttons->addWidget(listDeleteButton);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(listEditLayout, 4);
    layout->addWidget(PageKit::separator(page));
    layout->addLayout(buttons, 1);
}

void ShopWindow::listCreateClicked()
{
    ensurePage(ListEditPage);
    // Taken before showPage below, while currentPage() is still the page the user came from;
    // cancelListCreateClicked goes back to it.
    listEditReturnPage = currentPage();
    listEditIconLabel->setPixmap(
        PageKit::scaledPicture(QStringLiteral(":/img/plus.svg"), PageKit::actionIconSize));
    currentCategoryId = 0;
    // 0 stands for no store. A store left from the last list edited would otherwise be saved with
    // the new one.
    currentStoreId = 0;
    listCaptionEdit->clear();
    listStoreButton->setText(textClickToSelect);
    // A list not saved yet has no id, so deleting, sharing as text and resetting are all switched
    // off.
    listDeleteButton->setEnabled(false);
    if (auto *share = pageStack->widget(ListEditPage)
                          ->findChild<QPushButton *>(QStringLiteral("listShareTextButton")))
        share->setEnabled(false);
    listResetButton->setEnabled(false);
    listEditStateLabel->setText(listStateName(ListLogic::Empty));
    fillListSharedSwitch(0);
    // Null receiver and slot drop every connection of the signal. Without it, opening the page for
    // a new list and later for an existing one would leave both slots connected, and one click
    // would create and update.
    disconnect(listSaveButton, &QPushButton::clicked, nullptr, nullptr);
    connect(listSaveButton, &QPushButton::clicked, this, &ShopWindow::createShopList);
    showPage(ListEditPage);
}

void ShopWindow::listPropertiesEditClicked()
{
    ensurePage(ShoppingPage);
    ensurePage(ListEditPage);
    editedListId = currentShopListId;
    listEditReturnPage = currentPage();
    listEditIconLabel->setPixmap(
        PageKit::scaledPicture(QStringLiteral(":/img/edit.svg"), PageKit::actionIconSize));
    QSqlQuery list;
    list.exec(QStringLiteral("select * from shoplist where id = %1").arg(editedListId));
    if (list.next()) {
        currentStoreId = list.value(QStringLiteral("magazinid")).toInt();
        listCaptionEdit->setText(list.value(QStringLiteral("name")).toString());
        PageKit::setNameText(listStoreButton, listStoreLabel->text());
        const int state = list.value(QStringLiteral("state")).toInt();
        listEditStateLabel->setText(listStateName(state));
        // Reset is offered only in these two states; for the others, such as Empty, the button
        // stays off.
        listResetButton->setEnabled(state == ListLogic::ActivePartial
                                    || state == ListLogic::Finished);
    }
    listDeleteButton->setEnabled(true);
    if (auto *share = pageStack->widget(ListEditPage)
                          ->findChild<QPushButton *>(QStringLiteral("listShareTextButton")))
        share->setEnabled(true);
    fillListSharedSwitch(editedListId);
    disconnect(listSaveButton, &QPushButton::clicked, nullptr, nullptr);
    connect(listSaveButton, &QPushButton::clicked, this, &ShopWindow::updateShopList);
    showPage(ListEditPage);
}

void ShopWindow::cancelListCreateClicked()
{
    showPage(listEditReturnPage);
}

// Runs in a fixed order: name checks, the insert, then the shared state and the pages. Until the
// insert has succeeded no page is changed, so a failed save leaves the typed values in place for
// another try.
void ShopWindow::createShopList()
{
    const QString caption = listCaptionEdit->text();
    if (caption.isEmpty()) {
        showNameEmptyWarning();
        return;
    }
    if (!PageKit::nameFits(listCaptionEdit, listCaptionMaxLength))
        return;
    const int id = KestrovaDb::nextId(KestrovaDb::IdTable::Shoplist);
    // The values are given by position, so they must follow the table's columns: id, name,
    // magazinid, state.
    if (!KestrovaDb::exec(QStringLiteral("insert into shoplist values (?, ?, ?, ?)"),
                          { id, caption, currentStoreId, int(ListLogic::Empty) })) {
        showSaveFailedMessage(ListEditPage);
        return;
    }
    currentShopListId = id;
    applyListSharing(id);
    // The new list is the active one wherever the user goes next, the shopping page included.
    refreshShoppingPage();

    ensurePage(ShoppingListsPage);
    ensurePage(ItemsPage);
    auto *row = new QListWidgetItem(caption);
    row->setData(Qt::UserRole, id);
    // Without a store the button holds a prompt, not a name, so the row gets no store entry.
    if (currentStoreId != 0)
        row->setData(Qt::UserRole + 1, PageKit::nameText(listStoreButton));
    shopListsList->addItem(row);
    shopListsList->setCurrentItem(row);

    // The order matters for the way back: with the lists page shown first, currentPage() below
    // gives ShoppingListsPage, so the items page returns there and not to the edit form. The
    // message then leads on to ItemsPage, already emptied and titled for the new list.
    showPage(ShoppingListsPage);
    itemsList->clear();
    itemsTitleLabel->setText(caption);
    itemsEditReturnPage = currentPage();
    showMessage(tr("List Created"),
                tr("Shopping List created. But it is empty for now. Fill it with shopping Items."),
                QStringLiteral(":/img/info.png"), ItemsPage);
}

// Leaves state out of the update, so a rename or a change of store keeps the list's progress.
// currentStoreId holds the store to save; listPropertiesEditClicked loads it from the row.
void ShopWindow::updateShopList()
{
    const QString caption = listCaptionEdit->text();
    if (caption.isEmpty()) {
        showNameEmptyWarning();
        return;
    }
    if (!PageKit::nameFits(listCaptionEdit, listCaptionMaxLength))
        return;
    if (!KestrovaDb::exec(
            QStringLiteral("update shoplist set name = ?, magazinid = ? where id = ?"),
            { caption, currentStoreId, editedListId })) {
        showSaveFailedMessage(ListEditPage);
        return;
    }
    currentShopListId = editedListId;
    applyListSharing(editedListId);
    buyClicked();
}

// Only asks; the deleting is done by deleteShopListConfirm, handed over here. The question shows
// the field's present text, which may differ from the saved name.
void ShopWindow::deleteShopList()
{
    askConfirmation(tr("Deleting Shopping List"),
                    tr("Are You really want to delete list named '%1' ?"), listCaptionEdit->text(),
                    &ShopWindow::deleteShopListConfirm, ListEditPage);
}

void ShopWindow::deleteShopListConfirm()
{
    const int id = currentShopListId;
    // Items and list go together or not at all.
    const bool deleted = KestrovaDb::inTransaction([id] {
        return KestrovaDb::exec(
                   QStringLiteral("delete from purchase where shoplistid = %1").arg(id))
            && KestrovaDb::exec(QStringLiteral("delete from shoplist where id = %1").arg(id));
    });
    if (!deleted) {
        showSaveFailedMessage(ListEditPage);
        return;
    }
    // 0 stands for no list. It is set before buyClicked(), so what runs next does not go on with
    // the deleted id.
    currentShopListId = 0;
    buyClicked();
}

// Takes effect at once, without Save, and leaving by the back button does not undo it. Name and
// store edits still unsaved stay in their fields.
void ShopWindow::shopListResetState()
{
    const int id = editedListId;
    const bool reset = KestrovaDb::inTransaction([id] {
        return KestrovaDb::exec(
                   QStringLiteral("update purchase set checkstate = 0 where shoplistid = %1")
                       .arg(id))
            && KestrovaDb::exec(
                   QStringLiteral("update shoplist set state = 1 where id = %1").arg(id));
    });
    if (!reset) {
        showSaveFailedMessage(ListEditPage);
        return;
    }
    // The page stays open, so the label and the button are brought up to date by hand, and only
    // after both updates went through.
    listEditStateLabel->setText(listStateName(ListLogic::ActiveUnchecked));
    listResetButton->setEnabled(false);
}
