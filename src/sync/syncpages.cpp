// The window's side of shared lists: the options page's "Sharing" section, the list edit
// page's "Shared" switch and the lists page's "Join shared list…".
#include "shopwindow.h"

#include "elidingbutton.h"
#include "pagekit.h"
#include "qssettings.h"
#include "secretstore.h"
#include "sharingservice.h"
#include "synclog.h"

#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QString accountKey(const QString &user, const QString &server)
{
    return user + QLatin1Char('@') + server;
}

// "dav.example.org" means HTTPS; the client refuses plain HTTP to anything but loopback.
QUrl serverUrl(const QString &text)
{
    const QString trimmed = text.trimmed();
    // An empty address stays an empty URL, which applySyncAccount takes as no account.
    if (trimmed.isEmpty())
        return {};
    return QUrl(trimmed.contains(QLatin1String("://")) ? trimmed
                                                       : QStringLiteral("https://") + trimmed);
}

// Why the typed address cannot be kept, or nothing when it can.
QString addressProblem(const QString &text)
{
    const QUrl url = serverUrl(text);
    // Blank is accepted, because saving a blank server is how an account is removed.
    if (url.isEmpty())
        return {};
    // A password in the address would be stored as it is, in the settings file and the
    // secret store's key alike.
    if (!url.userInfo().isEmpty())
        return ShopWindow::tr("Put the user name and password in their own fields, not in the "
                              "address.");
    // The host is tested as well, since a URL can be valid without naming one.
    if (!url.isValid() || url.host().isEmpty())
        return ShopWindow::tr("This is not a server address.");
    return {};
}

} // namespace

// Returns a reference to the one stored function, so assigning to it replaces the dialog for the
// whole program. A replacement has to answer with a position in names, or -1 for cancelled.
ShopWindow::SharedListChooser &ShopWindow::sharedListChooser()
{
    static SharedListChooser chooser = [](QWidget *parent, const QString &title,
                                          const QStringList &names) {
        bool ok = false;
        const QString chosen = QInputDialog::getItem(parent, title, title, names, 0, false, &ok);
        return ok ? int(names.indexOf(chosen)) : -1;
    };
    return chooser;
}

void ShopWindow::initSync(const QString &server, const QString &user)
{
    // Without an account nothing of the sharing stack is wanted: no engine, no network, no
    // secret store until one is entered.
    if (server.isEmpty() || !ensureSyncEngine())
        return;
    // The answer comes through a callback, which therefore tests syncEngine again. The password is
    // applied before syncNow, so that the sync runs with the account set. NoStore is remembered
    // for the note that fillSharingSection shows.
    SecretStore::read(accountKey(user, server), this,
                      [this](const QString &password, SecretStore::ReadResult result) {
                          syncSecretStoreMissing = result == SecretStore::ReadResult::NoStore;
                          applySyncAccount(password);
                          if (syncEngine)
                              syncEngine->syncNow();
                      });
}

QString ShopWindow::sharingUnavailableText()
{
    return tr("Sharing is not available: this installation lacks a part of it.");
}

