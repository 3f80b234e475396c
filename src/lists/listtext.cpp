/*
 * Moves lists in and out of the program as plain text. Sharing reads the list from the database,
 * puts the text on the clipboard and then offers to save it to a file. Pasting goes the other way:
 * clipboard or file text is parsed by a preview in a dialog, and the accepted items become rows of
 * itemsList without any database write here. Both file dialogs are reached through replaceable
 * choosers.
 */
#include "shopwindow.h"

#include "itemunits.h"
#include "pagekit.h"
#include "pastepreview.h"
#include "plaintext.h"
#include "qslistdelegate.h"
#include "transientbanner.h"

#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QVBoxLayout>

// The list edit page's "Share as text" and the items page's "Paste items".

namespace {

constexpr int bannerMs = 3000;
// A pasted file is read only this far: a shopping list is never bigger.
constexpr qint64 maxPasteFileBytes = 1 << 20;

QString listName(int listId)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("select name from shoplist where id = ?"));
    q.addBindValue(listId);
    // An empty string stands both for a failed query and for a list that is not there.
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

} // namespace

// The chooser is made once, on the first call, and handed out by reference, so assigning to the
// result replaces the dialog for later saves. An empty path from it means the user cancelled.
ShopWindow::FileChooser &ShopWindow::listTextSaver()
{
    static FileChooser chooser = [](QWidget *parent, const QString &caption,
                                    const QString &directory, const QString &filter) {
        return QFileDialog::getSaveFileName(parent, caption, directory, filter);
    };
    return chooser;
}

ShopWindow::FileChooser &ShopWindow::pasteFileChooser()
{
    static FileChooser chooser = [](QWidget *parent, const QString &caption,
                                    const QString &directory, const QString &filter) {
        return QFileDialog::getOpenFileName(parent, caption, directory, filter);
    };
    return chooser;
}

void ShopWindow::addListShareTextButton(QWidget *page, QVBoxLayout *form)
{
    auto *share = PageKit::button(page, QStringLiteral("listShareTextButton"), tr("Share as text"),
                                  QString());
    share->setAccessibleName(tr("Share as text"));
    connect(share, &QPushButton::clicked, this, &ShopWindow::shareListAsTextClicked);
    form->addWidget(share);
}

QString ShopWindow::listAsText(int listId) const
{
    QSqlQuery q;
    // The left join keeps a list that has no matching store; its store name then reads as an empty
    // string.
    q.prepare(QStringLiteral("select s.name, m.name from shoplist s left join magazin m on m.id = "
                             "s.magazinid where s.id = ?"));
    q.addBindValue(listId);
    if (!q.exec() || !q.next())
        return QString();
    const QString name = q.value(0).toString();
    const QString store = q.value(1).toString();
    // Units are kept apart from the purchase rows and looked up by purchase id below. An item
    // without an entry gets an empty unit.
    const QHash<int, QString> units = ItemUnits::ofList(listId);
    QList<PlainText::Item> items;
    QSqlQuery rows;
    rows.prepare(QStringLiteral("select id, name, amount, checkstate from purchase where "
                                "shoplistid = ? order by rowid"));
    rows.addBindValue(listId);
    rows.exec();
    while (rows.next())
        items.append({ rows.value(1).toString(), rows.value(2).toInt(),
                       units.value(rows.value(0).toInt()), rows.value(3).toInt() != 0 });
    return PlainText::listText(name, store, items);
}

void ShopWindow::shareListAsTextClicked()
{
    if (editedListId == 0)
        return;
    // The copy is made before the question is asked, so the text is on the clipboard whatever the
    // user answers about the file.
    QGuiApplication::clipboard()->setText(listAsText(editedListId));
    askConfirmation(tr("List copied as text"),
                    tr("'%1' is on the clipboard. Save it to a text file too?"),
                    listName(editedListId), &ShopWindow::saveListTextToFile, ListEditPage);
}

