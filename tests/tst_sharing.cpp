// Sharing through the window: the account on the options page, the list edit page's "Shared"
// switch and "Join shared list…" on the lists page, against a real Radicale. A second device
// is a database file of its own with its own sync engine.
#include "database.h"
#include "davfakeserver.h"
#include "itemunits.h"
#include "qssettings.h"
#include "radicaleserver.h"
#include "secretstore.h"
#include "shopwindowprobe.h"
#include "syncengine.h"
#include "synclog.h"
#include "testhome.h"
#include "uidriver.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTimer>

class TstSharing : public QObject
{
    Q_OBJECT

public:
    explicit TstSharing(TestHome &home)
        : home(home)
    {
    }

private slots:
    void init();
    void cleanup();
    void accountGivesItsStatusLine_data();
    void accountGivesItsStatusLine();
    void sharedSwitchSharesTheList();
    void doShoppingPageFollowsASync();
    void joinFromTheListsPage();
    void itemsEditorSaveKeepsWhatASyncBrought();
    void syncsAtStartAndOnItsTimer();
    void saveSyncsAfterItSettles();
    void renameTravelsBothWays();
    void unitFromTheItemPageTravelsBothWays();
    void addressWithUserInfoIsRefused_data();
    void addressWithUserInfoIsRefused();
    void changedAccountNeverGetsTheOldPassword_data();
    void changedAccountNeverGetsTheOldPassword();
    void failedSyncSaysWhy_data();
    void failedSyncSaysWhy();
    void syncNowAsksForOkFirst();
    void statusLineComesIntoView();

private:
    bool enterAccount(const QString &password);
    bool enterAccount(const QString &address, const QString &user, const QString &password);
    void standInSecretStore();
    bool otherDeviceSync();
    // The other device joins the collection of that name; its new list's id, or 0.
    int otherJoins(const QString &name);
    // List 1 marked "Shared" on its edit page, and on the server with all its items.
    bool shareListOne();
    int otherSharesPantry();
    int joinPantry();
    bool restartWindow(int settleMs, int periodicMs);
    QString status() const;

    TestHome &home;
    QMap<QString, QString> secrets; // the stand-in secret store's entries
    std::unique_ptr<RadicaleServer> server;
    ShopWindow *window = nullptr;
    std::unique_ptr<SyncEngine> other;
};

void TstSharing::init()
{
    if (!RadicaleServer::installed())
        QSKIP("radicale is not installed (Debian package radicale); the sharing tests need it");
    home.wipe();
    server = std::make_unique<RadicaleServer>();
    QString why;
    if (!server->start(&why))
        QSKIP(qPrintable(QStringLiteral("Radicale did not start: ") + why));
    window = UiDriver::showWindow();
    QVERIFY(window);

    QSqlDatabase db
        = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("otherDevice"));
    db.setDatabaseName(home.path() + QStringLiteral("/other.db"));
    QVERIFY(db.open());
    KestrovaDb::createTables(db);
    other = std::make_unique<SyncEngine>(QStringLiteral("otherDevice"));
    other->setAccount(server->url(), server->user, server->password);
}

void TstSharing::cleanup()
{
    SyncEngine::timing() = {};
    SecretStore::backend() = SecretStore::desktopBackend();
    other.reset();
    QSqlDatabase::removeDatabase(QStringLiteral("otherDevice"));
    QFile::remove(home.path() + QStringLiteral("/other.db"));
    delete window;
    window = nullptr;
    server.reset();
}

QString TstSharing::status() const
{
    auto *label = window->findChild<QLabel *>(QStringLiteral("syncStatusLabel"));
    return label ? label->text() : QString();
}

bool TstSharing::enterAccount(const QString &password)
{
    return enterAccount(server->url().toString(), server->user, password);
}

bool TstSharing::enterAccount(const QString &address, const QString &user, const QString &password)
{
    if (!UiDriver::click(window, QStringLiteral("mainOptionsButton")))
        return false;
    auto *serverEdit = window->findChild<QLineEdit *>(QStringLiteral("syncServerEdit"));
    auto *userEdit = window->findChild<QLineEdit *>(QStringLiteral("syncUserEdit"));
    auto *passwordEdit = window->findChild<QLineEdit *>(QStringLiteral("syncPasswordEdit"));
    if (!serverEdit || !userEdit || !passwordEdit)
        return false;
    serverEdit->setText(address);
    userEdit->setText(user);
    passwordEdit->setText(password);
    return UiDriver::click(window, QStringLiteral("optionsOkButton"));
}

bool TstSharing::shareListOne()
{
    ShopWindowProbe(*window).currentShopListId() = 1;
    if (!QMetaObject::invokeMethod(window, "buyClicked")
        || !UiDriver::click(window, QStringLiteral("listEditButton")))
        return false;
    window->findChild<QCheckBox *>(QStringLiteral("listSharedCheck"))->setChecked(true);
    return UiDriver::click(window, QStringLiteral("listSaveButton"))
        && QTest::qWaitFor([] { return SyncLog::isShared(1) && SyncLog::pendingChanges() == 0; },
                           15000);
}

