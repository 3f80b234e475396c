/*
 * Lets the user edit the items of one list on a working copy and writes it back in one
 * transaction. fillItemsPage() reads the rows into itemsList and keeps what it read in itemsLoaded
 * and itemsLoadedUnits; adding, changing and deleting touch the widget's rows alone.
 * saveShoppingItemsClicked() then compares the rows with what was loaded and stores the
 * difference. Leaving by Back writes nothing. The item page edits or deletes the current row of
 * itemsList, so that row has to stay current until the change is confirmed. A row's purchase id
 * sits in Qt::UserRole, and 0 there marks one that is not stored yet.
 */
#include "shopwindow.h"

#include "amountspinbox.h"
#include "commandrow.h"
#include "database.h"
#include "itemunits.h"
#include "listlogic.h"
#include "namehistory.h"
#include "pagekit.h"
#include "qslistdelegate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Given to the counter under the name field and again to nameFits() on saving; both need the same
// limit, or the counter would disagree with the check.
constexpr int itemNameMaxLength = 25;
// The range for amounts typed here. An amount already stored may lie beyond it and is then let
// through as a kept one.
constexpr int amountMinimum = 1;
constexpr int amountMaximum = 99;
constexpr int stepButtonSize = 48;

// The amount's range while the field holds a good amount (or one kept from elsewhere);
// otherwise what is wrong, in a word.
void showAmountCheck(QLabel *note, const QString &text, bool kept = false)
{
    using ListLogic::Amount;
    // A kept amount counts as valid without its text being read, so a kept 120 shows the plain
    // range although it exceeds 99. The 0 is a filler: only the check is used in this function.
    const Amount amount = kept ? Amount { Amount::Valid, 0 }
                               : ListLogic::readAmount(text, amountMinimum, amountMaximum);
    QString say;
    switch (amount.check) {
    case Amount::Valid:
        say = ShopWindow::tr("from %1 to %2").arg(amountMinimum).arg(amountMaximum);
        break;
    case Amount::Empty:
        say = ShopWindow::tr("Enter an amount from %1 to %2").arg(amountMinimum).arg(amountMaximum);
        break;
    case Amount::NotWhole:
        say = ShopWindow::tr("Whole numbers only, from %1 to %2")
                  .arg(amountMinimum)
                  .arg(amountMaximum);
        break;
    case Amount::TooSmall:
        say = ShopWindow::tr("Too small: at least %1").arg(amountMinimum);
        break;
    case Amount::TooLarge:
        say = ShopWindow::tr("Too large: at most %1").arg(amountMaximum);
        break;
    }
    note->setText(say);
    // Starts from the parent's palette each time, so the red of an earlier complaint disappears
    // once the amount is valid again.
    QPalette palette = note->parentWidget()->palette();
    if (amount.check != Amount::Valid)
        palette.setColor(QPalette::WindowText, QColor(176, 0, 0));
    note->setPalette(palette);
}

// The amount typed (or kept from elsewhere), or nothing after saying beside the field why it
// cannot be taken.
std::optional<int> acceptedAmount(AmountSpinBox *spin)
{
    // Returned without a check against the range: an item set to 120 elsewhere keeps its 120 when
    // only its name is changed here.
    if (const auto kept = spin->keptAmount())
        return kept;
    const ListLogic::Amount amount
        = ListLogic::readAmount(spin->text(), amountMinimum, amountMaximum);
    if (amount.check == ListLogic::Amount::Valid)
        return amount.value;
    // The note is found by its object name below the spin box's parent, so it has to keep that
    // name and stay under the same parent.
    if (auto *note = spin->parentWidget()->findChild<QLabel *>(QStringLiteral("itemAmountNote")))
        showAmountCheck(note, spin->text());
    spin->setFocus(Qt::OtherFocusReason);
    return std::nullopt;
}

// itemAmountSpin is declared as a plain QSpinBox, but buildItemEditPage() puts an AmountSpinBox
// into it. The cast checks nothing at run time, so it relies on that staying so.
AmountSpinBox *amountSpin(QSpinBox *spin)
{
    return static_cast<AmountSpinBox *>(spin);
}

