#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QPair>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include "positionfix.h"
#include "tracking.h"
#include "walklog.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

class AddAgainPanel;
class AlarmSound;
class ItemSuggester;
class MapsWidget;
class NetworkSession;
class PositionService;
class QBoxLayout;
struct QsStartSettings;
class QCheckBox;
class QCloseEvent;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QResizeEvent;
class QScrollBar;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QTranslator;
class QVBoxLayout;
class ReminderNotifier;
class HapticFeedback;
class SharingService;
class TrackingIndicator;
struct RemoteCollection;
namespace KestrovaBackup {
enum class Verdict;
}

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

    // How the options page asks for a sound file; tests put their own answer here.
    using FileChooser = std::function<QString(QWidget *parent, const QString &caption,
                                              const QString &directory, const QString &filter)>;
    static FileChooser &soundFileChooser();
    // How the options page asks for an NMEA log file.
    static FileChooser &positionLogChooser();
    // How the options page asks where to write a backup, and which backup to restore.
    static FileChooser &backupFileChooser();
    static FileChooser &restoreFileChooser();
    // How the lists page lets the user pick a shared list to join: the index in names, or -1.
    using SharedListChooser
        = std::function<int(QWidget *parent, const QString &title, const QStringList &names)>;
    static SharedListChooser &sharedListChooser();
    // Where "Share as text" saves the list, and the file "Paste items" reads.
    static FileChooser &listTextSaver();
    static FileChooser &pasteFileChooser();

    // A page's controls are made the first time it is shown or its contents are needed; this
    // makes them now. Asking again does nothing.
    void ensurePage(int index);
    bool isPageBuilt(int index) const;
    // Every page built with the window instead, as for a comparison of first visits.
    static bool &buildEveryPageAtStart();

    QString databaseFile() const { return databasePath; }
    // False once the file was found unusable; the window then only shows the banner and ends.
    bool databaseUsable() const { return databaseOk; }

    // --- session ---
    // kestrova --background: tracking all stores with the window hidden and the indicator up;
    // the window shows instead when tracking cannot start or the desktop has no indicator.
    void startInBackground();
    // Started by the bus: the call that started it says what to show; the window comes up
    // after a while if none does.
    void waitForLauncher();
    // Ends the program as the main page's Exit does, from wherever: the window closes for good,
    // the indicator and the notifications go, tracking stops with the window.
    void endProgram();
    // The window is hidden while tracking goes on.
    bool isInBackground() const { return inBackground; }
    static constexpr int launcherWaitMs = 10000;

protected:
    // Closing the window while tracking runs hides it instead, when the user wants reminders
    // with the window closed and the desktop can show that the program still runs.
    void closeEvent(QCloseEvent *event) override;
    // Turns the pages between landscape and portrait.
    void resizeEvent(QResizeEvent *event) override;
    // Escape and Return that no control took: the page's way back and its default button.
    void keyPressEvent(QKeyEvent *event) override;
    // Space and Return on a list row.
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // Emitted when a position arrives while a one-shot request waits; carries no data, the
    // receiver reads the current position.
    void requestedGpsUpdate();

public slots:
    // --- gps ---
    void gpsAcquired(qreal longitude, qreal latitude, qreal altitude);
    void coordUpdateTimeout();
    void startGpsFailed();
    void positionSourceFailed(const QString &reason);
    void noPositionForAWhile();
    // --- map ---
    void mapMarkUpdated(qreal latitude, qreal longitude);
    void mapCenterByGps();
    void mapCenterByEdited();
    void mapTrackCenterByGps();
    void mapTrackCenterByStore();
    void sessionOpened();
    // --- session ---
    // A launcher's Activate: the window shows and is raised with the launch's token.
    void activateFromLauncher(const QString &activationToken);
    // A desktop entry action ("start-tracking", "stop-tracking").
    void runDesktopAction(const QString &name, const QString &activationToken);

