#include "shopwindow.h"

#include "database.h"
#include "pagekit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>

namespace {

constexpr int storeNameMaxLength = 25;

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
    page->setObjectName(QStringLiteral("storeEditPage"));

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
    shopNameEdit->setAlignment(Qt::AlignCenter);
    shopNameEdit->setMaxLength(storeNameMaxLength);
    shopNameEdit->setMaximumWidth(maxControlWidth);
    shopCategoryButton = new QPushButton(textClickToSelect, page);
    shopCategoryButton->setObjectName(QStringLiteral("shopCategoryButton"));
    shopCategoryButton->setMaximumWidth(maxControlWidth);
    shopCoordsButton = new QPushButton(tr("set Coords"), page);
    shopCoordsButton->setObjectName(QStringLiteral("shopCoordsButton"));
    shopCoordsButton->setMaximumWidth(maxControlWidth);
    PageKit::alignCaptions(pageStack->font(), { nameCaption, categoryCaption, coordsCaption });
    connect(shopCategoryButton, &QPushButton::clicked, this, &ShopWindow::showCategoriesClicked);
    connect(shopCoordsButton, &QPushButton::clicked, this, &ShopWindow::manualEnterGps);

    saveShopButton = PageKit::button(page, QStringLiteral("saveShopButton"), tr("Save"),
                                     QStringLiteral(":/img/commit.png"));
    deleteShopButton = PageKit::button(page, QStringLiteral("deleteShopButton"), tr("Delete"),
                                       QStringLiteral(":/img/trash.svg"));
    deleteShopButton->setEnabled(false);
    connect(saveShopButton, &QPushButton::clicked, this, &ShopWindow::addShopConfirmClicked);
    connect(deleteShopButton, &QPushButton::clicked, this, &ShopWindow::deleteShopClicked);
    PageKit::growVertically(
        { shopNameEdit, shopCategoryButton, shopCoordsButton, saveShopButton, deleteShopButton });

    auto *header = new QBoxLayout(QBoxLayout::TopToBottom);
    header->addWidget(shopEditIconLabel);
    header->addStretch();
    header->addWidget(help);
    header->addStretch();
    header->addWidget(back);

    auto *fields = new QBoxLayout(QBoxLayout::TopToBottom);
    fields->addLayout(fieldBlock(nameCaption, shopNameEdit));
    fields->addWidget(PageKit::separator(page));
    fields->addLayout(fieldBlock(categoryCaption, shopCategoryButton));
    fields->addWidget(PageKit::separator(page));
    fields->addLayout(fieldBlock(coordsCaption, shopCoordsButton));

    shopEditBox = new QBoxLayout(QBoxLayout::LeftToRight);
    shopEditBox->setObjectName(QStringLiteral("shopEditBox"));
    shopEditBox->addLayout(header);
    shopEditBox->addWidget(PageKit::separator(page, QFrame::VLine));
    shopEditBox->addLayout(fields, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(0);
    bottom->addWidget(saveShopButton);
    bottom->addWidget(deleteShopButton);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(shopEditBox, 1);
    layout->addWidget(PageKit::separator(page));
    layout->addLayout(bottom);
}

void ShopWindow::addShopClicked()
{
    storeEditReturnPage = currentPage();
    shopEditIconLabel->setPixmap(
        PageKit::scaledPicture(QStringLiteral(":/img/storeAdd.png"), PageKit::actionIconSize));
    shopNameEdit->clear();
    shopCategoryButton->setText(textClickToSelect);
    coordsSet = false;
    if (gpsAvailable) {
        shopCoordsButton->setText(tr("(set Coordinates)"));
        shopCoordsButton->setEnabled(true);
    } else {
        shopCoordsButton->setText(tr("(GPS is not Available)"));
        shopCoordsButton->setEnabled(false);
    }
    deleteShopButton->setEnabled(false);
    disconnect(saveShopButton, &QPushButton::clicked, nullptr, nullptr);
    connect(saveShopButton, &QPushButton::clicked, this, &ShopWindow::addShopConfirmClicked);
    showPage(StoreEditPage);
}

void ShopWindow::editShopClicked()
{
    editedStoreId = currentStoreId;
    storeEditReturnPage = currentPage();
    fillShopEditPage();
}

void ShopWindow::fillShopEditPage()
{
    shopEditIconLabel->setPixmap(
        PageKit::scaledPicture(QStringLiteral(":/img/storeEdit.png"), PageKit::actionIconSize));
    deleteShopButton->setEnabled(true);
    disconnect(saveShopButton, &QPushButton::clicked, nullptr, nullptr);
    connect(saveShopButton, &QPushButton::clicked, this, &ShopWindow::editShopConfirmClicked);

    QSqlQuery store;
    store.exec(QStringLiteral("select * from magazin where id = %1").arg(editedStoreId));
    int categoryId = 0;
    if (store.next()) {
        shopNameEdit->setText(store.value(QStringLiteral("name")).toString());
        categoryId = store.value(QStringLiteral("categoryid")).toInt();
    }
    const QString category = categoryNameById(categoryId);
    if (!category.isEmpty()) {
        shopCategoryButton->setText(category);
        currentCategoryId = categoryId;
    } else {
        shopCategoryButton->setText(textClickToSelect);
        currentCategoryId = 0;
    }
    coordsSet = false;
    if (gpsAvailable) {
        shopCoordsButton->setEnabled(true);
        QSqlQuery coords;
        coords.exec(QStringLiteral("select * from gpscoord where id = %1").arg(editedStoreId));
        const bool hasCoords = coords.next();
        if (!gpsEnabled)
            shopCoordsButton->setText(hasCoords ? tr("coords is set (edit...)")
                                                : tr("(enter GPS)"));
    } else {
        shopCoordsButton->setText(tr("(GPS is not Available)"));
        shopCoordsButton->setEnabled(false);
    }
    showPage(StoreEditPage);
}

QVariant ShopWindow::shopCategoryValue() const
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select id from category where name = ?"));
    query.addBindValue(shopCategoryButton->text());
    if (query.exec() && query.next())
        return query.value(0).toInt();
    return QVariant(QMetaType::fromType<int>());
}