// A row of the items page: "Milk", and beside it "2 × 1 l" (or "2" without a unit), which a
// screen reader says after the name.
void showItemRow(QListWidgetItem *row, const QString &name, int amount, const QString &unit)
{
    row->setText(name);
    row->setData(Qt::UserRole + 1, amount);
    // Without a unit the role holds an invalid QVariant, as if it had never been set, and
    // rowUnit() turns that into an empty string. A comparison with the loaded units therefore sees
    // no difference between the two.
    row->setData(QsListDelegate::unitRole, unit.isEmpty() ? QVariant() : QVariant(unit));
}

QString rowUnit(const QListWidgetItem *row)
{
    return row->data(QsListDelegate::unitRole).toString();
}

} // namespace

void ShopWindow::buildItemsPage()
{
    QWidget *page = addPage();

    auto *ok = PageKit::button(page, QStringLiteral("itemsOkButton"), tr("OK"),
                               QStringLiteral(":/img/commit.png"));
    QLabel *picture = PageKit::picture(page, QStringLiteral("itemsPicture"),
                                       QStringLiteral(":/img/shopping-cart.svg"), QSize(48, 48));
    auto *back = PageKit::button(page, QStringLiteral("itemsBackButton"), QString(),
                                 QStringLiteral(":/img/back.svg"), PageKit::headerIconSize);
    auto *help = PageKit::button(page, QStringLiteral("itemsHelpButton"), QString(),
                                 QStringLiteral(":/img/question.png"), PageKit::headerIconSize);
    connect(help, &QPushButton::clicked, this, &ShopWindow::editItemsListHelp);
    itemsTitleLabel = new QLabel(page);
    itemsTitleLabel->setObjectName(QStringLiteral("itemsTitleLabel"));
    itemsTitleLabel->setAlignment(Qt::AlignCenter);
    itemsTitleLabel->setWordWrap(true);
    // The title is the list's name as the user typed it, so nothing in it may be read as markup.
    itemsTitleLabel->setTextFormat(Qt::PlainText);
    itemsList = PageKit::listWidget(page, QStringLiteral("itemsList"));
    auto *add = PageKit::button(page, QStringLiteral("itemsAddButton"), QString(),
                                QStringLiteral(":/img/plus.svg"));
    add->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    // OK writes the working copy to the database. Back just leaves the page; the next
    // fillItemsPage() replaces the rows with the stored ones.
    connect(ok, &QPushButton::clicked, this, &ShopWindow::saveShoppingItemsClicked);
    connect(back, &QPushButton::clicked, this, &ShopWindow::cancelShoppingItemsClicked);
    connect(itemsList, &QListWidget::itemClicked, this, &ShopWindow::shoppingItemClicked);
    connect(add, &QPushButton::clicked, this, &ShopWindow::addListItemClicked);

    auto *head = new QHBoxLayout;
    head->addWidget(picture);
    head->addStretch();
    head->addWidget(itemsTitleLabel);
    head->addStretch();
    head->addWidget(help);
    head->addWidget(back);

    itemsListLayout = new QHBoxLayout;
    itemsListLayout->setObjectName(QStringLiteral("itemsListLayout"));
    itemsListLayout->addWidget(itemsList);
    itemsListLayout->addWidget(add);

    // Items from elsewhere get a row of their own: beside OK they would not fit a portrait
    // screen.
    auto *moreRow = new CommandRow;
    moreRow->addWidget(buildAddAgainButton(page));
    addItemsPasteButton(page, moreRow);
    auto *okRow = new QHBoxLayout;
    okRow->addWidget(ok);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(head);
    layout->addWidget(PageKit::separator(page));
    layout->addLayout(itemsListLayout);
    layout->addLayout(moreRow);
    layout->addWidget(PageKit::separator(page));
    layout->addLayout(okRow);
}

