/*
 * Lays a tick list over a host page and hands the ticked rows back through a signal. open() builds
 * fresh rows, covers the page and disables its other children; a click or Space flips a row's
 * tick, and the ticks live nowhere but in the rows' check state. Adding and cancelling both pass
 * through close(), which enables the page's children again and empties the list, so the ticks have
 * to be read before it runs. Nothing is written to the database here: whoever listens to chosen()
 * decides what becomes of the items.
 */
#include "addagainpanel.h"

#include "commandrow.h"
#include "pagekit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The same offsets the shopping page uses for its rows: the amount at Qt::UserRole + 1 and a 1 at
// Qt::UserRole + 2.
constexpr int amountRole = Qt::UserRole + 1;
constexpr int checkPictureRole = Qt::UserRole + 2;

} // namespace

AddAgainPanel::AddAgainPanel(QWidget *page)
    : QWidget(page)
    , page(page)
{
    setObjectName(QStringLiteral("addAgainPanel"));
    setAccessibleName(QCoreApplication::translate("ShopWindow", "Add again"));
    // Covers the page: the page's own controls show through nowhere.
    setAutoFillBackground(true);
    auto *title
        = new QLabel(QCoreApplication::translate(
                         "ShopWindow", "Tick what to add from this store's finished lists."),
                     this);
    title->setObjectName(QStringLiteral("addAgainTitleLabel"));
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignCenter);
    emptyNote = new QLabel(
        QCoreApplication::translate(
            "ShopWindow",
            "Nothing to add again: this store's finished lists hold nothing that is not on "
            "this list yet."),
        this);
    emptyNote->setObjectName(QStringLiteral("addAgainEmptyNote"));
    emptyNote->setWordWrap(true);
    emptyNote->setAlignment(Qt::AlignCenter);
    list = PageKit::listWidget(this, QStringLiteral("addAgainList"));
    list->setAccessibleName(QCoreApplication::translate("ShopWindow", "Items of finished lists"));
    list->installEventFilter(this);
    addButton = PageKit::button(this, QStringLiteral("addAgainAddButton"),
                                QCoreApplication::translate("ShopWindow", "Add"),
                                QStringLiteral(":/img/commit.png"));
    addButton->setAccessibleName(QCoreApplication::translate("ShopWindow", "Add the ticked items"));
    cancelButton = PageKit::button(this, QStringLiteral("addAgainCancelButton"),
                                   QCoreApplication::translate("ShopWindow", "Cancel"),
                                   QStringLiteral(":/img/back.svg"));
    cancelButton->setAccessibleName(QCoreApplication::translate("ShopWindow", "Cancel"));

    connect(list, &QListWidget::itemClicked, this, &AddAgainPanel::toggle);
    connect(addButton, &QPushButton::clicked, this, &AddAgainPanel::addTicked);
    connect(cancelButton, &QPushButton::clicked, this, &AddAgainPanel::close);

    auto *buttons = new CommandRow;
    buttons->setSpacing(0);
    buttons->addWidget(addButton);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(PageKit::separator(this));
    layout->addWidget(emptyNote);
    layout->addWidget(list, 1);
    layout->addWidget(PageKit::separator(this));
    layout->addLayout(buttons);
    setTabOrder(list, addButton);
    setTabOrder(addButton, cancelButton);

    // The panel takes its geometry straight from the page's rectangle, so it has to hear of the
    // page's resizes.
    page->installEventFilter(this);
    hide();
}

// Starts with nothing ticked each time, so Add is disabled at first. Without items the note takes
// the list's place and Cancel gets the focus, since the list is hidden and Add has nothing to add.
void AddAgainPanel::open(const QList<NameHistory::Again> &items)
{
    list->clear();
    for (const NameHistory::Again &item : items) {
        auto *row = new QListWidgetItem(item.name);
        // 0 is also what the items page gives a row that is not stored as a purchase yet.
        row->setData(Qt::UserRole, 0);
        row->setData(amountRole, item.amount);
        row->setData(checkPictureRole, 1);
        row->setData(Qt::CheckStateRole, 0);
        list->addItem(row);
    }
    emptyNote->setVisible(items.isEmpty());
    list->setVisible(!items.isEmpty());
    if (!items.isEmpty())
        list->setCurrentRow(0);
    updateAddButton();
    // Set at each opening, because eventFilter() ignores the page's resizes while the panel is
    // hidden.
    setGeometry(page->rect());
    // Comes before the focus is set below: Qt moves the focus away from a child that gets
    // disabled, which would undo an earlier choice.
    setPageResting(true);
    show();
    raise();
    if (items.isEmpty())
        cancelButton->setFocus(Qt::OtherFocusReason);
    else
        list->setFocus(Qt::OtherFocusReason);
}

// Emptying the list drops the ticks too, so ticked() returns nothing from here on.
void AddAgainPanel::close()
{
    hide();
    setPageResting(false);
    list->clear();
}

// Goes through the rows from top to bottom. With Milk, amount 2, ticked and Bread unticked, the
// result is the single entry Milk with 2.
QList<NameHistory::Again> AddAgainPanel::ticked() const
{
    QList<NameHistory::Again> out;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem *row = list->item(i);
        if (row->data(Qt::CheckStateRole).toInt() == Qt::Checked)
            out.append({ row->text(), row->data(amountRole).toInt() });
    }
    return out;
}

bool AddAgainPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == page && event->type() == QEvent::Resize && isVisible())
        setGeometry(page->rect());
    if (watched == list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space && list->currentItem()) {
            toggle(list->currentItem());
            // Consumed, so that the list's own handling of Space does not act on the row as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AddAgainPanel::keyPressEvent(QKeyEvent *event)
{
    // Kept here: the window would take Escape and Return for the page below.
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return closes the panel only from Cancel; from elsewhere in the panel it adds. With
        // nothing ticked it does nothing, but is still accepted below.
        if (QWidget *focused = focusWidget(); focused == cancelButton)
            close();
        else if (addButton->isEnabled())
            addTicked();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void AddAgainPanel::toggle(QListWidgetItem *row)
{
    if (!row)
        return;
    const bool on = row->data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // 0 and 2 are the values of Qt::Unchecked and Qt::Checked; ticked() and the line above compare
    // with the latter.
    row->setData(Qt::CheckStateRole, on ? 0 : 2);
    updateAddButton();
}

void AddAgainPanel::addTicked()
{
    const QList<NameHistory::Again> items = ticked();
    if (items.isEmpty())
        return;
    // The ticks were copied above because close() clears the rows. Closing before the signal means
    // the receiver finds the page's controls enabled again.
    close();
    emit chosen(items);
}

// Runs after opening and after each toggle, so Add is enabled just while something is ticked.
void AddAgainPanel::updateAddButton()
{
    addButton->setEnabled(!ticked().isEmpty());
}

// Disabling the direct children is enough, as Qt disables their descendants with them.
void AddAgainPanel::setPageResting(bool resting)
{
    if (resting) {
        rested.clear();
        for (QWidget *child :
             page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            // Only children disabled here are remembered. One that was disabled already, say a
            // button waiting for a selection, is not in the list and so stays disabled after the
            // panel closes.
            if (child != this && child->isEnabled()) {
                child->setEnabled(false);
                rested << child;
            }
        }
        return;
    }
    for (const QPointer<QWidget> &child : std::as_const(rested)) {
        // The pointer is null when the child was destroyed while the panel was open.
        if (child)
            child->setEnabled(true);
    }
    rested.clear();
}