// Makes the engine on first need and returns the same one afterwards. Null means there is no
// database or the stack failed to load, so callers must test the result.
SharingService *ShopWindow::ensureSyncEngine()
{
    // A stack that did not load will not appear during this run.
    if (syncEngine || !databaseOk || sharingUnavailable)
        return syncEngine;
    QString why;
    syncEngine
        = SharingService::create(QString::fromLatin1(QSqlDatabase::defaultConnection), this, &why);
    if (!syncEngine) {
        // Said where sharing's state shows, and why on standard error.
        qWarning().noquote() << "Kestrova: sharing is not available:" << why;
        // From here on each call returns null at once, without another attempt or another warning.
        sharingUnavailable = true;
        showSyncStatus(sharingUnavailableText());
        return nullptr;
    }
    // The database records every change to a shared list; it goes up once edits settle.
    syncEngine->followLocalChanges();
    connect(syncEngine, &SharingService::statusChanged, this, [this](const QString &text) {
        // A late answer for the account before does not hide that this one needs its password.
        if (!syncPasswordWanted)
            showSyncStatus(text);
    });
    connect(syncEngine, &SharingService::collectionsFound, this,
            &ShopWindow::sharedCollectionsFound);
    connect(syncEngine, &SharingService::joined, this, &ShopWindow::sharedListJoined);
    connect(syncEngine, &SharingService::finished, this, [this](SharingService::Outcome outcome) {
        // An outcome other than Synced ends a waiting join and shows the engine's status as the
        // reason. After Synced the flag is left for sharedCollectionsFound or sharedListJoined to
        // clear, since the join may still have steps to go.
        if (syncJoinPending && outcome != SharingService::Outcome::Synced) {
            syncJoinPending = false;
            showMessage(tr("Join shared list"), syncEngine->status(),
                        QStringLiteral(":/img/info.png"), ShoppingListsPage);
        }
    });
    // Pages that show lists read them again after a sync changed them.
    connect(syncEngine, &SharingService::dataChanged, this, [this] {
        // The two pages named here are rebuilt by their own functions; any other page goes through
        // refreshItemPages.
        if (currentPage() == ShoppingPage)
            buyClicked();
        else if (currentPage() == ShoppingListsPage)
            showShoppingLists();
        else
            refreshItemPages();
    });
    return syncEngine;
}

// Takes only the password. Server and user come from the settings, so a caller must store them
// first, as saveSharingSettings does.
void ShopWindow::applySyncAccount(const QString &password)
{
    syncPassword = password;
    const QsSettings &settings = QsSettings::instance();
    const QUrl url = serverUrl(settings.syncServer());
    const bool account = url.isValid() && !url.isEmpty();
    // No engine yet has no account to forget.
    if (!(account ? ensureSyncEngine() : syncEngine))
        return;
    // With no server set, this passes an empty URL, and the next call turns the periodic sync off.
    syncEngine->setAccount(url, settings.syncUser(), password);
    syncEngine->setPeriodic(url.isValid() && !url.isEmpty());
}

// Builds the widgets without account data; fillSharingSection puts that in. The other methods test
// these pointers before use, so they also work when this section was not built.
void ShopWindow::buildSharingSection(QWidget *content, QVBoxLayout *column)
{
    auto *heading = new QLabel(tr("Sharing"), content);
    heading->setAlignment(Qt::AlignCenter);
    syncServerEdit = new QLineEdit(content);
    syncServerEdit->setObjectName(QStringLiteral("syncServerEdit"));
    syncServerEdit->setAccessibleName(tr("Server address"));
    syncServerEdit->setPlaceholderText(tr("Server address"));
    syncServerNote = new QLabel(content);
    syncServerNote->setObjectName(QStringLiteral("syncServerNote"));
    syncServerNote->setAccessibleName(tr("Server address note"));
    syncServerNote->setWordWrap(true);
    syncServerNote->setTextFormat(Qt::PlainText);
    // Hidden while it has nothing to say, so it takes no room; sharingAddressAccepted shows it.
    syncServerNote->hide();
    syncUserEdit = new QLineEdit(content);
    syncUserEdit->setObjectName(QStringLiteral("syncUserEdit"));
    syncUserEdit->setAccessibleName(tr("User name"));
    syncUserEdit->setPlaceholderText(tr("User name"));
    syncPasswordEdit = new QLineEdit(content);
    syncPasswordEdit->setObjectName(QStringLiteral("syncPasswordEdit"));
    syncPasswordEdit->setAccessibleName(tr("Password"));
    syncPasswordEdit->setPlaceholderText(tr("Password"));
    syncPasswordEdit->setEchoMode(QLineEdit::Password);
    syncPasswordNote = new QLabel(content);
    syncPasswordNote->setObjectName(QStringLiteral("syncPasswordNote"));
    syncPasswordNote->setWordWrap(true);
    auto *syncNow = new ElidingButton(tr("Sync now"), content);
    syncNow->setObjectName(QStringLiteral("syncNowButton"));
    syncNow->setAccessibleName(tr("Sync now"));
    connect(syncNow, &QPushButton::clicked, this, &ShopWindow::syncNowClicked);
    syncStatusLabel = new QLabel(content);
    syncStatusLabel->setObjectName(QStringLiteral("syncStatusLabel"));
    syncStatusLabel->setAccessibleName(tr("Sync status"));
    syncStatusLabel->setWordWrap(true);
    // The notes and the status line are left out, so their longer texts can use the full width.
    for (QWidget *w : std::initializer_list<QWidget *> { syncServerEdit, syncUserEdit,
                                                         syncPasswordEdit, syncNow })
        w->setMaximumWidth(maxControlWidth);

    column->addWidget(PageKit::separator(content));
    column->addWidget(heading);
    column->addWidget(PageKit::separator(content));
    column->addWidget(syncServerEdit);
    column->addWidget(syncServerNote);
    column->addWidget(syncUserEdit);
    column->addWidget(syncPasswordEdit);
    column->addWidget(syncPasswordNote);
    column->addWidget(syncNow);
    column->addWidget(syncStatusLabel);
}