// One page serves both adding and changing an item. Save is left unconnected here, because
// fillItemEditPage() and addListItemClicked() each connect the handler that fits when they open
// the page.
void ShopWindow::buildItemEditPage()
{
    QWidget *page = addPage();

    itemEditIconLabel = new QLabel(page);
    itemEditIconLabel->setObjectName(QStringLiteral("itemEditIconLabel"));
    itemEditIconLabel->setAlignment(Qt::AlignCenter);
    auto *help = PageKit::button(page, QStringLiteral("itemHelpButton"), QString(),
                                 QStringLiteral(":/img/question.png"));
    connect(help, &QPushButton::clicked, this, &ShopWindow::addItemHelp);
    auto *back = PageKit::button(page, QStringLiteral("itemBackButton"), QString(),
                                 QStringLiteral(":/img/back.svg"));
    itemDeleteButton = PageKit::button(page, QStringLiteral("itemDeleteButton"), tr("Delete"),
                                       QStringLiteral(":/img/trash.svg"));
    // Stays disabled while an item is being added, as there is no row to delete;
    // fillItemEditPage() enables it.
    itemDeleteButton->setEnabled(false);
    itemSaveButton = PageKit::button(page, QStringLiteral("itemSaveButton"), tr("Save"),
                                     QStringLiteral(":/img/commit.png"));
    auto *nameLabel = new QLabel(tr("Name"), page);
    itemNameEdit = new QLineEdit(page);
    itemNameEdit->setObjectName(QStringLiteral("itemNameEdit"));
    nameLabel->setBuddy(itemNameEdit);
    itemNameEdit->setAlignment(Qt::AlignCenter);
    QLabel *nameCounter = PageKit::nameCounter(itemNameEdit, itemNameMaxLength);
    auto *amountLabel = new QLabel(tr("Amount"), page);
    // Held under its own type as well, since the signal and keptAmount() used below belong to
    // AmountSpinBox and not to the member's type. Within this method the variable hides the helper
    // function of the same name.
    auto *amountSpin = new AmountSpinBox(page);
    itemAmountSpin = amountSpin;
    itemAmountSpin->setObjectName(QStringLiteral("itemAmountSpin"));
    amountLabel->setBuddy(itemAmountSpin);
    itemAmountSpin->setAlignment(Qt::AlignCenter);
    itemAmountSpin->setRange(amountMinimum, amountMaximum);
    itemAmountSpin->setValue(1);
    // Steps by finger-sized buttons of our own; the spin box's arrows are too small to hit.
    itemAmountSpin->setButtonSymbols(QAbstractSpinBox::NoButtons);
    auto *less = new QPushButton(QStringLiteral("\u2212"), page);
    less->setObjectName(QStringLiteral("itemAmountLessButton"));
    less->setAccessibleName(tr("Less"));
    auto *more = new QPushButton(QStringLiteral("+"), page);
    more->setObjectName(QStringLiteral("itemAmountMoreButton"));
    more->setAccessibleName(tr("More"));
    for (QPushButton *step : { less, more }) {
        step->setMinimumSize(stepButtonSize, stepButtonSize);
        step->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Holding a step down goes on stepping. The steps take no focus, so pressing one does not
        // pull it out of the field being edited.
        step->setAutoRepeat(true);
        step->setFocusPolicy(Qt::NoFocus);
    }
    connect(less, &QPushButton::clicked, itemAmountSpin, &QSpinBox::stepDown);
    connect(more, &QPushButton::clicked, itemAmountSpin, &QSpinBox::stepUp);
    auto *amountNote = new QLabel(page);
    amountNote->setObjectName(QStringLiteral("itemAmountNote"));
    amountNote->setFont(PageKit::derivedFont(pageStack, -8));
    amountNote->setWordWrap(true);
    amountNote->setAlignment(Qt::AlignCenter);
    amountNote->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Called once by hand: the value was set before the signal that renews the note is connected.
    showAmountCheck(amountNote, itemAmountSpin->text());
    // Another device may count beyond this page's range: its amount stays unless changed here.
    auto *keptNote = new QLabel(page);
    keptNote->setObjectName(QStringLiteral("itemAmountKeptNote"));
    keptNote->setAccessibleName(tr("Amount from another device"));
    keptNote->setFont(amountNote->font());
    keptNote->setWordWrap(true);
    keptNote->setAlignment(Qt::AlignCenter);
    keptNote->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    keptNote->hide();
    // Renews both notes whenever the text changes. While an amount is kept, the first shows the
    // plain range and the second names the kept value; once keptAmount() is empty the second hides
    // and the typed text is checked. With amountNote as the context, the connection ends together
    // with that label.
    connect(amountSpin, &AmountSpinBox::typedTextChanged, amountNote,
            [amountSpin, amountNote, keptNote](const QString &text) {
                const std::optional<int> kept = amountSpin->keptAmount();
                showAmountCheck(amountNote, text, kept.has_value());
                if (kept)
                    keptNote->setText(tr("%1 was set elsewhere; it stays as it is unless you "
                                         "change it here.")
                                          .arg(*kept));
                keptNote->setVisible(kept.has_value());
            });

    auto *unitLabel = new QLabel(tr("Size or unit"), page);
    itemUnitEdit = new QLineEdit(page);
    itemUnitEdit->setObjectName(QStringLiteral("itemUnitEdit"));
    itemUnitEdit->setAccessibleName(tr("Size or unit"));
    itemUnitEdit->setPlaceholderText(tr("optional: 500 g, 1 l, pack"));
    itemUnitEdit->setAlignment(Qt::AlignCenter);
    unitLabel->setBuddy(itemUnitEdit);
    QLabel *unitCounter = PageKit::nameCounter(itemUnitEdit, ItemUnits::maxLength);

    connect(back, &QPushButton::clicked, this, &ShopWindow::addShoppingItemCancelClicked);
    connect(itemDeleteButton, &QPushButton::clicked, this, &ShopWindow::deleteShoppingItemClicked);

    // Copied from the Save button so that only the vertical part changes and the horizontal policy
    // stays as PageKit set it.
    QSizePolicy tall = itemSaveButton->sizePolicy();
    tall.setVerticalPolicy(QSizePolicy::Preferred);
    PageKit::setSizePolicy(
        tall, { itemSaveButton, itemDeleteButton, itemNameEdit, itemAmountSpin, itemUnitEdit });
    PageKit::oneLineTall({ itemNameEdit, itemAmountSpin, itemUnitEdit });
    PageKit::alignCaptions(pageStack->font(), { nameLabel, amountLabel, unitLabel });

    auto *head = new QHBoxLayout;
    head->addWidget(itemEditIconLabel);
    head->addStretch();
    head->addWidget(help);
    head->addStretch();
    head->addWidget(back);

    auto *nameColumn = new QVBoxLayout;
    nameColumn->addWidget(nameLabel);
    nameColumn->addWidget(itemNameEdit);
    nameColumn->addWidget(nameCounter);
    auto *amountColumn = new QVBoxLayout;
    amountColumn->addWidget(amountLabel);
    auto *stepper = new QHBoxLayout;
    stepper->setSpacing(0);
    stepper->addWidget(less);
    stepper->addWidget(itemAmountSpin, 1);
    stepper->addWidget(more);
    amountColumn->addLayout(stepper);
    amountColumn->addWidget(amountNote);
    amountColumn->addWidget(keptNote);
    auto *unitColumn = new QVBoxLayout;
    unitColumn->addWidget(unitLabel);
    unitColumn->addWidget(itemUnitEdit);
    unitColumn->addWidget(unitCounter);
    auto *form = new QVBoxLayout;
    form->addLayout(nameColumn);
    form->addWidget(PageKit::separator(page));
    form->addLayout(amountColumn);
    form->addWidget(PageKit::separator(page));
    form->addLayout(unitColumn);
    buildItemNameHelpers(page, form);

    itemEditLayout = new QVBoxLayout;
    itemEditLayout->setObjectName(QStringLiteral("itemEditLayout"));
    itemEditLayout->addLayout(head);
    itemEditLayout->addWidget(PageKit::separator(page));
    // The name's notes and the amount do not fit a phone turned on its side.
    itemEditLayout->addWidget(
        PageKit::scrollingContent(page, form, QStringLiteral("itemEditFormArea")), 1);

    auto *buttons = new CommandRow;
    buttons->setSpacing(0);
    buttons->addWidget(itemSaveButton);
    buttons->addWidget(itemDeleteButton);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(itemEditLayout);
    layout->addWidget(PageKit::separator(page));
    layout->addLayout(buttons);
}

