/*
 * Runs the form on which a store is added, edited or deleted. The add and edit entry points fill
 * the same widgets and differ in which slot they leave on the Save button, so opening the form
 * also picks its mode. Saving checks name and coordinates first, then writes the magazin row and
 * the optional gpscoord row in one transaction. editedStoreId names the row that edit and delete
 * act on, storeEditReturnPage remembers where the form was opened from, and coordsSet tells
 * whether editLatitude, editLongitude and editAltitude hold a new entry to store.
 */
#include "shopwindow.h"

#include "commandrow.h"
#include "coordforms.h"
#include "database.h"
#include "elidingbutton.h"
#include "pagekit.h"
#include "walklog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>

#include <cmath>

namespace {

// The counter beside the name field and the length checks in both save slots read this one limit,
// so the form cannot count to one number and refuse at another.
constexpr int storeNameMaxLength = 25;

// The returned layout has no parent yet. The caller must add it to another layout, which then owns
// it; buildStoreEditPage also appends the name counter to the first block before doing so.
QBoxLayout *fieldBlock(QLabel *caption, QWidget *control)
{
    auto *block = new QBoxLayout(QBoxLayout::LeftToRight);
    block->addWidget(caption);
    block->addWidget(control);
    return block;
}

} // namespace

void ShopWindow::buildStoreEditPage()
{
    QWidget *page = addPage();

    shopEditIconLabel = new QLabel(page);
    shopEditIconLabel->setObjectName(QStringLiteral("shopEditIconLabel"));
    shopEditIconLabel->setAlignment(Qt::AlignCenter);
    auto *help = PageKit::button(page, QStringLiteral("storeEditHelpButton"), QString(),
                                 QStringLiteral(":/img/question.png"));
    connect(help, &QPushButton::clicked, this, &ShopWindow::addShopHelp);
    auto *back = PageKit::button(page, QStringLiteral("storeEditBackButton"), QString(),
                                 QStringLiteral(":/img/back.svg"));
    connect(back, &QPushButton::clicked, this, &ShopWindow::addShopCancelClicked);

    auto *nameCaption = new QLabel(tr("Store"), page);
    auto *categoryCaption = new QLabel(tr("Category"), page);
    auto *coordsCaption = new QLabel(tr("GPS"), page);
    shopNameEdit = new QLineEdit(page);
    shopNameEdit->setObjectName(QStringLiteral("shopNameEdit"));
    // The buddy link ties the caption to its control, so assistive tools can announce the field by
    // its caption.
    nameCaption->setBuddy(shopNameEdit);
    shopNameEdit->setAlignment(Qt::AlignCenter);
    shopNameEdit->setMaximumWidth(maxControlWidth);
    shopCategoryButton = new ElidingButton(textClickToSelect, page);
    shopCategoryButton->setObjectName(QStringLiteral("shopCategoryButton"));
    categoryCaption->setBuddy(shopCategoryButton);
    shopCategoryButton->setMaximumWidth(maxControlWidth);
    shopCoordsButton = new ElidingButton(tr("set Coords"), page);
    shopCoordsButton->setObjectName(QStringLiteral("shopCoordsButton"));
    coordsCaption->setBuddy(shopCoordsButton);
    shopCoordsButton->setMaximumWidth(maxControlWidth);
    PageKit::alignCaptions(pageStack->font(), { nameCaption, categoryCaption, coordsCaption });
    connect(shopCategoryButton, &QPushButton::clicked, this, &ShopWindow::showCategoriesClicked);
    connect(shopCoordsButton, &QPushButton::clicked, this, &ShopWindow::manualEnterGps);

    saveShopButton = PageKit::button(page, QStringLiteral("saveShopButton"), tr("Save"),
                                     QStringLiteral(":/img/commit.png"));
    deleteShopButton = PageKit::button(page, QStringLiteral("deleteShopButton"), tr("Delete"),
                                       QStringLiteral(":/img/trash.svg"));
    // No store is loaded when the page is built, so there is nothing to delete until
    // fillShopEditPage turns this on.
    deleteShopButton->setEnabled(false);
    connect(saveShopButton, &QPushButton::clicked, this, &ShopWindow::addShopConfirmClicked);
    connect(deleteShopButton, &QPushButton::clicked, this, &ShopWindow::deleteShopClicked);
    PageKit::growVertically(
        { shopNameEdit, shopCategoryButton, shopCoordsButton, saveShopButton, deleteShopButton });
    PageKit::oneLineTall({ shopNameEdit });

    auto *header = new QBoxLayout(QBoxLayout::TopToBottom);
    header->addWidget(shopEditIconLabel);
    header->addStretch();
    header->addWidget(help);
    header->addStretch();
    header->addWidget(back);

    auto *fields = new QBoxLayout(QBoxLayout::TopToBottom);
    QBoxLayout *nameBlock = fieldBlock(nameCaption, shopNameEdit);
    nameBlock->addWidget(PageKit::nameCounter(shopNameEdit, storeNameMaxLength));
    fields->addLayout(nameBlock);
    fields->addWidget(PageKit::separator(page));
    fields->addLayout(fieldBlock(categoryCaption, shopCategoryButton));
    fields->addWidget(PageKit::separator(page));
    fields->addLayout(fieldBlock(coordsCaption, shopCoordsButton));

    shopEditBox = new QBoxLayout(QBoxLayout::LeftToRight);
    shopEditBox->setObjectName(QStringLiteral("shopEditBox"));
    shopEditBox->addLayout(header);
    shopEditBox->addWidget(PageKit::separator(page, QFrame::VLine));
    shopEditBox->addLayout(fields, 1);

    auto *bottom = new CommandRow;
    bottom->setSpacing(0);
    bottom->addWidget(saveShopButton);
    bottom->addWidget(deleteShopButton);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(shopEditBox, 1);
    layout->addWidget(PageKit::separator(page));
    layout->addLayout(bottom);
}