// Puts the section back to the saved account, which drops whatever was typed and not saved.
void ShopWindow::fillSharingSection()
{
    if (!syncServerEdit)
        return;
    const QsSettings &settings = QsSettings::instance();
    syncServerEdit->setText(settings.syncServer());
    syncUserEdit->setText(settings.syncUser());
    // The saved password is not put back in the field. saveSharingSettings reads an empty field as
    // no new password.
    syncPasswordEdit->clear();
    syncServerNote->clear();
    syncServerNote->hide();
    QString passwordNote;
    // A password still to be entered takes precedence over the missing secret store, as there is
    // nothing to keep until it is typed.
    if (syncPasswordWanted)
        passwordNote = tr("Enter the password for the new account");
    else if (syncSecretStoreMissing)
        passwordNote = tr("No secret store: the password is kept only until the program ends.");
    syncPasswordNote->setText(passwordNote);
    // While a password is wanted the engine has had its account taken away, so the line repeats
    // the request instead of the engine's status.
    if (syncPasswordWanted)
        syncStatusLabel->setText(passwordNote);
    else
        syncStatusLabel->setText(
            syncEngine ? syncEngine->status()
                : sharingUnavailable
                ? tr("Sharing is not available: this installation lacks a part of it.")
                : QString());
}

// Answers true when the section was not built, so its absence does not block saving. A good
// address also clears the note left by an earlier bad one.
bool ShopWindow::sharingAddressAccepted()
{
    if (!syncServerEdit)
        return true;
    const QString problem = addressProblem(syncServerEdit->text());
    syncServerNote->setText(problem);
    syncServerNote->setVisible(!problem.isEmpty());
    if (!problem.isEmpty())
        syncServerEdit->setFocus(Qt::OtherFocusReason);
    return problem.isEmpty();
}