int TstSharing::otherJoins(const QString &name)
{
    QSignalSpy found(other.get(), &SyncEngine::collectionsFound);
    other->findCollections();
    if (!found.wait(15000))
        return 0;
    for (const RemoteCollection &c : found.first().first().value<QList<RemoteCollection>>()) {
        if (c.name != name)
            continue;
        QSignalSpy joined(other.get(), &SyncEngine::joined);
        other->join(c.href, c.name);
        return joined.wait(15000) ? joined.first().first().toInt() : 0;
    }
    return 0;
}

// The test machine has no secret service: entries live in secrets, where a test can see them.
void TstSharing::standInSecretStore()
{
    secrets.clear();
    SecretStore::Backend &b = SecretStore::backend();
    b.read = [this](const QString &account, QObject *context, SecretStore::ReadDone done) {
        QTimer::singleShot(0, context, [=] {
            done(secrets.value(account),
                 secrets.contains(account) ? SecretStore::ReadResult::Found
                                           : SecretStore::ReadResult::NotFound);
        });
    };
    b.write = [this](const QString &account, const QString &password, QObject *context,
                     SecretStore::WriteDone done) {
        secrets.insert(account, password);
        QTimer::singleShot(0, context, [=] { done(true); });
    };
    b.remove = [this](const QString &account, QObject *context, SecretStore::WriteDone done) {
        secrets.remove(account);
        QTimer::singleShot(0, context, [=] {
            if (done)
                done(true);
        });
    };
}

bool TstSharing::otherDeviceSync()
{
    QSignalSpy done(other.get(), &SyncEngine::finished);
    other->syncNow();
    return done.wait(20000) && other->lastOutcome() == SyncEngine::Outcome::Synced;
}

void TstSharing::accountGivesItsStatusLine_data()
{
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<QString>("status");
    QTest::newRow("signed in") << true << "Synced at";
    QTest::newRow("wrong password") << false << "Sign-in refused (401)";
}

void TstSharing::accountGivesItsStatusLine()
{
    QFETCH(bool, rightPassword);
    QFETCH(QString, status);
    const QString password = rightPassword ? server->password : QStringLiteral("not-it");
    QVERIFY(enterAccount(password));
    QCOMPARE(QsSettings::instance().syncServer(), server->url().toString());
    QCOMPARE(QsSettings::instance().syncUser(), server->user);

    CLICK(window, "mainOptionsButton");
    CLICK(window, "syncNowButton");
    QTRY_VERIFY2_WITH_TIMEOUT(this->status().startsWith(status), qPrintable(this->status()), 15000);

    // With no session bus there is no secret store: the page says the password lasts the session.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        auto *note = window->findChild<QLabel *>(QStringLiteral("syncPasswordNote"));
        QVERIFY(note);
        QTRY_COMPARE_WITH_TIMEOUT(
            note->text(),
            QStringLiteral("No secret store: the password is kept only until the program "
                           "ends."),
            15000);
    }

    // The password is in neither the settings file nor the database.
    for (const QString &path :
         { home.path() + QStringLiteral("/.config/Orvell/Kestrova.conf"), home.databasePath() }) {
        QFile f(path);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
        QVERIFY(!f.readAll().contains(password.toUtf8()));
    }
}