// Opens the form empty for a new store. editedStoreId is left as it was, because the id of a new
// store is only chosen in addShopConfirmClicked.
void ShopWindow::addShopClicked()
{
    ensurePage(StoreEditPage);
    storeEditReturnPage = currentPage();
    shopEditIconLabel->setPixmap(
        PageKit::scaledPicture(QStringLiteral(":/img/storeAdd.png"), PageKit::actionIconSize));
    shopNameEdit->clear();
    shopCategoryButton->setText(textClickToSelect);
    // Drops any earlier entry. Without this, coordinates typed for another store would be written
    // for the new one on Save.
    coordsSet = false;
    if (gpsAvailable) {
        shopCoordsButton->setText(tr("(set Coordinates)"));
        shopCoordsButton->setEnabled(true);
    } else {
        shopCoordsButton->setText(tr("(GPS is not Available)"));
        shopCoordsButton->setEnabled(false);
    }
    // deleteShopConfirm works on editedStoreId, which may still name a store edited earlier, so
    // Delete has to stay off while adding.
    deleteShopButton->setEnabled(false);
    // Null receiver and slot remove every connection of this signal. Otherwise Save could run both
    // the add and the edit slot, and each reopening of the form would add one more call per click.
    disconnect(saveShopButton, &QPushButton::clicked, nullptr, nullptr);
    connect(saveShopButton, &QPushButton::clicked, this, &ShopWindow::addShopConfirmClicked);
    showPage(StoreEditPage);
}

// Fixes the target and the return page before the form is shown. editedStoreId is a copy, so
// loading, updating and deleting all refer to the store that was current at this moment.
void ShopWindow::editShopClicked()
{
    editedStoreId = currentStoreId;
    storeEditReturnPage = currentPage();
    fillShopEditPage();
}