bool ShopWindow::storeEnteredCoordinates(int storeId)
{
    if (!shopCoordsButton->isEnabled() || !coordsSet)
        return true;
    // A fix without height gives NaN, which SQL cannot take.
    const double altitude = qIsFinite(editAltitude) ? double(editAltitude) : 0.0;
    return KestrovaDb::exec(QStringLiteral("delete from gpscoord where id = %1").arg(storeId))
        && KestrovaDb::exec(QStringLiteral("insert into gpscoord values (%1, %2, %3, %4)")
                                .arg(storeId)
                                .arg(double(editLatitude), 0, 'g', 8)
                                .arg(double(editLongitude), 0, 'g', 8)
                                .arg(altitude, 0, 'f', 2));
}

void ShopWindow::addShopConfirmClicked()
{
    const QString name = shopNameEdit->text();
    if (name.isEmpty()) {
        showNameEmptyWarning();
        return;
    }
    const QVariant category = shopCategoryValue();
    const int id = KestrovaDb::nextId(KestrovaDb::IdTable::Magazin);
    // The store and its coordinates land together.
    const bool saved = KestrovaDb::inTransaction([&] {
        return KestrovaDb::exec(QStringLiteral("insert into magazin values (?, ?, ?, NULL)"),
                                { id, name, category })
            && storeEnteredCoordinates(id);
    });
    if (!saved) {
        showSaveFailedMessage(StoreEditPage);
        return;
    }
    currentStoreId = id;
    if (storeEditReturnPage == StoreListPage) {
        auto *row = new QListWidgetItem(name);
        row->setData(Qt::UserRole, id);
        if (!category.isNull())
            row->setData(Qt::UserRole + 1, shopCategoryButton->text());
        shopList->addItem(row);
        showPage(StoreListPage);
    } else {
        shopsClicked();
    }
}

void ShopWindow::editShopConfirmClicked()
{
    const QString name = shopNameEdit->text();
    if (name.isEmpty()) {
        showNameEmptyWarning();
        return;
    }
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

void ShopWindow::addShopCancelClicked()
{
    showPage(storeEditReturnPage);
}

void ShopWindow::deleteShopClicked()
{
    askConfirmation(tr("Deleting Store"), tr("Are You really want to delete store named '%1' ?"),
                    shopNameEdit->text(), &ShopWindow::deleteShopConfirm, StoreEditPage);
}

void ShopWindow::deleteShopConfirm()
{
    const int id = editedStoreId;
    // The store's lists let go of it, or the next store to get its id would inherit them.
    const bool deleted = KestrovaDb::inTransaction([id] {
        return KestrovaDb::exec(QStringLiteral("delete from gpscoord where id = %1").arg(id))
            && KestrovaDb::exec(QStringLiteral("delete from magazin where id = %1").arg(id))
            && KestrovaDb::exec(
                   QStringLiteral("update shoplist set magazinid = 0 where magazinid = %1")
                       .arg(id));
    });
    if (!deleted) {
        showSaveFailedMessage(StoreEditPage);
        return;
    }
    currentStoreId = 0;
    shopsClicked();
}