private slots:
    // --- app: navigation ---
    void exitClicked();
    void backClicked();
    // --- app: options ---
    void optionsClicked();
    void saveSettings();
    void enableGpsChanged(bool aState);
    void enableAutoStartChanged(bool aState);
    void chooseSoundFile();
    // --- data: backup and restore ---
    void backupClicked();
    void restoreClicked();
    void restoreConfirm();
    // --- app: prompts ---
    void messageBoxOkClicked();
    // --- app: help and about ---
    void mainPageHelp();
    void mainPageAbout();
    void optionsPageHelp();
    void trackingPageHelp();
    void trackingListHelp();
    void doShoppingHelp();
    void shopListPageHelp();
    void shopListsHelp();
    void shopListEditHelp();
    void editItemsListHelp();
    void addItemHelp();
    void shopsHelp();
    void magazinListHelp();
    void addShopHelp();
    void gpsEnterHelp();
    void categoryListHelp();
    void addCategoryHelp();
    // --- lists: shopping page and lists page ---
    void buyClicked();
    void showShoppingLists();
    void cancelShoppingLists();
    void selectShoppingLists();
    void shopListItemActivated(QListWidgetItem *item);
    void shopListItemClicked(QListWidgetItem *item);
    // --- lists: list create and edit ---
    void listCreateClicked();
    void listPropertiesEditClicked();
    void cancelListCreateClicked();
    void createShopList();
    void updateShopList();
    void deleteShopList();
    void deleteShopListConfirm();
    void shopListResetState();
    void shareListAsTextClicked();
    void saveListTextToFile();
    // --- lists: items editor ---
    void listEditClicked();
    void addListItemClicked();
    void saveShoppingItemsClicked();
    void cancelShoppingItemsClicked();
    void deleteShoppingItemClicked();
    void deleteShoppingItemConfirm();
    void addShoppingItemConfirmClicked();
    void addShoppingItemCancelClicked();
    void editShoppingItemConfirmClicked();
    void shoppingItemActivated(QListWidgetItem *item);
    void shoppingItemClicked(QListWidgetItem *item);
    void fillItemEditPage();
    // --- lists: names from the history ---
    void raiseDuplicateAmount();
    void addAgainClicked();
    void pasteItemsClicked();
    // --- lists: do-shopping ---
    void startShopping();
    void doShoppingOkClicked();
    void doShoppingItemActivated(QListWidgetItem *item);
    void doShoppingItemClicked(QListWidgetItem *item);
    void clearMarks();
    void setAllMarks();
    // --- stores: stores page and store list ---
    void shopsClicked();
    void viewShopsClicked();
    void cancelViewShopsClicked();
    void selectShopClicked();
    void shopItemActivated(QListWidgetItem *item);
    void shopItemClicked(QListWidgetItem *item);
    void selectStoreForTracking();
    void shopListSelectMagazin();
    // --- stores: store add and edit ---
    void addShopClicked();
    void addShopCancelClicked();
    void editShopClicked();
    void addShopConfirmClicked();
    void editShopConfirmClicked();
    void deleteShopClicked();
    void deleteShopConfirm();
    // --- stores: categories ---
    void showCategoriesClicked();
    void selectCategoryForTracking();
    void shopListSelectCategory();
    void addCategoryClicked();
    void backFromCategoryClicked();
    void selectCategoryClicked();
    void categoryItemActivated(QListWidgetItem *item);
    void categoryItemClicked(QListWidgetItem *item);
    void deleteCategoryClicked();
    void deleteCategoryConfirm();
    void addCategoryConfirmClicked();
    void editCategoryConfirmClicked();
    void addCategoryCancelClicked();
    // --- stores: coordinates ---
    void manualEnterGps();
    void backToShopEdit();
    void saveEnteredGps();
    void lonBtnSwitch();
    void latBtnSwitch();
    void gpsEditPageChanged(int aIndex);
    void showGpsGetPage();
    void showGpsEditPage();
    void showGpsMapPage();
    void updateGpsGetPage();
    void btnGetGpsClicked();
    // --- gps: requests ---
    void fixCurrentGps();
    void waitingCanceled();
    // --- gps: tracking ---
    void trackingClicked();
    void startTracking();
    void stopTracking();
    void rbByCategoryToggle(bool checked);
    void rbByStoreToggle(bool checked);
    void viewFilteredTracking();
    void setupTrackedListPage();
    void showTrackingAfterGps();
    void trackingListShow();
    // --- gps: reminders ---
    void skipStore();
    void startShoppingGps();
    // --- gps: position source options ---
    void choosePositionLog();
    void positionSourceKindChanged();
    void positionSourceChosen();
    // --- map ---
    void trackingMapShow();
    void updateMapCenter();
    // --- sync ---
    void syncNowClicked();
    void joinSharedListClicked();

