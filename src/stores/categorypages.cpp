/*
 * Lists the store categories, lets one be picked, and adds, renames or deletes them.
 * showCategoriesClicked() remembers the page it was called from, fills the list from the database
 * and shows it; Select stores the chosen id in currentCategoryId and returns to that page.
 * Editing, renaming and deleting all work on the list's current row, whose database id lies in
 * Qt::UserRole. Each change goes to the database first and reaches the list only when that
 * succeeded, so the two stay in step without rereading the table.
 */
#include "shopwindow.h"

#include "commandrow.h"
#include "database.h"
#include "pagekit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>

namespace {
// Shared by the counter beside the field and the checks before saving, so the limit shown and the
// limit applied are the same.
constexpr int categoryNameMaxLength = 25;
}

void ShopWindow::buildCategoryListPage()
{
    QWidget *page = addPage();

    auto *help = PageKit::button(page, QStringLiteral("categoryListHelpButton"), QString(),
                                 QStringLiteral(":/img/question.png"), PageKit::headerIconSize);
    connect(help, &QPushButton::clicked, this, &ShopWindow::categoryListHelp);
    auto *back = PageKit::button(page, QStringLiteral("categoryListBackButton"), QString(),
                                 QStringLiteral(":/img/back.svg"), PageKit::headerIconSize);
    categoryList = PageKit::listWidget(page, QStringLiteral("categoryList"));
    auto *add = PageKit::button(page, QStringLiteral("categoryListAddButton"), QString(),
                                QStringLiteral(":/img/plus.svg"));
    add->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *select = PageKit::button(page, QStringLiteral("categoryListSelectButton"), tr("Select"),
                                   QStringLiteral(":/img/commit.png"));
    connect(back, &QPushButton::clicked, this, &ShopWindow::backFromCategoryClicked);
    connect(add, &QPushButton::clicked, this, &ShopWindow::addCategoryClicked);
    connect(select, &QPushButton::clicked, this, &ShopWindow::selectCategoryClicked);
    // Only single taps are connected here; categoryItemClicked() decides whether a tap merely
    // marks a row or opens it.
    connect(categoryList, &QListWidget::itemClicked, this, &ShopWindow::categoryItemClicked);

    auto *header = new QHBoxLayout;
    header->addWidget(PageKit::picture(page, QStringLiteral("categoryListPicture"),
                                       QStringLiteral(":/img/bee.png"), QSize(48, 48)));
    header->addStretch();
    header->addWidget(help);
    header->addStretch();
    header->addWidget(back);

    categoryListBox = new QBoxLayout(QBoxLayout::LeftToRight);
    categoryListBox->setObjectName(QStringLiteral("categoryListBox"));
    categoryListBox->addWidget(categoryList);
    categoryListBox->addWidget(add);

    auto *selectRow = new QHBoxLayout;
    selectRow->addWidget(select);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(header);
    layout->addWidget(PageKit::separator(page));
    layout->addLayout(categoryListBox);
    layout->addWidget(PageKit::separator(page));
    layout->addLayout(selectRow);
}