void TstSharing::sharedSwitchSharesTheList()
{
    QVERIFY(enterAccount(server->password));
    QSqlQuery q;
    QVERIFY(q.exec(QStringLiteral("insert into magazin values (1, 'Corner Shop', NULL, NULL)")));
    QVERIFY(q.exec(QStringLiteral("insert into gpscoord values (1, 59.93, 30.36, 0)")));
    QVERIFY(q.exec(QStringLiteral("insert into shoplist values (1, 'Household', 1, 1)")));
    QVERIFY(q.exec(QStringLiteral("insert into purchase values (1, 'Soap', 1, 3, 0)")));

    ShopWindowProbe probe(*window);
    probe.currentShopListId() = 1;
    QVERIFY(QMetaObject::invokeMethod(window, "buyClicked"));
    CLICK(window, "listEditButton");
    auto *shared = window->findChild<QCheckBox *>(QStringLiteral("listSharedCheck"));
    QVERIFY(shared && shared->isVisible() && shared->isEnabled());
    QVERIFY(!shared->isChecked());
    shared->setChecked(true);
    CLICK(window, "listSaveButton");
    QTRY_VERIFY_WITH_TIMEOUT(SyncLog::isShared(1) && SyncLog::pendingChanges() == 0, 15000);

    // The other device joins and sees the item and the store's place.
    QSignalSpy found(other.get(), &SyncEngine::collectionsFound);
    other->findCollections();
    QVERIFY(found.wait(15000));
    const auto lists = found.first().first().value<QList<RemoteCollection>>();
    QCOMPARE(lists.size(), 1);
    QCOMPARE(lists.first().name, QStringLiteral("Household"));
    QSignalSpy joined(other.get(), &SyncEngine::joined);
    other->join(lists.first().href, lists.first().name);
    QVERIFY(joined.wait(15000));
    QSqlDatabase otherDb = QSqlDatabase::database(QStringLiteral("otherDevice"));
    QSqlQuery oq(otherDb);
    oq.exec(QStringLiteral("select p.name, p.amount, m.name from purchase p join shoplist s on "
                           "s.id = p.shoplistid join magazin m on m.id = s.magazinid"));
    QVERIFY(oq.next());
    QCOMPARE(oq.value(0).toString(), QStringLiteral("Soap"));
    QCOMPARE(oq.value(1).toInt(), 3);
    QCOMPARE(oq.value(2).toString(), QStringLiteral("Corner Shop"));

    // A tick on the do-shopping page reaches the other device after the settle time.
    CLICK(window, "shoppingStartButton");
    TAP_ROW(window, "doShoppingList", 0);
    TAP_ROW(window, "doShoppingList", 0);
    QCOMPARE(Sql::value(QStringLiteral("select checkstate from purchase where id = 1")).toInt(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(SyncLog::pendingChanges() == 0, 15000);
    QVERIFY(otherDeviceSync());
    oq.exec(QStringLiteral("select checkstate from purchase"));
    QVERIFY(oq.next());
    QCOMPARE(oq.value(0).toInt(), 1);

    // Off stops syncing here; the server's copy stays for the other device.
    CLICK(window, "doShoppingOkButton");
    CLICK(window, "listEditButton");
    QVERIFY(shared->isChecked());
    shared->setChecked(false);
    CLICK(window, "listSaveButton");
    QVERIFY(!SyncLog::isShared(1));
    QVERIFY(otherDeviceSync());
    oq.exec(QStringLiteral("select count(*) from purchase"));
    QVERIFY(oq.next());
    QCOMPARE(oq.value(0).toInt(), 1);
}

void TstSharing::doShoppingPageFollowsASync()
{
    QVERIFY(enterAccount(server->password));
    QSqlQuery q;
    QVERIFY(q.exec(QStringLiteral("insert into shoplist values (1, 'Household', 0, 1)")));
    QVERIFY(q.exec(QStringLiteral("insert into purchase values (1, 'Soap', 1, 1, 0)")));
    QVERIFY(q.exec(QStringLiteral("insert into purchase values (2, 'Towels', 1, 2, 0)")));
    QVERIFY(q.exec(QStringLiteral("insert into purchase values (3, 'Sponge', 1, 1, 0)")));
    QVERIFY(shareListOne());
    const int otherList = otherJoins(QStringLiteral("Household"));
    QVERIFY(otherList);

    CLICK(window, "shoppingStartButton");
    QCOMPARE(UiDriver::rowTexts(window, QStringLiteral("doShoppingList")),
             QStringList(
                 { QStringLiteral("Soap"), QStringLiteral("Towels"), QStringLiteral("Sponge") }));
    // Towels are bought up elsewhere and deleted there: the open page loses the row.
    QSqlQuery oq(QSqlDatabase::database(QStringLiteral("otherDevice")));
    QVERIFY(oq.exec(QStringLiteral("delete from purchase where name = 'Towels'")));
    QVERIFY(otherDeviceSync());
    QSignalSpy synced(ShopWindowProbe(*window).syncEngine(), &SyncEngine::finished);
    QVERIFY(QMetaObject::invokeMethod(window, "syncNowClicked"));
    QVERIFY(synced.wait(15000));
    QTRY_COMPARE_WITH_TIMEOUT(UiDriver::rowTexts(window, QStringLiteral("doShoppingList")),
                              QStringList({ QStringLiteral("Soap"), QStringLiteral("Sponge") }),
                              5000);

    // A row deleted under the page before it was read again: a tick on it says so in words.
    QVERIFY(q.exec(QStringLiteral("delete from purchase where id = 3")));
    TAP_ROW(window, "doShoppingList", 1);
    TAP_ROW(window, "doShoppingList", 1);
    auto *stack = window->findChild<QStackedWidget *>(QStringLiteral("pageStack"));
    QCOMPARE(stack->currentIndex(), int(ShopWindow::MessagePage));
    QVERIFY(window->findChild<QLabel *>(QStringLiteral("messageTextLabel"))
                ->text()
                .contains(QStringLiteral("Sponge")));
    CLICK(window, "messageOkButton");
    QCOMPARE(stack->currentIndex(), int(ShopWindow::DoShoppingPage));
    QCOMPARE(UiDriver::rowTexts(window, QStringLiteral("doShoppingList")),
             QStringList { QStringLiteral("Soap") });
}

void TstSharing::joinFromTheListsPage()
{
    // The other device shares "Weekend" with two items.
    QSqlDatabase otherDb = QSqlDatabase::database(QStringLiteral("otherDevice"));
    QSqlQuery oq(otherDb);
    QVERIFY(oq.exec(QStringLiteral("insert into shoplist values (1, 'Weekend', 0, 1)")));
    QVERIFY(oq.exec(QStringLiteral("insert into purchase values (1, 'Tea', 1, 1, 0)")));
    QVERIFY(oq.exec(QStringLiteral("insert into purchase values (2, 'Jam', 1, 2, 1)")));
    QSignalSpy done(other.get(), &SyncEngine::finished);
    other->share(1);
    QVERIFY(done.wait(15000));
    QCOMPARE(other->lastOutcome(), SyncEngine::Outcome::Synced);

    QVERIFY(enterAccount(server->password));
    QStringList offered;
    ShopWindow::sharedListChooser()
        = [&offered](QWidget *, const QString &, const QStringList &names) {
              offered = names;
              return int(names.indexOf(QStringLiteral("Weekend")));
          };
    CLICK(window, "mainShoppingButton");
    CLICK(window, "shoppingListsButton");
    CLICK(window, "listsJoinSharedButton");
    QTRY_COMPARE_WITH_TIMEOUT(UiDriver::rowTexts(window, QStringLiteral("shopListsList")),
                              QStringList { QStringLiteral("Weekend") }, 15000);
    QCOMPARE(offered, QStringList { QStringLiteral("Weekend") });
    QCOMPARE(Sql::column(QStringLiteral("select name || ' ' || amount || ' ' || checkstate from "
                                        "purchase order by name")),
             QStringList({ QStringLiteral("Jam 2 1"), QStringLiteral("Tea 1 0") }));
    QCOMPARE(Sql::value(QStringLiteral("select state from shoplist")).toInt(), 2);

    // Once joined it is not offered again.
    offered.clear();
    CLICK(window, "listsJoinSharedButton");
    QTRY_VERIFY_WITH_TIMEOUT(
        window->findChild<QStackedWidget *>(QStringLiteral("pageStack"))->currentIndex()
            == ShopWindow::MessagePage,
        15000);
    QVERIFY(offered.isEmpty());
}

void TstSharing::itemsEditorSaveKeepsWhatASyncBrought()
{
    QVERIFY(enterAccount(server->password));
    QSqlQuery q;
    QVERIFY(q.exec(QStringLiteral("insert into shoplist values (1, 'Household', 0, 1)")));
    QVERIFY(q.exec(QStringLiteral("insert into purchase values (1, 'Soap', 1, 1, 0)")));
    QVERIFY(shareListOne());

    // The other device joins and adds an item while this one has the items page open.
    QSignalSpy found(other.get(), &SyncEngine::collectionsFound);
    other->findCollections();
    QVERIFY(found.wait(15000));
    const auto lists = found.first().first().value<QList<RemoteCollection>>();
    QCOMPARE(lists.size(), 1);
    QSignalSpy joined(other.get(), &SyncEngine::joined);
    other->join(lists.first().href, lists.first().name);
    QVERIFY(joined.wait(15000));
    const int otherList = joined.first().first().toInt();
    QSqlQuery oq(QSqlDatabase::database(QStringLiteral("otherDevice")));
    QVERIFY(oq.exec(
        QStringLiteral("insert into purchase values (2, 'Towels', %1, 2, 0)").arg(otherList)));
    QVERIFY(oq.exec(QStringLiteral("update purchase set name = 'Soap bar' where name = 'Soap'")));
    QVERIFY(otherDeviceSync());

    CLICK(window, "listGoodsButton");
    QCOMPARE(UiDriver::rowTexts(window, QStringLiteral("itemsList")),
             QStringList { QStringLiteral("Soap") });
    // The open page holds nothing back: the sync writes what the other device did.
    QSignalSpy synced(ShopWindowProbe(*window).syncEngine(), &SyncEngine::finished);
    QVERIFY(QMetaObject::invokeMethod(window, "syncNowClicked"));
    QVERIFY(synced.wait(15000));
    QCOMPARE(Sql::column(QStringLiteral("select name from purchase order by name")),
             QStringList({ QStringLiteral("Soap bar"), QStringLiteral("Towels") }));

    // Saving the page writes only what was changed on it: the rename and the new item that
    // arrived meanwhile stay, and nothing is deleted on either side.
    CLICK(window, "itemsOkButton");
    QCOMPARE(Sql::column(QStringLiteral("select name from purchase order by name")),
             QStringList({ QStringLiteral("Soap bar"), QStringLiteral("Towels") }));
    QTRY_VERIFY_WITH_TIMEOUT(SyncLog::pendingChanges() == 0, 15000);
    QVERIFY(otherDeviceSync());
    QVERIFY(oq.exec(QStringLiteral("select name from purchase order by name")));
    QStringList there;
    while (oq.next())
        there << oq.value(0).toString();
    QCOMPARE(there, QStringList({ QStringLiteral("Soap bar"), QStringLiteral("Towels") }));
}

// The other device shares "Pantry" with Rice; returns its list's id there.
int TstSharing::otherSharesPantry()
{
    QSqlQuery oq(QSqlDatabase::database(QStringLiteral("otherDevice")));
    if (!oq.exec(QStringLiteral("insert into shoplist values (1, 'Pantry', 0, 1)"))
        || !oq.exec(QStringLiteral("insert into purchase values (1, 'Rice', 1, 1, 0)")))
        return 0;
    QSignalSpy done(other.get(), &SyncEngine::finished);
    other->share(1);
    return done.wait(15000) && other->lastOutcome() == SyncEngine::Outcome::Synced ? 1 : 0;
}

// This window joins "Pantry"; returns the local list's id.
int TstSharing::joinPantry()
{
    if (!enterAccount(server->password))
        return 0;
    SyncEngine *engine = ShopWindowProbe(*window).syncEngine();
    QSignalSpy found(engine, &SyncEngine::collectionsFound);
    engine->findCollections();
    if (!found.wait(15000))
        return 0;
    for (const RemoteCollection &c : found.first().first().value<QList<RemoteCollection>>()) {
        if (c.name != QStringLiteral("Pantry"))
            continue;
        QSignalSpy joined(engine, &SyncEngine::joined);
        engine->join(c.href, c.name);
        return joined.wait(15000) ? joined.first().first().toInt() : 0;
    }
    return 0;
}

// Closes the window and starts it again with the account saved, as the next day's start
// would. The test machine has no secret service, so a stand-in holds the password.
bool TstSharing::restartWindow(int settleMs, int periodicMs)
{
    delete window;
    window = nullptr;
    SyncEngine::timing() = { settleMs, periodicMs };
    const QString account = server->user + QLatin1Char('@') + server->url().toString();
    const QString password = server->password;
    SecretStore::backend().read
        = [account, password](const QString &asked, QObject *context, SecretStore::ReadDone done) {
              QTimer::singleShot(0, context, [=] {
                  if (asked == account)
                      done(password, SecretStore::ReadResult::Found);
                  else
                      done(QString(), SecretStore::ReadResult::NotFound);
              });
          };
    window = UiDriver::showWindow();
    return window != nullptr;
}

void TstSharing::syncsAtStartAndOnItsTimer()
{
    QVERIFY(otherSharesPantry());
    const int list = joinPantry();
    QVERIFY(list);
    const QString names = QStringLiteral("select name from purchase where shoplistid = %1 order "
                                         "by name")
                              .arg(list);
    QCOMPARE(Sql::column(names), QStringList { QStringLiteral("Rice") });

    // While this window is closed the other device adds Beans.
    QSqlDatabase otherDb = QSqlDatabase::database(QStringLiteral("otherDevice"));
    QSqlQuery oq(otherDb);
    QVERIFY(oq.exec(QStringLiteral("insert into purchase values (2, 'Beans', 1, 2, 0)")));
    QVERIFY(otherDeviceSync());

    // Saves and the timer would wait an hour: only the start can bring Beans.
    const int hour = 60 * 60 * 1000;
    QVERIFY(restartWindow(hour, hour));
    QTRY_COMPARE_WITH_TIMEOUT(Sql::column(names),
                              QStringList({ QStringLiteral("Beans"), QStringLiteral("Rice") }),
                              15000);

    // Again with a one-second timer, once the start's sync is over.
    QVERIFY(restartWindow(hour, 1000));
    SyncEngine *engine = ShopWindowProbe(*window).syncEngine();
    QTRY_VERIFY_WITH_TIMEOUT(
        engine->lastOutcome() == SyncEngine::Outcome::Synced && !engine->isBusy(), 15000);

    // Nobody touches this window; Lentils arrive by the timer alone.
    QVERIFY(oq.exec(QStringLiteral("insert into purchase values (3, 'Lentils', 1, 1, 0)")));
    QVERIFY(otherDeviceSync());
    QTRY_COMPARE_WITH_TIMEOUT(
        Sql::column(names),
        QStringList({ QStringLiteral("Beans"), QStringLiteral("Lentils"), QStringLiteral("Rice") }),
        15000);
}

void TstSharing::saveSyncsAfterItSettles()
{
    QVERIFY(otherSharesPantry());
    const int list = joinPantry();
    QVERIFY(list);
    // The timer would wait an hour: only the start and the save can sync.
    QVERIFY(restartWindow(300, 60 * 60 * 1000));
    SyncEngine *engine = ShopWindowProbe(*window).syncEngine();
    QTRY_VERIFY_WITH_TIMEOUT(
        engine->lastOutcome() == SyncEngine::Outcome::Synced && !engine->isBusy(), 15000);
    const int requests = engine->client()->requestCount();

    // A tick on the do-shopping page is saved at once and sent once it has settled.
    ShopWindowProbe(*window).currentShopListId() = list;
    QVERIFY(QMetaObject::invokeMethod(window, "buyClicked"));
    CLICK(window, "shoppingStartButton");
    TAP_ROW(window, "doShoppingList", 0);
    TAP_ROW(window, "doShoppingList", 0);
    QCOMPARE(Sql::value(QStringLiteral("select checkstate from purchase")).toInt(), 1);
    QCOMPARE(SyncLog::pendingChanges(), 1);
    QCOMPARE(engine->client()->requestCount(), requests);
    QTRY_VERIFY_WITH_TIMEOUT(SyncLog::pendingChanges() == 0, 15000);
    QVERIFY(otherDeviceSync());
    QSqlQuery oq(QSqlDatabase::database(QStringLiteral("otherDevice")));
    QVERIFY(oq.exec(QStringLiteral("select checkstate from purchase where name = 'Rice'")));
    QVERIFY(oq.next());
    QCOMPARE(oq.value(0).toInt(), 1);
}

void TstSharing::renameTravelsBothWays()
{
    QVERIFY(otherSharesPantry());
    const int list = joinPantry();
    QVERIFY(list);
    CLICK(window, "mainShoppingButton");
    CLICK(window, "shoppingListsButton");
    QCOMPARE(UiDriver::rowTexts(window, QStringLiteral("shopListsList")),
             QStringList { QStringLiteral("Pantry") });

    // Renamed on the other device: the lists page here shows the new name after a sync.
    QSqlQuery oq(QSqlDatabase::database(QStringLiteral("otherDevice")));
    QVERIFY(oq.exec(QStringLiteral("update shoplist set name = 'Larder' where id = 1")));
    QVERIFY(otherDeviceSync());
    QVERIFY(QMetaObject::invokeMethod(window, "syncNowClicked"));
    QTRY_COMPARE_WITH_TIMEOUT(UiDriver::rowTexts(window, QStringLiteral("shopListsList")),
                              QStringList { QStringLiteral("Larder") }, 15000);
    ShopWindowProbe(*window).currentShopListId() = list;
    QVERIFY(QMetaObject::invokeMethod(window, "buyClicked"));
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("listNameLabel"))->text(),
             QStringLiteral("Larder"));

    // Renamed here on the list edit page: the save alone sends it, and the other device takes
    // it.
    CLICK(window, "listEditButton");
    window->findChild<QLineEdit *>(QStringLiteral("listCaptionEdit"))
        ->setText(QStringLiteral("Cupboard"));
    CLICK(window, "listSaveButton");
    QTRY_COMPARE_WITH_TIMEOUT(
        Sql::value(QStringLiteral("select name from synclist where listid = %1").arg(list))
            .toString(),
        QStringLiteral("Cupboard"), 15000);
    QVERIFY(otherDeviceSync());
    QVERIFY(oq.exec(QStringLiteral("select name from shoplist where id = 1")));
    QVERIFY(oq.next());
    QCOMPARE(oq.value(0).toString(), QStringLiteral("Cupboard"));
}

