// The item page's help with names: suggestions from the household's history, a word when the
// name is on the list already, and the items page's "Add again…".
#include "shopwindow.h"

#include "addagainpanel.h"
#include "commandrow.h"
#include "itemsuggester.h"
#include "listlogic.h"
#include "namehistory.h"
#include "pagekit.h"
#include "suggestions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Reads the widget, not the database, so rows not saved yet count too. Position i in the result is
// row i of the list; duplicateRow relies on that when it passes a found position to
// itemsList->item().
QStringList rowNames(const QListWidget *list)
{
    QStringList names;
    names.reserve(list->count());
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

} // namespace

// Gives 0 when the query fails, when no list has the current id, and when magazinid is null, since
// a null value reads as 0. The database is asked at each call, so a changed store is seen at the
// next one.
int ShopWindow::activeListStoreId() const
{
    QSqlQuery list;
    list.exec(
        QStringLiteral("select magazinid from shoplist where id = %1").arg(currentShopListId));
    return list.next() ? list.value(0).toInt() : 0;
}

void ShopWindow::buildItemNameHelpers(QWidget *page, QVBoxLayout *form)
{
    itemSuggester = new ItemSuggester(itemNameEdit, [this] { return activeListStoreId(); });

    itemDuplicateNote = new QLabel(page);
    itemDuplicateNote->setObjectName(QStringLiteral("itemDuplicateNote"));
    itemDuplicateNote->setTextFormat(Qt::PlainText);
    itemDuplicateNote->setFont(PageKit::derivedFont(pageStack, -6));
    itemDuplicateNote->setWordWrap(true);
    itemDuplicateNote->setAlignment(Qt::AlignCenter);
    itemDuplicateNote->hide();
    itemRaiseButton
        = PageKit::button(page, QStringLiteral("itemRaiseAmountButton"), QString(), QString());
    itemRaiseButton->setFont(itemDuplicateNote->font());
    itemRaiseButton->hide();
    connect(itemRaiseButton, &QPushButton::clicked, this, &ShopWindow::raiseDuplicateAmount);
    // textChanged, unlike textEdited, also fires for setText, so a name taken from the suggestions
    // or filled in by the program updates the note as typing does.
    connect(itemNameEdit, &QLineEdit::textChanged, this, &ShopWindow::showDuplicateNote);
    connect(itemAmountSpin, &QSpinBox::textChanged, this, &ShopWindow::showDuplicateNote);

    // Beside each other where there is room, the offer below the note where there is not.
    auto *row = new CommandRow;
    row->addWidget(itemDuplicateNote);
    row->addWidget(itemRaiseButton);
    form->addLayout(row);
}

// Finds the row with the typed name, if there is one. raised is touched only for a new item whose
// amount is valid; otherwise it stays as it came, so callers pass it empty and read empty as no
// offer.
std::optional<int> ShopWindow::duplicateRow(std::optional<int> *raised) const
{
    // Delete is offered only when a row is being edited; that row is not its own duplicate.
    const bool editing = itemDeleteButton->isEnabled();
    const int row = Suggestions::findOnList(rowNames(itemsList), itemNameEdit->text(),
                                            editing ? itemsList->currentRow() : -1);
    if (row < 0)
        return std::nullopt;
    if (raised && !editing) {
        const ListLogic::Amount added = ListLogic::readAmount(
            itemAmountSpin->text(), itemAmountSpin->minimum(), itemAmountSpin->maximum());
        if (added.check == ListLogic::Amount::Valid)
            *raised
                = Suggestions::raisedAmount(itemsList->item(row)->data(Qt::UserRole + 1).toInt(),
                                            added.value, itemAmountSpin->maximum());
    }
    return row;
}

void ShopWindow::showDuplicateNote()
{
    std::optional<int> raised;
    const std::optional<int> row = duplicateRow(&raised);
    if (!row) {
        itemDuplicateNote->hide();
        itemRaiseButton->hide();
        return;
    }
    const QListWidgetItem *item = itemsList->item(*row);
    itemDuplicateNote->setText(tr("Already on this list: %1 × %2")
                                   .arg(item->text())
                                   .arg(item->data(Qt::UserRole + 1).toInt()));
    itemDuplicateNote->show();
    if (raised) {
        const QString say = tr("Raise to %1 instead").arg(*raised);
        itemRaiseButton->setText(say);
        itemRaiseButton->setAccessibleName(say);
        // A command is never cut short: the note beside it wraps instead.
        itemRaiseButton->setMinimumWidth(itemRaiseButton->sizeHint().width());
    }
    // While a row is edited, a clash with another row still shows the note, but raised stays empty
    // and the button is hidden.
    itemRaiseButton->setVisible(raised.has_value());
}

// The Delete button must already be set for this visit, since duplicateRow takes its enabled state
// to mean a row is being edited. The note is refreshed by hand because textChanged stays silent
// when the field is given the text it already holds.
void ShopWindow::prepareItemNameHelpers()
{
    itemSuggester->prepare();
    showDuplicateNote();
}

// Looks the duplicate up again instead of reading the button's text, so the amount written fits
// the fields as they are at the click. Only the row in itemsList changes; the typed item is not
// added.
void ShopWindow::raiseDuplicateAmount()
{
    std::optional<int> raised;
    const std::optional<int> row = duplicateRow(&raised);
    if (!row || !raised)
        return;
    QListWidgetItem *item = itemsList->item(*row);
    item->setData(Qt::UserRole + 1, *raised);
    showPage(ItemsPage);
    itemsList->setCurrentItem(item);
}

QPushButton *ShopWindow::buildAddAgainButton(QWidget *page)
{
    auto *button
        = PageKit::button(page, QStringLiteral("itemsAddAgainButton"), tr("Add again…"), QString());
    button->setAccessibleName(tr("Add again"));
    connect(button, &QPushButton::clicked, this, &ShopWindow::addAgainClicked);
    addAgainPanel = new AddAgainPanel(page);
    connect(addAgainPanel, &AddAgainPanel::chosen, this,
            [this](const QList<NameHistory::Again> &items) {
                // Role UserRole + 1 is the amount that duplicateRow and showDuplicateNote read.
                // last ends as the final row added, which becomes the current one.
                QListWidgetItem *last = nullptr;
                for (const NameHistory::Again &item : items) {
                    last = new QListWidgetItem(item.name);
                    last->setData(Qt::UserRole, 0);
                    last->setData(Qt::UserRole + 1, item.amount);
                    itemsList->addItem(last);
                }
                itemsList->setCurrentItem(last);
                itemsList->setFocus(Qt::OtherFocusReason);
            });
    return button;
}

void ShopWindow::addAgainClicked()
{
    addAgainPanel->open(NameHistory::againItems(currentShopListId, rowNames(itemsList)));
}