void ShopWindow::buildCategoryEditPage()
{
    QWidget *page = addPage();

    categoryEditIconLabel = new QLabel(page);
    categoryEditIconLabel->setObjectName(QStringLiteral("categoryEditIconLabel"));
    categoryEditIconLabel->setAlignment(Qt::AlignCenter);
    auto *help = PageKit::button(page, QStringLiteral("categoryEditHelpButton"), QString(),
                                 QStringLiteral(":/img/question.png"));
    connect(help, &QPushButton::clicked, this, &ShopWindow::addCategoryHelp);
    auto *back = PageKit::button(page, QStringLiteral("categoryEditBackButton"), QString(),
                                 QStringLiteral(":/img/back.svg"));
    connect(back, &QPushButton::clicked, this, &ShopWindow::addCategoryCancelClicked);
    auto *caption = new QLabel(tr("Category"), page);
    categoryNameEdit = new QLineEdit(page);
    categoryNameEdit->setObjectName(QStringLiteral("categoryNameEdit"));
    caption->setBuddy(categoryNameEdit);
    categoryNameEdit->setAlignment(Qt::AlignCenter);
    saveCategoryButton = PageKit::button(page, QStringLiteral("saveCategoryButton"), tr("Save"),
                                         QStringLiteral(":/img/commit.png"));
    deleteCategoryButton = PageKit::button(page, QStringLiteral("deleteCategoryButton"),
                                           tr("Delete"), QStringLiteral(":/img/trash.svg"));
    // Off until editCurrentCategory() turns it on: a category being added has no row to delete.
    deleteCategoryButton->setEnabled(false);
    // Only the first setting of the Save button: addCategoryClicked() and editCurrentCategory()
    // replace this connection each time they open the page.
    connect(saveCategoryButton, &QPushButton::clicked, this,
            &ShopWindow::addCategoryConfirmClicked);
    connect(deleteCategoryButton, &QPushButton::clicked, this, &ShopWindow::deleteCategoryClicked);
    PageKit::growVertically({ categoryNameEdit, saveCategoryButton, deleteCategoryButton });
    PageKit::oneLineTall({ categoryNameEdit });

    auto *header = new QBoxLayout(QBoxLayout::TopToBottom);
    header->addWidget(categoryEditIconLabel);
    header->addStretch();
    header->addWidget(help);
    header->addStretch();
    header->addWidget(back);

    auto *nameRow = new QBoxLayout(QBoxLayout::LeftToRight);
    nameRow->addWidget(caption);
    nameRow->addWidget(categoryNameEdit, 1);
    nameRow->addWidget(PageKit::nameCounter(categoryNameEdit, categoryNameMaxLength));
    auto *fields = new QBoxLayout(QBoxLayout::TopToBottom);
    fields->addLayout(nameRow);

    categoryEditBox = new QBoxLayout(QBoxLayout::LeftToRight);
    categoryEditBox->setObjectName(QStringLiteral("categoryEditBox"));
    categoryEditBox->addLayout(header);
    categoryEditBox->addWidget(PageKit::separator(page, QFrame::VLine));
    categoryEditBox->addLayout(fields, 1);

    auto *bottom = new CommandRow;
    bottom->setSpacing(0);
    bottom->addWidget(saveCategoryButton);
    bottom->addWidget(deleteCategoryButton);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(categoryEditBox, 1);
    layout->addWidget(PageKit::separator(page));
    layout->addLayout(bottom);
}

void ShopWindow::showCategoriesClicked()
{
    // Has to be read before showPage() makes the list the current page, or Select and Back would
    // lead back to the list itself.
    categoryListReturnPage = currentPage();
    showPage(CategoryListPage);
    categoryList->clear();
    // Row 0 is the fallback when currentCategoryId matches none of the categories read.
    int selectRow = 0;
    QSqlQuery categories;
    categories.exec(QStringLiteral("select * from category order by name"));
    while (categories.next()) {
        auto *item = new QListWidgetItem(categories.value(QStringLiteral("name")).toString());
        const int id = categories.value(QStringLiteral("id")).toInt();
        item->setData(Qt::UserRole, id);
        categoryList->addItem(item);
        // The row was just appended, so its index is the count less one: a match on the third
        // category read gives 3 - 1 = 2.
        if (id == currentCategoryId)
            selectRow = categoryList->count() - 1;
    }
    // Some row is always current, so Select never needs a tap first.
    categoryList->setCurrentRow(selectRow);
}

void ShopWindow::selectCategoryForTracking()
{
    showCategoriesClicked();
}

void ShopWindow::shopListSelectCategory()
{
    showCategoriesClicked();
}

void ShopWindow::backFromCategoryClicked()
{
    showPage(categoryListReturnPage);
}

void ShopWindow::selectCategoryClicked()
{
    const QListWidgetItem *item = categoryList->currentItem();
    // An empty list has no current item; the warning is shown and currentCategoryId keeps its
    // value.
    if (!item) {
        showNotSelectedWarning();
        return;
    }
    currentCategoryId = item->data(Qt::UserRole).toInt();
    // Only the button of the page that opened the list takes the new name. The tracking button may
    // not exist yet, hence the extra test; for other return pages just the id changes.
    if (categoryListReturnPage == TrackingPage && trackCategoryButton)
        PageKit::setNameText(trackCategoryButton, item->text());
    else if (categoryListReturnPage == StoreEditPage)
        PageKit::setNameText(shopCategoryButton, item->text());
    showPage(categoryListReturnPage);
}

void ShopWindow::categoryItemClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    const int id = item->data(Qt::UserRole).toInt();
    // The first tap on a row only notes its id, and the next tap on the same row opens it. With
    // taps on ids 4, 7 and 7, the first two are noted and the third opens category 7. A tap on
    // another row in between starts the count over.
    if (id != lastClickedCategoryId) {
        lastClickedCategoryId = id;
        return;
    }
    editCurrentCategory();
}

void ShopWindow::categoryItemActivated(QListWidgetItem *item)
{
    Q_UNUSED(item);
    editCurrentCategory();
}