void TstSharing::unitFromTheItemPageTravelsBothWays()
{
    QVERIFY(otherSharesPantry());
    const int list = joinPantry();
    QVERIFY(list);
    const int rice
        = Sql::value(QStringLiteral("select id from purchase where shoplistid = %1").arg(list))
              .toInt();
    QVERIFY(rice);
    ShopWindowProbe(*window).currentShopListId() = list;
    CLICK(window, "mainShoppingButton");
    CLICK(window, "listGoodsButton");
    TAP_ROW(window, "itemsList", 0);
    TAP_ROW(window, "itemsList", 0);
    QTest::keyClicks(window->findChild<QLineEdit *>(QStringLiteral("itemUnitEdit")),
                     QStringLiteral("1 kg"));
    CLICK(window, "itemSaveButton");
    CLICK(window, "itemsOkButton");
    // The save alone sends it.
    QCOMPARE(SyncLog::pendingChanges(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(SyncLog::pendingChanges(), 0, 15000);
    QVERIFY(otherDeviceSync());
    const QSqlDatabase otherDb = QSqlDatabase::database(QStringLiteral("otherDevice"));
    QCOMPARE(ItemUnits::all(otherDb).value(1), QStringLiteral("1 kg"));

    // Changed on the other device: the items page here shows it after a sync.
    QVERIFY(ItemUnits::set(1, QStringLiteral("5 kg"), otherDb));
    QVERIFY(otherDeviceSync());
    CLICK(window, "listGoodsButton");
    auto *items = window->findChild<QListWidget *>(QStringLiteral("itemsList"));
    QVERIFY(QMetaObject::invokeMethod(window, "syncNowClicked"));
    QTRY_COMPARE_WITH_TIMEOUT(items->item(0)->data(Qt::AccessibleDescriptionRole).toString(),
                              QStringLiteral("1 × 5 kg"), 15000);
    QCOMPARE(ItemUnits::all().value(rice), QStringLiteral("5 kg"));
    QCOMPARE(SyncLog::pendingChanges(), 0);
}

void TstSharing::addressWithUserInfoIsRefused_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("note");
    const QString ownFields
        = QStringLiteral("Put the user name and password in their own fields, not in the address.");
    QTest::newRow("password in the address")
        << "https://anna:pw-in-address-913@dav.example.org/" << ownFields;
    QTest::newRow("no scheme") << "anna:pw-in-address-913@dav.example.org" << ownFields;
    QTest::newRow("user name only") << "http://pw-in-address-913@127.0.0.1:5232/" << ownFields;
    QTest::newRow("password with a slash") << "https://anna:pw-in-address-913/x@dav.example.org/"
                                           << QStringLiteral("This is not a server address.");
}

void TstSharing::addressWithUserInfoIsRefused()
{
    QFETCH(QString, address);
    QFETCH(QString, note);
    standInSecretStore();
    QVERIFY(enterAccount(server->password));
    const QString good = server->url().toString();
    QCOMPARE(QsSettings::instance().syncServer(), good);

    QVERIFY(enterAccount(address, server->user, QStringLiteral("typed-password")));
    // The page stays and says why beside the field; the account is the one before.
    auto *stack = window->findChild<QStackedWidget *>(QStringLiteral("pageStack"));
    QCOMPARE(stack->currentIndex(), int(ShopWindow::OptionsPage));
    auto *label = window->findChild<QLabel *>(QStringLiteral("syncServerNote"));
    QVERIFY(label);
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), note);
    QVERIFY(!label->accessibleName().isEmpty());
    QCOMPARE(QsSettings::instance().syncServer(), good);
    for (auto it = secrets.cbegin(); it != secrets.cend(); ++it) {
        QVERIFY(!it.key().contains(QStringLiteral("pw-in-address-913")));
        QCOMPARE(it.value(), server->password);
    }
    QSettings().sync();
    QFile conf(home.path() + QStringLiteral("/.config/Orvell/Kestrova.conf"));
    QVERIFY(conf.open(QIODevice::ReadOnly));
    QVERIFY(!conf.readAll().contains("pw-in-address-913"));

    // Taken once it is a plain address; the note goes.
    window->findChild<QLineEdit *>(QStringLiteral("syncServerEdit"))->setText(good);
    CLICK(window, "optionsOkButton");
    QCOMPARE(stack->currentIndex(), int(ShopWindow::MainPage));
    CLICK(window, "mainOptionsButton");
    QVERIFY(!label->isVisible());
}