private:
    // Tests reach the prompt operations and the shared state through this one door.
    friend class ShopWindowProbe;

    // --- app: construction ---
    void installTranslators(const QString &language);
    void createDataDirectory();
    void loadSettings(const QsStartSettings &start);
    void applyGpsSettings();
    static QString languageCode(int id);

    // --- app: page stack ---
    void buildPages();
    // The builder of that page number; a builder fills the stack's place kept for its page.
    void buildPage(int index);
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
    void buildReminderPage();
    void buildCoordinatesPage();
    void showPage(int index);
    int currentPage() const;
    // Tab order as the page is drawn, and the keys of its list rows.
    void wireKeyboard(int index);
    // The name field of an edit page takes the focus as the page opens.
    void focusPageField(int index);
    // Names and tooltips for the controls under root that show no text.
    void nameControls(QWidget *root);
    // Turns every page's boxes for a window of that shape; also after a rebuild.
    void applyOrientation(bool portrait);
    // The turning alone, for the pages built so far.
    void turnPages(bool portrait);

    // --- app: prompts ---
    void showMessage(const QString &title, const QString &text, const QString &picture,
                     int returnPage);
    void showNotSelectedWarning();
    void showNameEmptyWarning();
    // questionTemplate holds one %1 that takes the name unchanged.
    void askConfirmation(const QString &title, const QString &questionTemplate, const QString &name,
                         void (ShopWindow::*confirmSlot)(), int returnPage);
    void showWaitPage();
    // A change the database refused: say so and stay on the page, whose contents are kept.
    void showSaveFailedMessage(int returnPage);

    // --- lists ---
    QString listStateName(int state) const;
    // The shopping page's labels and buttons from currentShopListId, without showing it.
    void refreshShoppingPage();
    // Derives the active list's state from its items and stores it; stored tells whether the
    // database took it.
    int recalcListState(bool *stored = nullptr);
    void toggleShoppingMark(int row);
    // Fills the do-shopping page from the database: by the list, or by every list of the store.
    void fillDoShopping();
    // The items page from the database; the return page stays.
    void fillItemsPage();
    // Pages that show items read them again after a sync changed them; an open editor with
    // unsaved changes keeps its working copy (its save writes only what changed there).
    void refreshItemPages();
    // The walking order: the unbought rows as the store is walked, each tick kept as a hint.
    QList<QListWidgetItem *> walkOrdered(const QList<QListWidgetItem *> &rows);
    void rememberTick(const QString &name, bool bought);
    void buildWalkOrderOption(QWidget *content, QVBoxLayout *column);
    // Names from the history: the item page's suggestions and its word on a name the list has
    // already; the items page's "Add again…".
    int activeListStoreId() const;
    // Their row goes last in the form: the orientation layout turns the rows before it by index.
    void buildItemNameHelpers(QWidget *page, QVBoxLayout *form);
    // The row of the list that holds the typed name (not the row being edited), and in add mode
    // the amount it would get instead of a new row.
    std::optional<int> duplicateRow(std::optional<int> *raised) const;
    void showDuplicateNote();
    // As the item page opens: the history read when it changed, the word for the name shown.
    void prepareItemNameHelpers();
    QPushButton *buildAddAgainButton(QWidget *page);

    // --- stores ---
    QString categoryNameById(int id) const;
    // The category id of the store edit page's category button, or a null value for none.
    QVariant shopCategoryValue() const;
    // False, with a message, when the entered coordinates are off the globe; a longitude past
    // the antimeridian is wrapped instead.
    bool enteredCoordinatesFit();
    // Writes the store's coordinates row (replacing an old one) when new ones were entered.
    bool storeEnteredCoordinates(int storeId);
    QString distanceText(qreal meters) const;
    void fillShopEditPage();
    void editCurrentCategory();
    void decimalToDms();
    void dmsToDecimal();
    void showCoordsUpdated();

    // --- gps ---
    // The position service, made and connected the first time positions are wanted with GPS
    // on; nullptr while GPS is off and it was never made, or when the positions library cannot
    // be loaded (said once on stderr).
    PositionService *ensureGps();
    // The same whether GPS is on or not.
    PositionService *loadGps();
    bool buildTrackedStores();
    void updateTrackedDistances();
    // Rewrites the shown rows' names and distances in the new order; false when they must be
    // built anew instead.
    bool updateTrackedRows();
    void trackingStep();
    void remindStore();
    // The options page's position source section.
    void buildPositionSourceSection(QWidget *content, QVBoxLayout *column);
    void showPositionSourceOptions();
    // False (and a message shown) when the chosen source lacks its device, file or address.
    bool savePositionSourceOptions();
    void showLastPositionAge();
    void clearNoPositionWord();
    // "No position from <source> for <seconds> s."
    QString noPositionText(qint64 seconds) const;
    // "Tracking 3 stores, nearest 180 m" while tracking runs, else empty.
    QString trackingStatusText() const;
    // Puts the status on the main page and in the window title.
    void showTrackingStatus();
    // The tracking page's account of the run: stores, nearest, last position, last decision,
    // next position.
    void refreshTrackingPageStatus();
    // Asks the source for the interval the nearest store's distance, the speed and the view
    // allow; at every position, and whenever the tracked stores come into view or leave it.
    void planPositionRate();
    bool trackedStoresOnScreen() const;
    void watchTrackedStoresView();
    // Takes the speed this fix and the one before it show; an invalid fix shows none.
    void followTrackingSpeed(const PositionFix &fix);
    // "Next position in 40 s." while positions come, else empty; now on trackingStatusClock.
    QString nextPositionText(qint64 now) const;
    void notifyReminder();
    void closeReminderNotification();

    // --- map ---
    void openNetworkSession();
    // Pins for every tracked store on the tracked map, the first (nearest) one in full.
    void showTrackedStoreMarks();
    // A map view made by a page builder takes the zoom the user last gave that view.
    void keepMapZoom(MapsWidget *map, int &sessionZoom);

    // --- session ---
    // Hides the window with the indicator up; false (and the window left as it is) when
    // tracking does not run, the option is off or the desktop has no indicator.
    bool enterBackground();
    // The indicator goes and the window comes up, raised with the token when there is one.
    void leaveBackground(const QString &activationToken);
    void updateTrackingIndicator();
    void hideTrackingIndicator();
    // After tracking stopped while hidden: the user stopped it, so the program ends; or it ended
    // by itself, and the window shows why.
    void trackingEndedInBackground();
    void buildBackgroundOptions(QWidget *content, QVBoxLayout *column);
    void showBackgroundOptions();
    // False, with the reason beside the option, when the autostart entry could not be written.
    bool saveBackgroundOptions();

    // --- data ---
    void initDatabase();
    bool openDatabase();
    void createTables();
    // The options page's backup section.
    void buildBackupSection(QWidget *content, QVBoxLayout *column);
    void showRestoreRefused(KestrovaBackup::Verdict verdict, const QString &file);
    // True, with a message, while a sync runs.
    bool restoreMustWait();
    // The window lets go of every row it knew before the database was replaced.
    void databaseRestored();

    // --- sync ---
    void initSync(const QString &server, const QString &user);
    // The engine, made the first time sharing needs it; none while the database is unusable.
    SharingService *ensureSyncEngine();
    static QString sharingUnavailableText();
    void applySyncAccount(const QString &password);
    void buildSharingSection(QWidget *content, QVBoxLayout *column);
    void fillSharingSection();
    // Says beside the field why an address cannot be taken; nothing is saved then.
    bool sharingAddressAccepted();
    void saveSharingSettings();
    void showSyncStatus(const QString &text);
    void addListSharedSwitch(QWidget *page, QVBoxLayout *form);
    // --- lists: plain text out and in ---
    void addListShareTextButton(QWidget *page, QVBoxLayout *form);
    void addItemsPasteButton(QWidget *page, QLayout *row);
    QString listAsText(int listId) const;
    void fillListSharedSwitch(int listId);
    void applyListSharing(int listId);
    void addJoinSharedButton(QWidget *page, QHBoxLayout *row);
    void sharedCollectionsFound(const QList<RemoteCollection> &found);
    void sharedListJoined(int listId);

    // --- app: shared state ---
    QString databasePath;
    QSqlDatabase database;
    bool databaseOk = false;
    // The backup the user chose, until the confirmation is answered.
    QString restoreSource;
    QStackedWidget *pageStack = nullptr;
    std::array<bool, PageCount> builtPages {};
    // The page whose builder runs now, or -1.
    int pageInBuild = -1;
    // The shape the pages were last turned to; none until the window has had a size.
    std::optional<bool> pagesPortrait;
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

    // options page
    QPointer<QCheckBox> gpsEnabledCheck;
    QPointer<QCheckBox> gpsAutoStartCheck;
    QPointer<QCheckBox> trackAutoStartCheck;
    QPointer<QPushButton> soundFileButton;
    QPointer<QRadioButton> langAutoRadio;
    QPointer<QRadioButton> langEnglishRadio;
    QPointer<QRadioButton> langRussianRadio;
    QPointer<QCheckBox> notificationsCheck;
    QPointer<QHBoxLayout> optionsPageLayout;
    QString editedSoundFileName;

    // main page
    QPointer<QHBoxLayout> mainPageLayout;
    QPointer<QFrame> mainPageSeparator;
    QPointer<QLabel> mainTrackingLabel;

    // message, confirmation and wait pages
    QPointer<QLabel> messageIconLabel;
    QPointer<QLabel> messageTitleLabel;
    QPointer<QLabel> messageTextLabel;
    QPointer<QScrollBar> messageScrollBar;
    QPointer<QLabel> confirmTitleLabel;
    QPointer<QLabel> confirmTextLabel;
    QPointer<QPushButton> confirmYesButton;

    // --- lists ---
    // shopping page
    QPointer<QLabel> listNameLabel;
    QPointer<QLabel> listStoreLabel;
    QPointer<QLabel> listStateLabel;
    QPointer<QPushButton> listEditButton;
    QPointer<QPushButton> listGoodsButton;
    QPointer<QHBoxLayout> shoppingInfoLayout;
    // lists page
    QPointer<QListWidget> shopListsList;
    QPointer<QHBoxLayout> shopListsLayout;
    // list edit page
    QPointer<QLabel> listEditIconLabel;
    QPointer<QLineEdit> listCaptionEdit;
    QPointer<QPushButton> listStoreButton;
    QPointer<QLabel> listEditStateLabel;
    QPointer<QPushButton> listResetButton;
    QPointer<QPushButton> listSaveButton;
    QPointer<QPushButton> listDeleteButton;
    QPointer<QHBoxLayout> listEditLayout;
    // items page and item page
    QPointer<QListWidget> itemsList;
    // The items as the page loaded them (id -> name, amount): a save writes only what the user
    // changed, so rows a sync brought or changed meanwhile stay as they are.
    QHash<int, QPair<QString, int>> itemsLoaded;
    QHash<int, QString> itemsLoadedUnits; // id -> unit, for the items that have one
    QPointer<QLabel> itemsTitleLabel;
    QPointer<QHBoxLayout> itemsListLayout;
    QPointer<QLabel> itemEditIconLabel;
    QPointer<QLineEdit> itemNameEdit;
    QPointer<QSpinBox> itemAmountSpin;
    QPointer<QLineEdit> itemUnitEdit;
    QPointer<QPushButton> itemSaveButton;
    QPointer<QPushButton> itemDeleteButton;
    QPointer<QVBoxLayout> itemEditLayout;
    QPointer<ItemSuggester> itemSuggester;
    QPointer<QLabel> itemDuplicateNote;
    QPointer<QPushButton> itemRaiseButton;
    QPointer<AddAgainPanel> addAgainPanel;
    // do-shopping page
    QPointer<QListWidget> doShoppingList;
    QPointer<QLabel> doShoppingTitleLabel;
    QPointer<QHBoxLayout> doShoppingLayout;
    int checkedCount = 0;
    int tappedPurchaseId = 0;
    // What the page shows: the items of this list, or of every list bound to this store.
    bool doShoppingByStore = false;
    int doShoppingOwner = 0;
    // The store whose walking order the page follows and learns (0: none, or the option is
    // off), and this opening's visit of it (0 until its first tick).
    int walkStoreId = 0;
    int walkVisit = 0;
    WalkLog::PlaceCache walkPlaces;
    QPointer<QCheckBox> walkOrderCheck;

    bool shoppingByStore = false;
    bool shoppingAfterSelect = false;
    int currentShopListId = 0;
    int editedListId = 0;
    int tappedItemId = 0;

    // --- stores ---
    // stores page
    QPointer<QLabel> shopNameLabel;
    QPointer<QLabel> shopCategoryLabel;
    QPointer<QLabel> shopDistanceLabel;
    QPointer<QPushButton> editShopButton;
    QPointer<QBoxLayout> shopsPageBox;
    // store list
    QPointer<QListWidget> shopList;
    QPointer<QBoxLayout> shopListBox;
    // store add and edit page
    QPointer<QBoxLayout> shopEditBox;
    QPointer<QLabel> shopEditIconLabel;
    QPointer<QLineEdit> shopNameEdit;
    QPointer<QPushButton> shopCategoryButton;
    QPointer<QPushButton> shopCoordsButton;
    QPointer<QPushButton> deleteShopButton;
    QPointer<QPushButton> saveShopButton;
    // category list and category page
    QPointer<QListWidget> categoryList;
    QPointer<QBoxLayout> categoryListBox;
    QPointer<QBoxLayout> categoryEditBox;
    QPointer<QLabel> categoryEditIconLabel;
    QPointer<QLineEdit> categoryNameEdit;
    QPointer<QPushButton> saveCategoryButton;
    QPointer<QPushButton> deleteCategoryButton;

    // coordinates page
    QPointer<QBoxLayout> coordsPageBox;
    QPointer<QStackedWidget> coordsTabStack;
    QPointer<QPushButton> gpsTabButton;
    QPointer<QPushButton> manualTabButton;
    QPointer<QPushButton> mapTabButton;
    QPointer<QLabel> gpsStatusLabel;
    QPointer<QLabel> gpsLatitudeLabel;
    QPointer<QLabel> gpsLongitudeLabel;
    QPointer<QTabWidget> manualFormTabs;
    QPointer<QLineEdit> latitudeEdit;
    QPointer<QLineEdit> longitudeEdit;
    QPointer<QLineEdit> latDegreesEdit;
    QPointer<QLineEdit> latMinutesEdit;
    QPointer<QLineEdit> latSecondsEdit;
    QPointer<QPushButton> latHemisphereButton;
    QPointer<QLineEdit> lonDegreesEdit;
    QPointer<QLineEdit> lonMinutesEdit;
    QPointer<QLineEdit> lonSecondsEdit;
    QPointer<QPushButton> lonHemisphereButton;

    int currentStoreId = 0;
    int editedStoreId = 0;
    int currentCategoryId = 0;
    int lastClickedCategoryId = 0;
    bool coordsSet = false;
    bool coordsShown = false;
    // The degrees-minutes-seconds form holds something the decimal fields do not.
    bool dmsTyped = false;
    qreal editLongitude = 0;
    qreal editLatitude = 0;
    qreal editAltitude = 0;

    // --- gps ---
    // tracking page
    QPointer<QPushButton> trackStartButton;
    QPointer<QPushButton> trackStopButton;
    QPointer<QRadioButton> trackAllRadio;
    QPointer<QRadioButton> trackByCategoryRadio;
    QPointer<QRadioButton> trackByStoreRadio;
    QPointer<QPushButton> trackCategoryButton;
    QPointer<QPushButton> trackStoreButton;
    QPointer<QWidget> trackCriteriaBox;
    QPointer<QHBoxLayout> trackingPageBox;
    QPointer<QLabel> trackingStatusLabel;
    QTimer *trackingStatusTimer = nullptr;
    // Monotonic; the two marks are its readings when tracking started and when the last
    // position of this run arrived.
    QElapsedTimer trackingStatusClock;
    qint64 trackingStartedAt = 0;
    std::optional<qint64> lastPositionAt;
    Tracking::Decision trackingDecision = Tracking::Decision::NoPosition;
    qreal decisionAccuracy = 0;
    // The position rate: the run's last fix (the speed to the next one is measured from it),
    // the speed the last two showed, and what notices the window being shown or hidden.
    // Empty before the first fix.
    std::optional<PositionFix> previousTrackingFix;
    qreal trackingSpeed = 0;
    QObject *positionRateWatcher = nullptr;
    // tracked stores page
    QPointer<QLabel> trackedCaptionLabel;
    QString trackedCaption;
    QPointer<QPushButton> trackedListButton;
    QPointer<QPushButton> trackedMapButton;
    QPointer<QStackedWidget> trackedViewStack;
    QPointer<QListWidget> trackedList;
    // reminder page
    QPointer<QLabel> reminderStoreLabel;
    ReminderNotifier *reminderNotifier = nullptr;
    HapticFeedback *hapticFeedback = nullptr;
    // what is said when no position comes, on the wait page
    QPointer<QLabel> waitNoticeLabel;
    // why the last tracking run ended, when the user did not end it
    QPointer<QLabel> trackingNoticeLabel;
    bool gpsErrorShown = false;
    // position source options
    QPointer<QComboBox> positionSourceCombo;
    QPointer<QLineEdit> gpsdAddressEdit;
    QPointer<QLineEdit> serialDeviceEdit;
    QPointer<QPushButton> positionLogButton;
    QPointer<QLabel> lastPositionLabel;
    QString editedPositionLog;
    QString otherPositionSource;

    QList<TrackedStore> trackedStores;
    // Where the tracked stores' distances and order were last measured from; NaN when the set
    // has been read anew since. The status then takes the nearest from the set itself.
    qreal trackedMeasuredLatitude = qQNaN();
    qreal trackedMeasuredLongitude = qQNaN();

    // --- map ---
    QPointer<MapsWidget> trackedMap;
    QPointer<MapsWidget> coordsMap;
    NetworkSession *networkSession = nullptr;
    // Zoom levels the user chose, kept across page rebuilds; 0 until the user zooms.
    int trackedMapZoom = 0;
    int coordsMapZoom = 0;

    // Null until positions are first wanted: a start that never uses GPS loads nothing of the
    // positioning stack.
    PositionService *gps = nullptr;
    // The positions library could not be loaded; it is not tried again.
    bool gpsUnloadable = false;
    bool gpsAvailable = false;
    bool hasGpsPosition = false;
    // A position arrived at some time this run (hasGpsPosition is cleared to ask for a new one).
    bool positionKnown = false;
    bool gpsEnabled = false;
    bool gpsAutoStart = false;
    bool trackAutoStart = false;
    bool gpsRequestPending = false;
    bool distanceRequestPending = false;
    bool trackingActive = false;
    QString soundFileName;
    AlarmSound *alarmSound = nullptr;
    qreal currentLongitude = 0;
    qreal currentLatitude = 0;
    qreal currentAltitude = 0;
    int trackStoreId = 0;

    // --- sync ---
    // Null until an account is configured or sharing is first used.
    SharingService *syncEngine = nullptr;
    // The sharing stack could not be loaded: said where the sync status shows.
    bool sharingUnavailable = false;
    QString syncPassword; // kept for the session when there is no secret store
    bool syncSecretStoreMissing = false;
    bool syncJoinPending = false;
    // The account changed and its password is not known yet: nothing is sent until it is.
    bool syncPasswordWanted = false;
    QPointer<QLineEdit> syncServerEdit;
    QPointer<QLabel> syncServerNote;
    QPointer<QLineEdit> syncUserEdit;
    QPointer<QLineEdit> syncPasswordEdit;
    QPointer<QLabel> syncPasswordNote;
    QPointer<QLabel> syncStatusLabel;
    QPointer<QCheckBox> listSharedCheck;

    // --- session ---
    TrackingIndicator *trackingIndicator = nullptr;
    bool inBackground = false;
    bool endingProgram = false;
    bool noIndicatorSaid = false;
    // The last try to go to the background found no way to show it; the window has said why
    // closing it ends tracking.
    bool noSignForBackground = false;
    bool noIndicatorAsked = false;
    QPointer<QCheckBox> backgroundTrackingCheck;
    QPointer<QCheckBox> loginTrackingCheck;
    QPointer<QLabel> loginTrackingNote;
};