void ShopWindow::listEditClicked()
{
    fillItemsPage();
    // Remembered before showPage() changes the current page. Back and a successful save both
    // return to it.
    itemsEditReturnPage = currentPage();
    showPage(ItemsPage);
}

// Replaces the working copy with what the database holds, so edits not saved yet are lost;
// refreshItemPages() makes sure there are none before it calls this.
void ShopWindow::fillItemsPage()
{
    ensurePage(ItemsPage);
    itemsList->clear();
    // What is loaded here is the base for later comparisons: refreshItemPages() uses it to see
    // whether the user changed anything, and the save to find out what.
    itemsLoaded.clear();
    itemsLoadedUnits = ItemUnits::ofList(currentShopListId);
    QSqlQuery list;
    list.exec(QStringLiteral("select name from shoplist where id = %1").arg(currentShopListId));
    // A list that is no longer in the database gets a substitute title.
    itemsTitleLabel->setText(list.next() ? list.value(0).toString() : tr("unknown"));
    QSqlQuery items;
    // The result is read once from top to bottom, so the driver need not keep the rows already
    // passed.
    items.setForwardOnly(true);
    items.exec(QStringLiteral("select id, name, amount from purchase where shoplistid = %1")
                   .arg(currentShopListId));
    while (items.next()) {
        auto *row = new QListWidgetItem;
        const int id = items.value(0).toInt();
        const QString name = items.value(1).toString();
        const int amount = items.value(2).toInt();
        row->setData(Qt::UserRole, id);
        showItemRow(row, name, amount, itemsLoadedUnits.value(id));
        itemsList->addItem(row);
        itemsLoaded.insert(id, { name, amount });
    }
}

