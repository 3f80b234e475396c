/*
 * Adds the backup and restore buttons to a settings column and carries out what they start. A
 * backup runs in one pass, from the button through a file dialog to KestrovaBackup::backUp. A
 * restore takes two: restoreClicked checks the chosen file and leaves its path in restoreSource,
 * then restoreConfirm, run from the confirmation, takes the path and replaces the database's
 * content. After a successful restore databaseRestored must run, because the window still holds
 * row ids of the old content.
 */
#include "shopwindow.h"

#include "backup.h"
#include "database.h"
#include "elidingbutton.h"
#include "pagekit.h"
#include "sharingservice.h"
#include "synclog.h"

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// Where the dialogs open: among the user's documents, else at home.
QString backupFolder()
{
    // The location can be empty, or name a folder that does not exist, so both are tested before
    // it is used.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

} // namespace

// Returns a reference to a static, so assigning to it swaps the dialog for every window at once. A
// replacement must keep the contract of the default: an empty string means the user cancelled.
ShopWindow::FileChooser &ShopWindow::backupFileChooser()
{
    static FileChooser chooser = [](QWidget *parent, const QString &caption,
                                    const QString &directory, const QString &filter) {
        return QFileDialog::getSaveFileName(parent, caption, directory, filter);
    };
    return chooser;
}

// Works like backupFileChooser(), but the default dialog accepts only a file that exists.
ShopWindow::FileChooser &ShopWindow::restoreFileChooser()
{
    static FileChooser chooser = [](QWidget *parent, const QString &caption,
                                    const QString &directory, const QString &filter) {
        return QFileDialog::getOpenFileName(parent, caption, directory, filter);
    };
    return chooser;
}

void ShopWindow::buildBackupSection(QWidget *content, QVBoxLayout *column)
{
    auto *heading = new QLabel(tr("Backup"), content);
    heading->setAlignment(Qt::AlignCenter);
    auto *backup = new ElidingButton(tr("Back up…"), content);
    backup->setObjectName(QStringLiteral("backupButton"));
    // The visible label is a bare verb; assistive tools read out this fuller name.
    backup->setAccessibleName(tr("Back up the database to a file"));
    connect(backup, &QPushButton::clicked, this, &ShopWindow::backupClicked);
    auto *restore = new ElidingButton(tr("Restore…"), content);
    restore->setObjectName(QStringLiteral("restoreButton"));
    restore->setAccessibleName(tr("Restore the database from a backup"));
    connect(restore, &QPushButton::clicked, this, &ShopWindow::restoreClicked);
    // One above the other: side by side, a portrait window cuts their longer translations.
    column->addWidget(PageKit::separator(content));
    column->addWidget(heading);
    column->addWidget(PageKit::separator(content));
    column->addWidget(backup);
    column->addWidget(restore);
}

void ShopWindow::backupClicked()
{
    // The ISO form is year-month-day with hyphens, so it adds no slash to the path and the files
    // sort by day. A second backup on one day gets the same suggestion, and backUp() replaces an
    // existing target.
    const QString suggested = backupFolder() + QLatin1Char('/')
        + QStringLiteral("kestrova-%1.db").arg(QDate::currentDate().toString(Qt::ISODate));
    const QString target = backupFileChooser()(this, tr("Back up to"), suggested,
                                               tr("Kestrova backups (*.db);;All files (*)"));
    if (target.isEmpty())
        return;
    QString why;
    if (KestrovaBackup::backUp(database, target, &why)) {
        showMessage(tr("Backup saved"),
                    tr("The lists, stores and categories are saved in '%1'.")
                        .arg(QFileInfo(target).fileName()),
                    QStringLiteral(":/img/info.png"), OptionsPage);
        return;
    }
    // The reason is untranslated and meant for the log; the user gets a translated message without
    // it.
    qWarning().noquote() << "kestrova: backup to" << target << "failed -" << why;
    showMessage(tr("Backup failed"),
                tr("No backup could be written to '%1'. Choose another place and try again.")
                    .arg(QFileInfo(target).fileName()),
                QStringLiteral(":/img/error.svg"), OptionsPage);
}

// Any verdict other than NotKestrova gets the "cannot be read" text, so call this only for a file
// that was refused.
void ShopWindow::showRestoreRefused(KestrovaBackup::Verdict verdict, const QString &file)
{
    const QString name = QFileInfo(file).fileName();
    showMessage(tr("Not restored"),
                verdict == KestrovaBackup::Verdict::NotKestrova
                    ? tr("'%1' is not a Kestrova database. Nothing was changed.").arg(name)
                    : tr("'%1' cannot be read as a database: it is damaged or of another kind. "
                         "Nothing was changed.")
                          .arg(name),
                QStringLiteral(":/img/warning_r.svg"), OptionsPage);
}