// Loads the store named by editedStoreId into the form and puts Save into edit mode. The caller
// sets editedStoreId and storeEditReturnPage first; neither is set here.
void ShopWindow::fillShopEditPage()
{
    ensurePage(StoreEditPage);
    shopEditIconLabel->setPixmap(
        PageKit::scaledPicture(QStringLiteral(":/img/storeEdit.png"), PageKit::actionIconSize));
    deleteShopButton->setEnabled(true);
    disconnect(saveShopButton, &QPushButton::clicked, nullptr, nullptr);
    connect(saveShopButton, &QPushButton::clicked, this, &ShopWindow::editShopConfirmClicked);

    QSqlQuery store;
    store.exec(QStringLiteral("select * from magazin where id = %1").arg(editedStoreId));
    // A NULL categoryid also reads as 0 through toInt, so a store without a category and a store
    // row that was not found take the same path below.
    int categoryId = 0;
    if (store.next()) {
        shopNameEdit->setText(store.value(QStringLiteral("name")).toString());
        categoryId = store.value(QStringLiteral("categoryid")).toInt();
    }
    const QString category = categoryNameById(categoryId);
    if (!category.isEmpty()) {
        PageKit::setNameText(shopCategoryButton, category);
        currentCategoryId = categoryId;
    } else {
        shopCategoryButton->setText(textClickToSelect);
        currentCategoryId = 0;
    }
    // Stored coordinates are only reported on the button, not loaded as an entry. With the flag
    // down, saving just a new name leaves the gpscoord row untouched.
    coordsSet = false;
    if (gpsAvailable) {
        shopCoordsButton->setEnabled(true);
        QSqlQuery coords;
        coords.exec(QStringLiteral("select * from gpscoord where id = %1").arg(editedStoreId));
        // The same words whether or not the GPS option is on: the button says what is stored.
        shopCoordsButton->setText(coords.next() ? tr("coords is set (edit...)")
                                                : tr("(enter GPS)"));
    } else {
        shopCoordsButton->setText(tr("(GPS is not Available)"));
        shopCoordsButton->setEnabled(false);
    }
    showPage(StoreEditPage);
}

// Turns the category shown on the button back into its id by looking up the name;
// currentCategoryId is not consulted. If no category has that name, as with the prompt text of an
// unset button, the result is a null of type int, which is bound as NULL in the store row.
QVariant ShopWindow::shopCategoryValue() const
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select id from category where name = ?"));
    query.addBindValue(PageKit::nameText(shopCategoryButton));
    if (query.exec() && query.next())
        return query.value(0).toInt();
    return QVariant(QMetaType::fromType<int>());
}

// Returns true when there is nothing to check, so a store without coordinates can be saved. Both
// save slots call it before their transaction, and storeEnteredCoordinates relies on that, as it
// does no range check itself.
bool ShopWindow::enteredCoordinatesFit()
{
    if (!shopCoordsButton->isEnabled() || !coordsSet)
        return true;
    // The check works on local copies. The members take the normalized pair only after it is
    // accepted, so a refused entry stays as the user gave it.
    double latitude = editLatitude;
    double longitude = editLongitude;
    if (!CoordForms::normalizePair(latitude, longitude)) {
        showMessage(tr("Coordinates out of Range"),
                    tr("Latitude must lie between -90 and 90 degrees and longitude between "
                       "-180 and 180 degrees."),
                    QStringLiteral(":/img/warning_r.svg"), StoreEditPage);
        return false;
    }
    editLatitude = latitude;
    editLongitude = longitude;
    return true;
}

bool ShopWindow::storeEnteredCoordinates(int storeId)
{
    if (!shopCoordsButton->isEnabled() || !coordsSet)
        return true;
    // A receiver that sends RMC before GGA gives no altitude; the column takes 0 for it.
    const double altitude = std::isfinite(double(editAltitude)) ? double(editAltitude) : 0.0;
    // Bound as the texts the rows have always held (eight digits, centimetres); the column's
    // affinity stores them as numbers.
    return KestrovaDb::exec(QStringLiteral("delete from gpscoord where id = ?"), { storeId })
        && KestrovaDb::exec(QStringLiteral("insert into gpscoord values (?, ?, ?, ?)"),
                            { storeId, QString::number(double(editLatitude), 'g', 8),
                              QString::number(double(editLongitude), 'g', 8),
                              QString::number(altitude, 'f', 2) });
}