// There are four ways through. Nothing changed returns early; a changed account without a password
// waits for one; a blank server clears the account; otherwise the account is applied, a typed
// password is stored and a sync starts.
void ShopWindow::saveSharingSettings()
{
    if (!syncServerEdit || !databaseOk)
        return;
    QsSettings &settings = QsSettings::instance();
    const QString server = syncServerEdit->text().trimmed();
    const QString user = syncUserEdit->text().trimmed();
    // Tested here too, so a bad address leaves the old account in place even if
    // sharingAddressAccepted was not asked first.
    if (!addressProblem(server).isEmpty())
        return;
    const QString oldServer = settings.syncServer();
    const QString oldUser = settings.syncUser();
    const bool accountChanged = server != oldServer || user != oldUser;
    const QString typed = syncPasswordEdit->text();
    // Without this return, saving with the sharing fields untouched would apply the account again
    // and start a sync.
    if (!accountChanged && typed.isEmpty())
        return;
    if (accountChanged) {
        // The old account's password is for the old account only: never sent anywhere else.
        syncPassword.clear();
        // The entry is removed under the old user and server, which is why both are read before
        // the settings are overwritten.
        if (!oldServer.isEmpty())
            SecretStore::remove(accountKey(oldUser, oldServer), this, {});
    }
    settings.setSyncServer(server);
    settings.setSyncUser(user);
    // An empty field gets this far only when the account changed, and then syncPassword has just
    // been cleared. So a new user name without a password gives an empty password here and sets
    // syncPasswordWanted below.
    const QString password = typed.isEmpty() ? syncPassword : typed;
    syncPasswordWanted = !server.isEmpty() && !user.isEmpty() && password.isEmpty();
    if (syncPasswordWanted) {
        // Takes the old account out of the engine, which would otherwise go on syncing with it
        // while the settings already name the new one.
        if (syncEngine) {
            syncEngine->setAccount(QUrl(), QString(), QString());
            syncEngine->setPeriodic(false);
        }
        showSyncStatus(tr("Enter the password for the new account"));
        if (syncPasswordNote)
            syncPasswordNote->setText(tr("Enter the password for the new account"));
        return;
    }
    // Has to follow the two settings writes above, because applySyncAccount reads server and user
    // from there.
    applySyncAccount(password);
    if (server.isEmpty())
        return;
    if (!typed.isEmpty()) {
        // If the store did not take the password, it lives only in memory for this run, and the
        // refreshed note says so.
        SecretStore::write(accountKey(user, server), typed, this, [this](bool stored) {
            syncSecretStoreMissing = !stored;
            if (syncPasswordNote)
                fillSharingSection();
        });
    }
    if (syncEngine)
        syncEngine->syncNow();
}

// The order of the checks decides which answer is given. Someone who has just typed the wanted
// password is told to press OK, not asked for the password again.
void ShopWindow::syncNowClicked()
{
    if (!databaseOk)
        return;
    // What is typed is not the account until OK keeps it; syncing the old one instead would
    // answer for an account the page no longer shows.
    const QsSettings &settings = QsSettings::instance();
    // Trimmed as in saveSharingSettings, so stray blanks do not count as a change. Text in the
    // password field counts as unsaved, since filling the section leaves that field empty.
    if (syncServerEdit
        && (syncServerEdit->text().trimmed() != settings.syncServer()
            || syncUserEdit->text().trimmed() != settings.syncUser()
            || !syncPasswordEdit->text().isEmpty())) {
        showSyncStatus(tr("Press OK first: the account typed here is not saved yet"));
        return;
    }
    if (syncPasswordWanted) {
        showSyncStatus(tr("Enter the password for the new account"));
        return;
    }
    // Makes no engine of its own: without one, no account has been applied.
    if (!syncEngine || !syncEngine->hasAccount()) {
        showSyncStatus(tr("No account: enter the server address and press OK"));
        return;
    }
    syncEngine->syncNow();
}

// Without a label the text is dropped; fillSharingSection asks the engine for its status when the
// page is filled.
void ShopWindow::showSyncStatus(const QString &text)
{
    if (!syncStatusLabel)
        return;
    syncStatusLabel->setText(text);
    // The line sits at the foot of a long page: a change nobody sees is no answer.
    if (!syncStatusLabel->isVisible())
        return;
    // Once the page is laid out again, so a line that grew to several is shown whole.
    QLabel *label = syncStatusLabel;
    // The label is also the context object of the queued call, so Qt drops the call if the label
    // is destroyed first and the captured pointer is not used after that.
    QMetaObject::invokeMethod(
        label,
        [label] {
            // Climbs from the label to the nearest scroll area around it and stops there; with
            // none, nothing happens.
            for (QWidget *w = label->parentWidget(); w; w = w->parentWidget()) {
                if (auto *area = qobject_cast<QScrollArea *>(w)) {
                    area->ensureWidgetVisible(label);
                    return;
                }
            }
        },
        Qt::QueuedConnection);
}