void ShopWindow::addCategoryClicked()
{
    // Comes first because the icon, the name field and the buttons used below belong to the edit
    // page.
    ensurePage(CategoryEditPage);
    categoryEditIconLabel->setPixmap(
        PageKit::scaledPicture(QStringLiteral(":/img/categAdd.png"), PageKit::actionIconSize));
    categoryNameEdit->clear();
    deleteCategoryButton->setEnabled(false);
    // Drops whichever save slot was connected before. Without this, connections would pile up and
    // one tap on Save could run both the adding and the renaming slot.
    disconnect(saveCategoryButton, &QPushButton::clicked, nullptr, nullptr);
    connect(saveCategoryButton, &QPushButton::clicked, this,
            &ShopWindow::addCategoryConfirmClicked);
    showPage(CategoryEditPage);
}

void ShopWindow::editCurrentCategory()
{
    ensurePage(CategoryEditPage);
    const QListWidgetItem *item = categoryList->currentItem();
    // Without a current row there is no name to load, so the list page simply stays up.
    if (!item)
        return;
    categoryEditIconLabel->setPixmap(
        PageKit::scaledPicture(QStringLiteral(":/img/categEdit.png"), PageKit::actionIconSize));
    categoryNameEdit->setText(item->text());
    // Deleting makes sense only here, where the page stands for an existing row.
    deleteCategoryButton->setEnabled(true);
    disconnect(saveCategoryButton, &QPushButton::clicked, nullptr, nullptr);
    connect(saveCategoryButton, &QPushButton::clicked, this,
            &ShopWindow::editCategoryConfirmClicked);
    showPage(CategoryEditPage);
}

void ShopWindow::addCategoryConfirmClicked()
{
    const QString name = categoryNameEdit->text();
    if (name.isEmpty()) {
        showNameEmptyWarning();
        return;
    }
    // Runs before an id is requested, so a refused name leaves both the database and the list
    // alone.
    if (!PageKit::nameFits(categoryNameEdit, categoryNameMaxLength))
        return;
    const int id = KestrovaDb::nextId(KestrovaDb::IdTable::Category);
    // The values go in by position, so id and name must keep the order of the table's columns.
    if (!KestrovaDb::exec(QStringLiteral("insert into category values (?, ?)"), { id, name })) {
        showSaveFailedMessage(CategoryEditPage);
        return;
    }
    auto *row = new QListWidgetItem(name);
    // The same id that went into the table, so the new row can be picked, renamed or deleted at
    // once without rereading the list.
    row->setData(Qt::UserRole, id);
    categoryList->addItem(row);
    showPage(CategoryListPage);
    // Makes the new category the current row, so a tap on Select takes it straight away.
    categoryList->setCurrentItem(row);
}

void ShopWindow::editCategoryConfirmClicked()
{
    const QString name = categoryNameEdit->text();
    if (name.isEmpty()) {
        showNameEmptyWarning();
        return;
    }
    if (!PageKit::nameFits(categoryNameEdit, categoryNameMaxLength))
        return;
    // The edit page keeps no id of its own: the row to rename is the one still current in the list
    // behind it.
    QListWidgetItem *row = categoryList->currentItem();
    if (!row)
        return;
    if (!KestrovaDb::exec(QStringLiteral("update category set name = ? where id = ?"),
                          { name, row->data(Qt::UserRole).toInt() })) {
        showSaveFailedMessage(CategoryEditPage);
        return;
    }
    // Reached only after the update succeeded; on failure the list goes on showing the stored
    // name.
    row->setText(name);
    showPage(CategoryListPage);
}

void ShopWindow::addCategoryCancelClicked()
{
    showPage(CategoryListPage);
}

void ShopWindow::deleteCategoryClicked()
{
    // Nothing is deleted at this point: deleteCategoryConfirm() is handed over as the step that
    // does it.
    askConfirmation(tr("Deleting Category"), tr("Are You really want to delete category '%1' ?"),
                    categoryNameEdit->text(), &ShopWindow::deleteCategoryConfirm, CategoryEditPage);
}

void ShopWindow::deleteCategoryConfirm()
{
    const QListWidgetItem *row = categoryList->currentItem();
    if (!row)
        return;
    // Copied out of the row so that the transaction depends on a plain number and not on the list
    // item.
    const int id = row->data(Qt::UserRole).toInt();
    // Stores lose the category in the same change that removes it.
    const bool deleted = KestrovaDb::inTransaction([id] {
        // The stores are released first, and the && skips the delete when that update fails, so
        // the function then reports failure with the category still in place.
        return KestrovaDb::exec(
                   QStringLiteral("update magazin set categoryid = NULL where categoryid = %1")
                       .arg(id))
            && KestrovaDb::exec(QStringLiteral("delete from category where id = %1").arg(id));
    });
    if (!deleted) {
        showSaveFailedMessage(CategoryEditPage);
        return;
    }
    // takeItem() removes the row from the list but leaves its ownership to the caller, so it is
    // deleted here. row must not be used after this.
    delete categoryList->takeItem(categoryList->row(row));
    showPage(CategoryListPage);
}