namespace {

// The password of every Basic header a server was sent, from the index on.
QStringList basicPasswords(const DavFakeServer &fake, int from = 0)
{
    QStringList out;
    for (int i = from; i < fake.requestHeads().size(); ++i)
        for (const QByteArray &line : fake.requestHeads()[i].split('\n'))
            if (line.toLower().startsWith("authorization: basic "))
                out << QString::fromUtf8(QByteArray::fromBase64(line.mid(21).trimmed()))
                           .section(QLatin1Char(':'), 1);
    return out;
}

} // namespace

void TstSharing::changedAccountNeverGetsTheOldPassword_data()
{
    QTest::addColumn<bool>("serverChanges");
    QTest::newRow("another server") << true;
    QTest::newRow("another user") << false;
}

void TstSharing::changedAccountNeverGetsTheOldPassword()
{
    QFETCH(bool, serverChanges);
    standInSecretStore();
    DavFakeServer first;
    DavFakeServer second;
    const QString firstAddress = first.address() + QStringLiteral("/");
    QVERIFY(enterAccount(firstAddress, QStringLiteral("anna"), QStringLiteral("old-secret")));
    QTRY_VERIFY_WITH_TIMEOUT(basicPasswords(first).contains(QStringLiteral("old-secret")), 15000);
    QCOMPARE(secrets.value(QStringLiteral("anna@") + firstAddress), QStringLiteral("old-secret"));
    // What the first account began runs to its end with its own password; only then is the
    // account changed.
    SyncEngine *engine = ShopWindowProbe(*window).syncEngine();
    QTRY_VERIFY_WITH_TIMEOUT(!engine->isBusy(), 15000);

    DavFakeServer &target = serverChanges ? second : first;
    const QString address = serverChanges ? second.address() + QStringLiteral("/") : firstAddress;
    const QString user = serverChanges ? QStringLiteral("anna") : QStringLiteral("boris");
    const int sentBefore = int(target.requestHeads().size());
    QVERIFY(enterAccount(address, user, QString()));
    CLICK(window, "mainOptionsButton");
    CLICK(window, "syncNowButton");
    // Nothing goes out with what it had; it asks instead.
    QTest::qWait(500);
    QVERIFY(!basicPasswords(target, sentBefore).contains(QStringLiteral("old-secret")));
    QCOMPARE(status(), QStringLiteral("Enter the password for the new account"));
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("syncPasswordNote"))->text(),
             QStringLiteral("Enter the password for the new account"));
    // The old password is forgotten, not kept under any name.
    QVERIFY(!secrets.values().contains(QStringLiteral("old-secret")));

    // The new account's own password is sent and kept.
    CLICK(window, "optionsOkButton");
    QVERIFY(enterAccount(address, user, QStringLiteral("new-secret")));
    QTRY_VERIFY_WITH_TIMEOUT(
        basicPasswords(target, sentBefore).contains(QStringLiteral("new-secret")), 15000);
    QVERIFY(!basicPasswords(target, sentBefore).contains(QStringLiteral("old-secret")));
    QCOMPARE(secrets.value(user + QLatin1Char('@') + address), QStringLiteral("new-secret"));
}

