#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>

#include <memory>

class QBoxLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollBar;
class QStackedWidget;
class QTranslator;
class QsShopGps;

// The one window: every page lives in its page stack, and nearly all of the program's logic is
// in its slots. The sections below follow the source folders: app, data, lists, stores, gps, map.
class ShopWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit ShopWindow(QWidget *parent = nullptr);
    ~ShopWindow() override;

    // Page indices of the stack; every move between pages is a change of its index.
    enum Page {
        MainPage = 0,
        ShoppingPage = 1,
        TrackingPage = 2,
        StoresPage = 3,
        ItemsPage = 4,
        ListEditPage = 5,
        ShoppingListsPage = 6,
        ItemEditPage = 7,
        StoreListPage = 8,
        StoreEditPage = 9,
        CategoryListPage = 10,
        CategoryEditPage = 11,
        MessagePage = 12,
        DoShoppingPage = 13,
        OptionsPage = 14,
        WaitPage = 15,
        ConfirmPage = 16,
        TrackedStoresPage = 17,
        ReminderPage = 18,
        CoordinatesPage = 19,
        PageCount = 20
    };

    QString databaseFile() const { return databasePath; }
    // False once the file was found unusable; the window then only shows the banner and ends.
    bool databaseUsable() const { return databaseOk; }

signals:
    // Emitted when a position arrives while a one-shot request waits; carries no data, the
    // receiver reads the current position.
    void requestedGpsUpdate();

public slots:
    // --- gps ---
    void gpsAcquired(qreal longitude, qreal latitude, qreal altitude);
    void coordUpdateTimeout();
    void startGpsFailed();

private slots:
    // --- app: navigation ---
    void exitClicked();
    void backClicked();
    // --- app: prompts ---
    void messageBoxOkClicked();
    // --- gps: requests ---
    void waitingCanceled();

private:
    // Tests reach the prompt operations and the shared state through this one door.
    friend class ShopWindowProbe;

    // --- app: construction ---
    void installTranslators(const QString &language);
    void createDataDirectory();
    void loadSettings();
    void applyGpsSettings();
    static QString languageCode(int id);

    // --- app: page stack ---
    void buildPages();
    void makeSharedTexts();
    QWidget *addPage();
    void buildMainPage();
    void buildShoppingPage();
    void buildTrackingPage();
    void buildStoresPage();
    void buildItemsPage();
    void buildListEditPage();
    void buildShoppingListsPage();
    void buildItemEditPage();
    void buildStoreListPage();
    void buildStoreEditPage();
    void buildCategoryListPage();
    void buildCategoryEditPage();
    void buildMessagePage();
    void buildDoShoppingPage();
    void buildOptionsPage();
    void buildWaitPage();
    void buildConfirmPage();
    void buildTrackedStoresPage();
    void buildReminderPage();
    void buildCoordinatesPage();
    void showPage(int index);
    int currentPage() const;

    // --- app: prompts ---
    void showMessage(const QString &title, const QString &text, const QString &picture,
                     int returnPage);
    void showNotSelectedWarning();
    void showNameEmptyWarning();
    // questionTemplate holds one %1 that takes the name unchanged.
    void askConfirmation(const QString &title, const QString &questionTemplate,
                         const QString &name, void (ShopWindow::*confirmSlot)(), int returnPage);
    void showWaitPage();

    // --- data ---
    void initDatabase();
    bool openDatabase();
    void createTables();

    // --- app: shared state ---
    QString databasePath;
    QSqlDatabase database;
    bool databaseOk = false;
    QStackedWidget *pageStack = nullptr;
    std::unique_ptr<QTranslator> qtTranslator;
    std::unique_ptr<QTranslator> appTranslator;
    int languageId = 0;
    int maxControlWidth = 0;
    QString textClickToSelect;
    QString textNotSelected;
    QString textCancel;
    QString htmlBreak;
    QString htmlBoldOpen;
    QString htmlBoldClose;

    // return pages
    int storeEditReturnPage = 0;
    int storeListReturnPage = 0;
    int categoryListReturnPage = 0;
    int listEditReturnPage = 0;
    int itemsEditReturnPage = 0;
    int messageReturnPage = 0;
    int waitReturnPage = 0;

    // main page
    QHBoxLayout *mainPageLayout = nullptr;
    QFrame *mainPageSeparator = nullptr;

    // message, confirmation and wait pages
    QLabel *messageIconLabel = nullptr;
    QLabel *messageTitleLabel = nullptr;
    QLabel *messageTextLabel = nullptr;
    QScrollBar *messageScrollBar = nullptr;
    QLabel *confirmTitleLabel = nullptr;
    QLabel *confirmTextLabel = nullptr;
    QPushButton *confirmYesButton = nullptr;

    // --- lists ---
    bool shoppingByStore = false;
    bool shoppingAfterSelect = false;
    int currentShopListId = 0;
    int editedListId = 0;
    int tappedItemId = 0;

    // --- stores ---
    int currentStoreId = 0;
    int editedStoreId = 0;
    int currentCategoryId = 0;
    int lastClickedCategoryId = 0;
    bool coordsSet = false;
    bool coordsShown = false;
    qreal editLongitude = 0;
    qreal editLatitude = 0;
    qreal editAltitude = 0;

    // --- gps ---
    QsShopGps *gps = nullptr;
    bool gpsAvailable = false;
    bool hasGpsPosition = false;
    bool gpsEnabled = false;
    bool gpsAutoStart = false;
    bool trackAutoStart = false;
    bool gpsRequestPending = false;
    bool distanceRequestPending = false;
    bool trackingActive = false;
    QString soundFileName;
    qreal currentLongitude = 0;
    qreal currentLatitude = 0;
    qreal currentAltitude = 0;
    int trackStoreId = 0;
};