// True means the caller must stop; the user has already been told why. Without a sync engine there
// is nothing to wait for.
bool ShopWindow::restoreMustWait()
{
    // A sync that runs goes on writing what it read before; it must not write that into the
    // restored lists.
    if (!syncEngine || !syncEngine->isBusy())
        return false;
    showMessage(tr("Not restored"),
                tr("Shared lists are being synced. Try again when the sync has finished."),
                QStringLiteral(":/img/warning_r.svg"), OptionsPage);
    return true;
}

void ShopWindow::restoreClicked()
{
    if (restoreMustWait())
        return;
    const QString source = restoreFileChooser()(this, tr("Restore from"), backupFolder(),
                                                tr("Kestrova backups (*.db);;All files (*)"));
    if (source.isEmpty())
        return;
    // Checked before the question, so nobody confirms a file that cannot be used. restore() checks
    // again, as the file may change while the question is open.
    const KestrovaBackup::Verdict verdict = KestrovaBackup::checkCandidate(source);
    if (verdict != KestrovaBackup::Verdict::Kestrova) {
        showRestoreRefused(verdict, source);
        return;
    }
    // The confirmation calls a member function without arguments, so the path has to travel in a
    // member.
    restoreSource = source;
    askConfirmation(tr("Restore"), tr("Replace all lists, stores and categories by those in '%1'?"),
                    QFileInfo(source).fileName(), &ShopWindow::restoreConfirm, OptionsPage);
}

void ShopWindow::restoreConfirm()
{
    // Asked a second time because a sync may have started while the question was open.
    if (restoreMustWait())
        return;
    QString why;
    // The path is copied before the member is cleared: the messages below need it, and a later
    // confirmation cannot reuse it.
    const QString source = restoreSource;
    restoreSource.clear();
    // Every result except Restored returns from inside the switch, so the window's state is reset
    // only when the content was really replaced.
    switch (KestrovaBackup::restore(database, source, &why)) {
    case KestrovaBackup::RestoreResult::Unreadable:
        showRestoreRefused(KestrovaBackup::Verdict::Unreadable, source);
        return;
    case KestrovaBackup::RestoreResult::NotKestrova:
        showRestoreRefused(KestrovaBackup::Verdict::NotKestrova, source);
        return;
    case KestrovaBackup::RestoreResult::Failed:
        qWarning().noquote() << "kestrova: restore from" << source << "failed -" << why;
        showMessage(tr("Not restored"),
                    tr("'%1' could not be restored. Your lists are as they were.")
                        .arg(QFileInfo(source).fileName()),
                    QStringLiteral(":/img/error.svg"), OptionsPage);
        return;
    case KestrovaBackup::RestoreResult::Restored:
        break;
    }
    databaseRestored();
    showMessage(tr("Restored"),
                tr("The lists, stores and categories are now those of '%1'.")
                    .arg(QFileInfo(source).fileName()),
                QStringLiteral(":/img/info.png"), OptionsPage);
}

void ShopWindow::databaseRestored()
{
    // Every id the window holds names a row of the database before; none may survive.
    if (trackingActive)
        stopTracking();
    trackedStores.clear();
    // NaN marks "no position measured"; 0 would be a valid coordinate.
    trackedMeasuredLatitude = trackedMeasuredLongitude = qQNaN();
    // Zero stands for no row. An old id, say 7, may well exist in the restored database but name a
    // different list, so keeping it would select the wrong one without any error.
    currentShopListId = 0;
    currentStoreId = 0;
    currentCategoryId = 0;
    lastClickedCategoryId = 0;
    editedListId = 0;
    editedStoreId = 0;
    tappedItemId = 0;
    tappedPurchaseId = 0;
    trackStoreId = 0;
    doShoppingOwner = 0;
    itemsLoaded.clear();
    // Comes after the resets, so that the page is not rebuilt from old ids.
    refreshShoppingPage();
    // The restore copies every page, schema included, so the database now has just the indexes the
    // backup had; missing ones are created here.
    KestrovaDb::createIndexes(database);
    // A backup from before sharing was set up lacks the tables that record changes.
    if (syncEngine && syncEngine->hasAccount())
        SyncLog::ensureTables(database);
}