Q_DECLARE_METATYPE(QList<RemoteCollection>)

void TstSharing::failedSyncSaysWhy_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("why");
    QTest::addColumn<bool>("offline");
    // .invalid never resolves, with a network or without.
    QTest::newRow("no such host") << "https://dav.kestrova.invalid/"
                                  << "Host not found: dav.kestrova.invalid" << true;
    QTest::newRow("nothing listens there") << "http://127.0.0.1:1/"
                                           << "Connection refused: 127.0.0.1" << true;
    QTest::newRow("plain HTTP to another machine")
        << "http://10.0.0.5/"
        << "Not sent: this address needs https://" << false;
}

void TstSharing::failedSyncSaysWhy()
{
    QFETCH(QString, address);
    QFETCH(QString, why);
    QFETCH(bool, offline);
    standInSecretStore();
    QVERIFY(enterAccount(address, server->user, server->password));
    CLICK(window, "mainOptionsButton");
    QTRY_VERIFY_WITH_TIMEOUT(!status().isEmpty(), 15000);
    const QStringList lines = status().split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), why);
    if (offline) {
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.last(), QStringLiteral("Offline — 0 changes waiting"));
    } else {
        QCOMPARE(lines.size(), 1);
    }
}

void TstSharing::syncNowAsksForOkFirst()
{
    standInSecretStore();
    const QString pressOk
        = QStringLiteral("Press OK first: the account typed here is not saved yet");
    CLICK(window, "mainOptionsButton");
    CLICK(window, "syncNowButton");
    QCOMPARE(status(), QStringLiteral("No account: enter the server address and press OK"));

    auto *serverEdit = window->findChild<QLineEdit *>(QStringLiteral("syncServerEdit"));
    auto *userEdit = window->findChild<QLineEdit *>(QStringLiteral("syncUserEdit"));
    auto *passwordEdit = window->findChild<QLineEdit *>(QStringLiteral("syncPasswordEdit"));
    serverEdit->setText(server->url().toString());
    CLICK(window, "syncNowButton");
    QCOMPARE(status(), pressOk);
    userEdit->setText(server->user);
    passwordEdit->setText(server->password);
    CLICK(window, "syncNowButton");
    QCOMPARE(status(), pressOk);
    QVERIFY(QsSettings::instance().syncServer().isEmpty());

    CLICK(window, "optionsOkButton");
    CLICK(window, "mainOptionsButton");
    QTRY_VERIFY_WITH_TIMEOUT(status().startsWith(QStringLiteral("Synced at")), 15000);
    // A saved account syncs; another one typed over it waits for OK.
    CLICK(window, "syncNowButton");
    QVERIFY(!status().startsWith(QStringLiteral("Press OK")));
    userEdit->setText(QStringLiteral("someone-else"));
    CLICK(window, "syncNowButton");
    QCOMPARE(status(), pressOk);
}

void TstSharing::statusLineComesIntoView()
{
    CLICK(window, "mainOptionsButton");
    auto *area = window->findChild<QScrollArea *>(QStringLiteral("optionsScrollArea"));
    auto *label = window->findChild<QLabel *>(QStringLiteral("syncStatusLabel"));
    QVERIFY(area && label);
    const auto inView = [area, label] {
        const QRect shown(label->mapTo(area->viewport(), QPoint(0, 0)), label->size());
        return area->viewport()->rect().contains(shown);
    };
    area->verticalScrollBar()->setValue(0);
    // The page is taller than the window, so the line starts out of sight.
    QVERIFY(!inView());
    CLICK(window, "syncNowButton");
    QCOMPARE(status(), QStringLiteral("No account: enter the server address and press OK"));
    QTRY_VERIFY(inView());
}

KESTROVA_TEST_MAIN(TstSharing)
#include "tst_sharing.moc"