void ShopWindow::refreshItemPages()
{
    // The shopping page can be read again without a check, because its ticks are in the database
    // as soon as they are made.
    if (currentPage() == DoShoppingPage) {
        fillDoShopping();
        return;
    }
    if (currentPage() != ItemsPage)
        return;
    // Only a working copy the user left as it was loaded is read again.
    if (itemsList->count() != itemsLoaded.size())
        return;
    // Equal counts do not prove an untouched page. With three items loaded, one deleted and one
    // added, there are three rows again, but the new one has id 0, which is not among the loaded
    // ids. A changed name, amount or unit stops the refresh too.
    for (int i = 0; i < itemsList->count(); ++i) {
        const QListWidgetItem *row = itemsList->item(i);
        const auto loaded = itemsLoaded.constFind(row->data(Qt::UserRole).toInt());
        if (loaded == itemsLoaded.cend() || loaded->first != row->text()
            || loaded->second != row->data(Qt::UserRole + 1).toInt()
            || itemsLoadedUnits.value(loaded.key()) != rowUnit(row))
            return;
    }
    fillItemsPage();
}

void ShopWindow::cancelShoppingItemsClicked()
{
    showPage(itemsEditReturnPage);
}

void ShopWindow::saveShoppingItemsClicked()
{
    // The history of names is kept from the first time items are saved.
    NameHistory::ensureTables();
    // Both sides are brought into the same shape of id, name, amount and unit, so that the plan
    // can be made by comparing them.
    QList<ListLogic::WorkingItem> loaded;
    for (auto it = itemsLoaded.cbegin(); it != itemsLoaded.cend(); ++it)
        loaded.append({ it.key(), it->first, it->second, itemsLoadedUnits.value(it.key()) });

    QList<ListLogic::WorkingItem> workingCopy;
    for (int i = 0; i < itemsList->count(); ++i) {
        const QListWidgetItem *row = itemsList->item(i);
        workingCopy.append({ row->data(Qt::UserRole).toInt(), row->text(),
                             row->data(Qt::UserRole + 1).toInt(), rowUnit(row) });
    }
    // Compared with the state that was loaded, not with a fresh read: a purchase added on another
    // device since then is in neither list.
    const ListLogic::SavePlan plan = ListLogic::planItemsSaveSince(loaded, workingCopy);

    const int listId = currentShopListId;
    // Written inside the transaction below and read only after it has succeeded.
    int state = ListLogic::ActiveUnchecked;
    // The whole save is one change; a refused one leaves the database and the working copy as
    // they were, so nothing typed is lost.
    const bool saved = KestrovaDb::inTransaction([&] {
        for (int id : plan.deletions) {
            if (!KestrovaDb::exec(QStringLiteral("delete from purchase where id = %1").arg(id)))
                return false;
        }
        // Prepared once for the whole list: a long list is saved row by row.
        QSqlQuery update;
        update.prepare(QStringLiteral("update purchase set name = ?, amount = ? where id = ?"));
        QSqlQuery insert;
        // No columns are named, so the values bound below have to follow the table's own order:
        // id, name, list, amount and check state.
        insert.prepare(QStringLiteral("insert into purchase values (?, ?, ?, ?, ?)"));
        KestrovaDb::IdAllocator ids(KestrovaDb::IdTable::Purchase);
        for (const ListLogic::WorkingItem &item : plan.rows) {
            if (item.id != 0) {
                // Values go to the question marks in the order they are added: name, amount, id.
                // After each exec() the adding starts again at the first one, which lets the
                // prepared statement serve row after row.
                update.addBindValue(item.name);
                update.addBindValue(item.amount);
                update.addBindValue(item.id);
                if (!update.exec())
                    return false;
                // An update that matches no row is not an error, so the number of affected rows
                // has to tell whether the purchase still exists.
                if (update.numRowsAffected() > 0) {
                    // The unit is stored apart from the purchase row, so it needs its own write,
                    // and its failure refuses the save as well.
                    if (!ItemUnits::set(item.id, item.unit))
                        return false;
                    continue;
                }
                // Deleted elsewhere while the page was open: the edit wins, as a new item.
            }
            // Reached by rows with id 0 and by rows whose update matched nothing. If purchase 42
            // was deleted elsewhere, its row is inserted here under a new id and belongs to the
            // list being edited.
            const int id = ids.next();
            insert.addBindValue(id);
            insert.addBindValue(item.name);
            insert.addBindValue(listId);
            insert.addBindValue(item.amount);
            // A newly inserted item starts as not bought.
            insert.addBindValue(0);
            if (!insert.exec() || !ItemUnits::set(id, item.unit))
                return false;
        }
        // The list's state is stored within the same transaction, so items and state change
        // together or not at all. Its success is the last condition for keeping the save.
        bool stored = false;
        state = recalcListState(&stored);
        return stored;
    });
    if (!saved) {
        showSaveFailedMessage(ItemsPage);
        return;
    }
    // The state label belongs to another page, which may not have been built yet.
    ensurePage(ShoppingPage);
    listStateLabel->setText(listStateName(state));
    showPage(itemsEditReturnPage);
}