// Checks run from cheap to costly and stop at the first failure, before an id is taken or anything
// is written. The form stays open with its contents, so the user can correct them.
void ShopWindow::addShopConfirmClicked()
{
    const QString name = shopNameEdit->text();
    if (name.isEmpty()) {
        showNameEmptyWarning();
        return;
    }
    if (!PageKit::nameFits(shopNameEdit, storeNameMaxLength))
        return;
    if (!enteredCoordinatesFit())
        return;
    const QVariant category = shopCategoryValue();
    const int id = KestrovaDb::nextId(KestrovaDb::IdTable::Magazin);
    // The store and its coordinates land together.
    const bool saved = KestrovaDb::inTransaction([&] {
        // The values are positional and follow the column order of magazin. If this insert fails,
        // the && skips the coordinates and the false result reports the whole save as failed.
        return KestrovaDb::exec(QStringLiteral("insert into magazin values (?, ?, ?, NULL)"),
                                { id, name, category })
            && storeEnteredCoordinates(id);
    });
    if (!saved) {
        showSaveFailedMessage(StoreEditPage);
        return;
    }
    if (storeEditReturnPage == StoreListPage) {
        // Only a new row to choose from: the page that opened the list keeps its store until
        // the user selects one, so what it shows and what it acts on stay the same.
        auto *row = new QListWidgetItem(name);
        // The roles match those set in viewShopsClicked: the id in UserRole, which
        // selectShopClicked reads back, and the category name in the next one, left unset when
        // there is none. The row goes to the end and falls into name order when the list is next
        // filled.
        row->setData(Qt::UserRole, id);
        if (!category.isNull())
            row->setData(Qt::UserRole + 1, PageKit::nameText(shopCategoryButton));
        shopList->addItem(row);
        shopList->scrollToItem(row);
        showPage(StoreListPage);
    } else {
        // shopsClicked shows whatever currentStoreId names, so the new id has to be set first.
        currentStoreId = id;
        shopsClicked();
    }
}

// Takes the same checks as adding but updates the row of editedStoreId. It ends on the stores page
// through shopsClicked rather than on storeEditReturnPage.
void ShopWindow::editShopConfirmClicked()
{
    const QString name = shopNameEdit->text();
    if (name.isEmpty()) {
        showNameEmptyWarning();
        return;
    }
    if (!PageKit::nameFits(shopNameEdit, storeNameMaxLength))
        return;
    if (!enteredCoordinatesFit())
        return;
    const QVariant category = shopCategoryValue();
    const int id = editedStoreId;
    const bool saved = KestrovaDb::inTransaction([&] {
        return KestrovaDb::exec(
                   QStringLiteral("update magazin set name = ?, categoryid = ?, gpsid = NULL "
                                  "where id = ?"),
                   { name, category, id })
            && storeEnteredCoordinates(id);
    });
    if (!saved) {
        showSaveFailedMessage(StoreEditPage);
        return;
    }
    currentStoreId = id;
    shopsClicked();
}

// Nothing was written while the form was open, so leaving needs no undo. Both ways of opening the
// form set its fields again.
void ShopWindow::addShopCancelClicked()
{
    showPage(storeEditReturnPage);
}

// Only asks; the rows are removed in deleteShopConfirm, which is handed over as the action to run.
// editedStoreId must keep its value until then, since the name passed here is just for the
// question.
void ShopWindow::deleteShopClicked()
{
    askConfirmation(tr("Deleting Store"), tr("Are You really want to delete store named '%1' ?"),
                    shopNameEdit->text(), &ShopWindow::deleteShopConfirm, StoreEditPage);
}

// Removes the store named by editedStoreId with everything that refers to it. The steps are
// chained with &&, so the first failure skips the rest and the form stays open with a message.
void ShopWindow::deleteShopConfirm()
{
    const int id = editedStoreId;
    // The store's lists let go of it, or the next store to get its id would inherit them.
    const bool deleted = KestrovaDb::inTransaction([id] {
        return KestrovaDb::exec(QStringLiteral("delete from gpscoord where id = %1").arg(id))
            && KestrovaDb::exec(QStringLiteral("delete from magazin where id = %1").arg(id))
            && KestrovaDb::exec(
                   QStringLiteral("update shoplist set magazinid = 0 where magazinid = %1").arg(id))
            && WalkLog::forgetStore(id);
    });
    if (!deleted) {
        showSaveFailedMessage(StoreEditPage);
        return;
    }
    // 0 means no store selected. shopsClicked then shows the not-selected texts and disables Edit,
    // instead of looking for the deleted row.
    currentStoreId = 0;
    shopsClicked();
}