// Connects no signal: toggling the switch shares nothing by itself, and applyListSharing reads its
// state later.
void ShopWindow::addListSharedSwitch(QWidget *page, QVBoxLayout *form)
{
    listSharedCheck = new QCheckBox(tr("Shared"), page);
    listSharedCheck->setObjectName(QStringLiteral("listSharedCheck"));
    listSharedCheck->setAccessibleName(tr("Shared"));
    form->addWidget(PageKit::separator(page));
    form->addWidget(listSharedCheck, 1);
}

void ShopWindow::fillListSharedSwitch(int listId)
{
    if (!listSharedCheck)
        return;
    // Id 0 names no list, so the database is not asked and the switch starts off.
    const bool shared = listId != 0 && SyncLog::isShared(listId);
    listSharedCheck->setChecked(shared);
    // Sharing needs an account; a shared list can always be turned off.
    listSharedCheck->setEnabled(shared || (syncEngine && syncEngine->hasAccount()));
}

// Needs the list's real id, so a new list must be saved before its sharing can be applied.
void ShopWindow::applyListSharing(int listId)
{
    if (!listSharedCheck || listId == 0)
        return;
    const bool shared = SyncLog::isShared(listId);
    // The switch is compared with the database, not with its state when the page opened. The ||
    // stops at the first true part, so the engine is made only when there is a difference to
    // apply.
    if (listSharedCheck->isChecked() == shared || !ensureSyncEngine())
        return;
    if (!shared)
        syncEngine->share(listId);
    else
        syncEngine->unshare(listId);
}

void ShopWindow::addJoinSharedButton(QWidget *page, QHBoxLayout *row)
{
    // Beside "Select" in portrait there is room for a few words only: it elides, never cuts.
    auto *join = new ElidingButton(tr("Join shared list…"), page);
    join->setObjectName(QStringLiteral("listsJoinSharedButton"));
    join->setAccessibleName(tr("Join shared list…"));
    join->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    connect(join, &QPushButton::clicked, this, &ShopWindow::joinSharedListClicked);
    row->addWidget(join);
}

// First step of a join. The search answers through sharedCollectionsFound, the choice made there
// goes to the engine's join, and sharedListJoined ends it.
void ShopWindow::joinSharedListClicked()
{
    if (!syncEngine || !syncEngine->hasAccount()) {
        showMessage(tr("Join shared list"),
                    tr("Enter the sharing account on the options page first."),
                    QStringLiteral(":/img/info.png"), ShoppingListsPage);
        return;
    }
    // Set before the search starts, so that an answer arriving at once is not ignored by
    // sharedCollectionsFound.
    syncJoinPending = true;
    syncEngine->findCollections();
}

void ShopWindow::sharedCollectionsFound(const QList<RemoteCollection> &found)
{
    // An answer with no join waiting, such as one that comes after a failure has ended the join,
    // opens no dialog.
    if (!syncJoinPending)
        return;
    if (found.isEmpty()) {
        syncJoinPending = false;
        showMessage(tr("Join shared list"), tr("There are no shared lists to join."),
                    QStringLiteral(":/img/info.png"), ShoppingListsPage);
        return;
    }
    QStringList names;
    for (const RemoteCollection &c : found)
        names << c.name;
    const int chosen = sharedListChooser()(this, tr("Join shared list"), names);
    // Below 0 means cancelled. The upper bound covers a replaced chooser that answers beyond the
    // list, which would index past the end of found.
    if (chosen < 0 || chosen >= found.size()) {
        syncJoinPending = false;
        return;
    }
    // syncJoinPending stays set until the list has arrived, so a failure of the join itself still
    // reaches the user through the finished handler.
    syncEngine->join(found[chosen].href, found[chosen].name);
}

void ShopWindow::sharedListJoined(int listId)
{
    syncJoinPending = false;
    // The joined list becomes the current one even if the user has moved to another page; only the
    // redraw depends on the page in view.
    currentShopListId = listId;
    if (currentPage() == ShoppingListsPage)
        showShoppingLists();
}