// Works like the shopping page: the first tap on a row only notes its id, the next tap on it opens
// it. After taps on 12, 15 and 15 the item page shows 15.
void ShopWindow::shoppingItemClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    const int id = item->data(Qt::UserRole).toInt();
    if (id != tappedItemId) {
        tappedItemId = id;
        return;
    }
    shoppingItemActivated(item);
}

void ShopWindow::shoppingItemActivated(QListWidgetItem *item)
{
    if (!item)
        return;
    tappedItemId = item->data(Qt::UserRole).toInt();
    fillItemEditPage();
}

// Reads the current row of the list and takes no argument; the click that leads here has made the
// tapped row current. Without a current row the page does not open.
void ShopWindow::fillItemEditPage()
{
    ensurePage(ItemsPage);
    const QListWidgetItem *row = itemsList->currentItem();
    if (!row)
        return;
    ensurePage(ItemEditPage);
    itemEditIconLabel->setPixmap(
        PageKit::scaledPicture(QStringLiteral(":/img/itemEdit.png"), PageKit::actionIconSize));
    itemNameEdit->setText(row->text());
    // setValue() would pull an amount beyond the range back to its limit, 120 down to 99, and
    // saving would then change an amount nobody touched.
    amountSpin(itemAmountSpin)->showAmount(row->data(Qt::UserRole + 1).toInt());
    itemUnitEdit->setText(rowUnit(row));
    itemDeleteButton->setEnabled(true);
    // The button changes its handler between adding and editing. Without this each opening would
    // add another connection, and one press would run several handlers. It removes each connection
    // of the clicked signal, so nothing else can rely on one made earlier.
    disconnect(itemSaveButton, &QPushButton::clicked, nullptr, nullptr);
    connect(itemSaveButton, &QPushButton::clicked, this,
            &ShopWindow::editShoppingItemConfirmClicked);
    prepareItemNameHelpers();
    showPage(ItemEditPage);
}