void ShopWindow::saveListTextToFile()
{
    showPage(ListEditPage);
    const QString name = listName(editedListId);
    const QString path = listTextSaver()(this, tr("Save the list as text"),
                                         QDir::home().filePath(name + QStringLiteral(".txt")),
                                         tr("Text files (*.txt)"));
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only in commit(). When opening
    // or writing fails, the chain stops before the commit and a file already at that path keeps
    // its old content. The text is built afresh from the database, not taken from the clipboard,
    // which may have changed since.
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly)
        && file.write(listAsText(editedListId).toUtf8()) >= 0 && file.commit();
    TransientBanner::information(this,
                                 written
                                     ? tr("Saved as %1").arg(QDir::toNativeSeparators(path))
                                     : tr("Could not write %1").arg(QDir::toNativeSeparators(path)),
                                 bannerMs);
}

void ShopWindow::addItemsPasteButton(QWidget *page, QLayout *row)
{
    auto *paste
        = PageKit::button(page, QStringLiteral("itemsPasteButton"), tr("Paste items"), QString());
    paste->setAccessibleName(tr("Paste items"));
    connect(paste, &QPushButton::clicked, this, &ShopWindow::pasteItemsClicked);
    row->addWidget(paste);
}

void ShopWindow::pasteItemsClicked()
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("pasteItemsDialog"));
    dialog->setWindowTitle(tr("Paste items"));
    // The dialog is shown with open(), which returns at once, so it has to outlive this method on
    // the heap and delete itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *preview = new PastePreview(dialog);
    preview->setObjectName(QStringLiteral("pastePreview"));
    auto *fromFile = new QPushButton(tr("From file…"), dialog);
    fromFile->setObjectName(QStringLiteral("pasteFileButton"));
    fromFile->setAccessibleName(tr("Paste from a file"));
    auto *add = new QPushButton(tr("Add"), dialog);
    add->setObjectName(QStringLiteral("pasteAddButton"));
    add->setAccessibleName(tr("Add the items"));
    add->setDefault(true);
    auto *cancel = new QPushButton(tr("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("pasteCancelButton"));
    cancel->setAccessibleName(tr("Cancel"));

    // Every change of text goes through here, so Add is enabled only while the preview has items.
    // The button handler below takes a copy of this lambda, because the local one is gone by the
    // time a button is clicked.
    const auto show = [preview, add](const QString &text) {
        preview->showText(text);
        add->setEnabled(!preview->items().isEmpty());
    };
    show(QGuiApplication::clipboard()->text());
    connect(fromFile, &QPushButton::clicked, dialog, [this, dialog, show] {
        const QString path = pasteFileChooser()(dialog, tr("Paste items from a file"),
                                                QDir::homePath(), tr("Text files (*.txt)"));
        // Cancelling, like a file that cannot be opened, leaves the previewed text as it was.
        if (path.isEmpty())
            return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            TransientBanner::information(this, tr("Could not read %1").arg(path), bannerMs);
            return;
        }
        // The size limit counts bytes, so in a longer file it may cut a UTF-8 character in two;
        // fromUtf8 then puts a replacement character at the end instead of failing.
        show(QString::fromUtf8(file.read(maxPasteFileBytes)));
    });
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(add, &QPushButton::clicked, dialog, [this, dialog, preview] {
        // Into the working copy, like items added one by one: saved with OK.
        for (const PlainText::Item &item : preview->items()) {
            auto *row = new QListWidgetItem(item.name);
            // An id of 0 marks a row that is not stored yet, the same convention by which
            // ListLogic::SavePlan tells inserts from updates.
            row->setData(Qt::UserRole, 0);
            row->setData(Qt::UserRole + 1, item.amount);
            // Without a unit the role is left unset, rather than set to an empty string.
            if (!item.unit.isEmpty())
                row->setData(QsListDelegate::unitRole, item.unit);
            itemsList->addItem(row);
        }
        // New rows are appended, so selecting the last row brings the end of the pasted items into
        // view.
        if (itemsList->count() > 0)
            itemsList->setCurrentRow(itemsList->count() - 1);
        dialog->accept();
    });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(fromFile);
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(preview, 1);
    layout->addLayout(buttons);
    dialog->resize(pageStack->size());
    dialog->open();
}