void ShopWindow::addListItemClicked()
{
    // The item page edits a row of the items page.
    ensurePage(ItemsPage);
    ensurePage(ItemEditPage);
    itemEditIconLabel->setPixmap(
        PageKit::scaledPicture(QStringLiteral(":/img/itemAdd.png"), PageKit::actionIconSize));
    itemNameEdit->clear();
    amountSpin(itemAmountSpin)->showAmount(1);
    itemUnitEdit->clear();
    // There is no row behind the fields yet, so nothing could be deleted.
    itemDeleteButton->setEnabled(false);
    // Drops the handler of the previous opening, which may have been the one for editing; with
    // both connected, one press would change the current row and add a new one.
    disconnect(itemSaveButton, &QPushButton::clicked, nullptr, nullptr);
    connect(itemSaveButton, &QPushButton::clicked, this,
            &ShopWindow::addShoppingItemConfirmClicked);
    prepareItemNameHelpers();
    showPage(ItemEditPage);
}

// Checks the name, the amount and the unit in turn. The first that fails ends the attempt with the
// page still open and the fields as typed; a row is created only when all three have passed.
void ShopWindow::addShoppingItemConfirmClicked()
{
    const QString name = itemNameEdit->text();
    if (name.isEmpty()) {
        showNameEmptyWarning();
        return;
    }
    if (!PageKit::nameFits(itemNameEdit, itemNameMaxLength))
        return;
    const std::optional<int> amount = acceptedAmount(amountSpin(itemAmountSpin));
    if (!amount)
        return;
    if (!PageKit::nameFits(itemUnitEdit, ItemUnits::maxLength))
        return;
    const QString unit = ItemUnits::tidy(itemUnitEdit->text());
    auto *row = new QListWidgetItem;
    // Tells the save to insert this row and to give it an id.
    row->setData(Qt::UserRole, 0);
    showItemRow(row, name, *amount, unit);
    itemsList->addItem(row);
    showPage(ItemsPage);
    // The new row becomes the current one, in place of whichever was current before the item page
    // opened.
    itemsList->setCurrentItem(row);
}

// Makes the same checks as adding does, but writes into the row that was current when the page
// opened.
void ShopWindow::editShoppingItemConfirmClicked()
{
    const QString name = itemNameEdit->text();
    if (name.isEmpty()) {
        showNameEmptyWarning();
        return;
    }
    if (!PageKit::nameFits(itemNameEdit, itemNameMaxLength))
        return;
    const std::optional<int> amount = acceptedAmount(amountSpin(itemAmountSpin));
    if (!amount)
        return;
    if (!PageKit::nameFits(itemUnitEdit, ItemUnits::maxLength))
        return;
    const QString unit = ItemUnits::tidy(itemUnitEdit->text());
    // Only name, amount and unit are replaced. The id in Qt::UserRole stays, so the save updates
    // the same purchase and does not insert a second one.
    QListWidgetItem *row = itemsList->currentItem();
    if (row)
        showItemRow(row, name, *amount, unit);
    showPage(ItemsPage);
}

// There is nothing to undo: the row was not touched, and the fields are filled anew at each
// opening.
void ShopWindow::addShoppingItemCancelClicked()
{
    showPage(ItemsPage);
}

void ShopWindow::deleteShoppingItemClicked()
{
    askConfirmation(tr("Deleting List Item"), tr("Are You really want to delete item '%1' ?"),
                    itemNameEdit->text(), &ShopWindow::deleteShoppingItemConfirm, ItemEditPage);
}

// takeItem() hands the row to the caller, hence the delete. With no current row it returns null,
// and deleting null does nothing. A stored purchase removed here is still in itemsLoaded but
// missing from the rows, which is how the save can tell that it has to go.
void ShopWindow::deleteShoppingItemConfirm()
{
    // Only the working copy changes; the database follows when the list is saved.
    delete itemsList->takeItem(itemsList->currentRow());
    showPage(ItemsPage);
}
