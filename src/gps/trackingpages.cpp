/*
 * Builds the two tracking pages of the shop window and runs tracking from start to the reminder.
 * The chosen criterion becomes the trackedStores list, which the list view, the map, the reminder
 * and the status text share. startTracking fills that list and starts the position updates;
 * trackingStep then takes the current position, measures and sorts the stores, updates the view on
 * show and decides on a reminder. The status text is redrawn from the same state by a timer while
 * tracking is active. Starting and viewing need the criteria page, because the choice is read from
 * its radio buttons.
 */
#include "shopwindow.h"

#include "commandrow.h"
#include "elidingbutton.h"
#include "mapswidget.h"
#include "pagekit.h"
#include "positionservice.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTimer>

#include <cmath>
#include <memory>

namespace {
// These are positions in trackedViewStack and must match the order in which setupTrackedListPage
// adds the list and the map.
constexpr int trackedListPage = 0;
constexpr int trackedMapPage = 1;
// The status counts seconds; it is redrawn about as often.
constexpr int statusRefreshMs = 1000;

// Fixed notation with six decimals: 12.5 becomes "12.500000".
QString trackedDistanceText(qreal meters)
{
    return QString::number(meters, 'f', 6);
}

struct TrackedRowText
{
    QString name;
    qreal distance = 0;
};

// A row of the tracked stores list. Its texts live in one table shared by all rows, so a new
// position rewrites the table and tells the view once, instead of setting two values on each
// of 10,000 rows; the distance is only spelled out for the rows that are read or painted.
class TrackedRow : public QListWidgetItem
{
public:
    // A type of its own lets updateTrackedRows tell these rows from plain QListWidgetItems before
    // it casts one.
    static constexpr int rowType = QListWidgetItem::UserType + 1;

    TrackedRow(std::shared_ptr<QList<TrackedRowText>> table, int index)
        : QListWidgetItem(nullptr, rowType)
        , table(std::move(table))
        , index(index)
    {
    }

    QVariant data(int role) const override
    {
        // A row whose index lies past the end of the table falls through to the base class instead
        // of reading out of range.
        if (index < table->size()) {
            switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                return table->at(index).name;
            // The roles answer the same questions as the plain rows that viewFilteredTracking
            // builds without GPS: 0 under UserRole, the distance text under UserRole + 1.
            case Qt::UserRole:
                return 0;
            case Qt::UserRole + 1:
            case Qt::AccessibleDescriptionRole:
                return trackedDistanceText(table->at(index).distance);
            default:
                break;
            }
        }
        return QListWidgetItem::data(role);
    }

    // The pointer is fixed but the table behind it is not: updateTrackedRows writes new values
    // through it. Each row holds a share, so the table lives as long as its last row.
    const std::shared_ptr<QList<TrackedRowText>> table;

private:
    // A place in the table, not a store id. After a new sort the row stays where it is and shows
    // whichever store now has that place.
    const int index;
};
} // namespace

// Creates the criteria page with its Start and Stop buttons. It may run again while tracking is
// active, so nothing here resets the run itself; the widgets are brought into line with
// trackingActive at the end.
void ShopWindow::buildTrackingPage()
{
    QWidget *page = addPage();

    auto *help = PageKit::button(page, QStringLiteral("trackingHelpButton"), QString(),
                                 QStringLiteral(":/img/question.png"));
    connect(help, &QPushButton::clicked, this, &ShopWindow::trackingPageHelp);
    auto *back = PageKit::button(page, QStringLiteral("trackingBackButton"), QString(),
                                 QStringLiteral(":/img/back.svg"));
    connect(back, &QPushButton::clicked, this, &ShopWindow::backClicked);
    auto *side = new QVBoxLayout;
    side->addWidget(PageKit::picture(page, QStringLiteral("trackingPicture"),
                                     QStringLiteral(":/img/reminder.svg"), QSize(60, 60)));
    side->addStretch();
    side->addWidget(help);
    side->addStretch();
    side->addWidget(back);

    trackCriteriaBox = new QWidget(page);
    trackCriteriaBox->setObjectName(QStringLiteral("trackCriteriaBox"));
    trackAllRadio = new QRadioButton(trackCriteriaBox);
    trackAllRadio->setObjectName(QStringLiteral("trackAllRadio"));
    // The three radio buttons share one parent, so Qt unchecks the others when one is checked.
    // Starting with this one means buildTrackedStores finds a criterion even if the user picks
    // none.
    trackAllRadio->setChecked(true);
    trackByCategoryRadio = new QRadioButton(trackCriteriaBox);
    trackByCategoryRadio->setObjectName(QStringLiteral("trackByCategoryRadio"));
    trackByStoreRadio = new QRadioButton(trackCriteriaBox);
    trackByStoreRadio->setObjectName(QStringLiteral("trackByStoreRadio"));
    // Their texts wrap: the longest is wider than a phone held upright.
    QHBoxLayout *allChoice
        = PageKit::wrappedChoice(trackAllRadio, tr("All Stores / Lists"), trackCriteriaBox);
    QHBoxLayout *categoryChoice
        = PageKit::wrappedChoice(trackByCategoryRadio, tr("By Category"), trackCriteriaBox);
    QHBoxLayout *storeChoice
        = PageKit::wrappedChoice(trackByStoreRadio, tr("By Store"), trackCriteriaBox);
    trackCategoryButton = new ElidingButton(textClickToSelect, trackCriteriaBox);
    trackCategoryButton->setObjectName(QStringLiteral("trackCategoryButton"));
    trackStoreButton = new ElidingButton(textClickToSelect, trackCriteriaBox);
    trackStoreButton->setObjectName(QStringLiteral("trackStoreButton"));
    for (QPushButton *selector : { trackCategoryButton.data(), trackStoreButton.data() }) {
        // Matches the two unchecked radio buttons; the toggled slots connected below enable the
        // selector whose criterion is checked.
        selector->setEnabled(false);
        selector->setMaximumWidth(maxControlWidth);
        selector->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    }
    connect(trackByCategoryRadio, &QRadioButton::toggled, this, &ShopWindow::rbByCategoryToggle);
    connect(trackByStoreRadio, &QRadioButton::toggled, this, &ShopWindow::rbByStoreToggle);
    connect(trackCategoryButton, &QPushButton::clicked, this,
            &ShopWindow::selectCategoryForTracking);
    connect(trackStoreButton, &QPushButton::clicked, this, &ShopWindow::selectStoreForTracking);

    auto *allRow = new QHBoxLayout;
    allRow->addLayout(allChoice);
    auto *categoryRow = new QBoxLayout(QBoxLayout::LeftToRight);
    categoryRow->addLayout(categoryChoice);
    categoryRow->addWidget(trackCategoryButton, 1);
    auto *storeRow = new QBoxLayout(QBoxLayout::LeftToRight);
    storeRow->addLayout(storeChoice);
    storeRow->addWidget(trackStoreButton, 1);
    auto *criteria = new QVBoxLayout(trackCriteriaBox);
    // A phone turned on its side has little height to spare between the rows.
    criteria->setContentsMargins(4, 2, 4, 2);
    criteria->setSpacing(2);
    criteria->addLayout(allRow);
    criteria->addWidget(PageKit::separator(trackCriteriaBox));
    criteria->addLayout(categoryRow);
    criteria->addWidget(PageKit::separator(trackCriteriaBox));
    criteria->addLayout(storeRow);

    auto *view = PageKit::button(page, QStringLiteral("trackingViewButton"), tr("View tracked"),
                                 QStringLiteral(":/img/eye.svg"));
    connect(view, &QPushButton::clicked, this, &ShopWindow::viewFilteredTracking);
    // Filled when tracking ended without the user's Stop.
    trackingNoticeLabel = new QLabel(page);
    trackingNoticeLabel->setObjectName(QStringLiteral("trackingNoticeLabel"));
    trackingNoticeLabel->setAccessibleName(tr("Tracking notice"));
    trackingNoticeLabel->setWordWrap(true);
    trackingNoticeLabel->setTextFormat(Qt::PlainText);
    trackingStatusLabel = new QLabel(page);
    trackingStatusLabel->setObjectName(QStringLiteral("trackingStatusLabel"));
    trackingStatusLabel->setAccessibleName(tr("Tracking status"));
    trackingStatusLabel->setWordWrap(true);
    trackingStatusLabel->setTextFormat(Qt::PlainText);
    trackingStatusLabel->setFont(PageKit::derivedFont(pageStack, -6));
    trackingStatusLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // Hidden until refreshTrackingPageStatus finds an active run and has text for it.
    trackingStatusLabel->hide();
    auto *criteriaColumn = new QVBoxLayout;
    criteriaColumn->addWidget(trackCriteriaBox);
    criteriaColumn->addWidget(PageKit::separator(page));
    criteriaColumn->addWidget(view);
    criteriaColumn->addWidget(trackingStatusLabel);
    criteriaColumn->addWidget(trackingNoticeLabel);

    trackingPageBox = new QHBoxLayout;
    trackingPageBox->setObjectName(QStringLiteral("trackingPageBox"));
    trackingPageBox->addLayout(side);
    trackingPageBox->addWidget(PageKit::separator(page, QFrame::VLine));
    trackingPageBox->addLayout(criteriaColumn, 1);

    trackStartButton = PageKit::button(page, QStringLiteral("trackStartButton"), tr("Start"),
                                       QStringLiteral(":/img/start.png"));
    trackStopButton = PageKit::button(page, QStringLiteral("trackStopButton"), tr("Stop"),
                                      QStringLiteral(":/img/stop.svg"));
    trackStopButton->setEnabled(false);
    PageKit::growVertically({ trackStartButton, trackStopButton });
    connect(trackStartButton, &QPushButton::clicked, this, &ShopWindow::startTracking);
    connect(trackStopButton, &QPushButton::clicked, this, &ShopWindow::stopTracking);
    auto *buttons = new CommandRow;
    buttons->setSpacing(0);
    buttons->addWidget(trackStartButton);
    buttons->addWidget(trackStopButton);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(trackingPageBox, 4);
    layout->addWidget(PageKit::separator(page));
    layout->addLayout(buttons, 1);

    // A rebuild after a language change keeps a running tracking run's page state.
    if (trackingActive) {
        trackStartButton->setEnabled(false);
        trackStopButton->setEnabled(true);
        trackCriteriaBox->setEnabled(false);
    }
    // During a run this fills and shows the new label at once instead of leaving it hidden until
    // the next timer tick. Without a run it hides the label and stops the timer.
    refreshTrackingPageStatus();
}

// Creates the page that shows the tracked stores as a list or on a map. It adds no rows:
// viewFilteredTracking fills the list afterwards.
void ShopWindow::setupTrackedListPage()
{
    QWidget *page = addPage();

    trackedListButton = PageKit::button(page, QStringLiteral("trackedListButton"), QString(),
                                        QStringLiteral(":/img/eye.svg"), PageKit::headerIconSize);
    trackedMapButton
        = PageKit::button(page, QStringLiteral("trackedMapButton"), QString(),
                          QStringLiteral(":/img/map_icon.svg"), PageKit::headerIconSize);
    trackedListButton->setCheckable(true);
    trackedMapButton->setCheckable(true);
    trackedCaptionLabel = new QLabel(page);
    trackedCaptionLabel->setObjectName(QStringLiteral("trackedCaptionLabel"));
    trackedCaptionLabel->setWordWrap(true);
    trackedCaptionLabel->setTextFormat(Qt::PlainText);
    trackedCaptionLabel->setAlignment(Qt::AlignCenter);
    // buildTrackedStores may have set the caption before this label existed, so the kept text is
    // applied here.
    trackedCaptionLabel->setText(trackedCaption);
    auto *help = PageKit::button(page, QStringLiteral("trackedHelpButton"), QString(),
                                 QStringLiteral(":/img/question.png"), PageKit::headerIconSize);
    connect(help, &QPushButton::clicked, this, &ShopWindow::trackingListHelp);
    auto *back = PageKit::button(page, QStringLiteral("trackedBackButton"), QString(),
                                 QStringLiteral(":/img/back.svg"), PageKit::headerIconSize);
    connect(trackedListButton, &QPushButton::clicked, this, &ShopWindow::trackingListShow);
    connect(trackedMapButton, &QPushButton::clicked, this, &ShopWindow::trackingMapShow);
    connect(back, &QPushButton::clicked, this, &ShopWindow::trackingClicked);

    trackedViewStack = new QStackedWidget(page);
    trackedViewStack->setObjectName(QStringLiteral("trackedViewStack"));
    trackedList = PageKit::listWidget(trackedViewStack, QStringLiteral("trackedList"));
    // The list has to be added before the map, as trackedListPage is 0 and trackedMapPage is 1.
    trackedViewStack->addWidget(trackedList);
    trackedMap = new MapsWidget(this);
    trackedMap->setObjectName(QStringLiteral("trackedMap"));
    trackedMap->setFocus(Qt::OtherFocusReason);
    trackedMap->setTrackMode(true);
    keepMapZoom(trackedMap, trackedMapZoom);
    connect(trackedMap, &MapsWidget::centerByGps, this, &ShopWindow::mapTrackCenterByGps);
    connect(trackedMap, &MapsWidget::centerByStore, this, &ShopWindow::mapTrackCenterByStore);
    trackedViewStack->addWidget(trackedMap);
    trackedViewStack->setCurrentIndex(trackedListPage);

    auto *ok = PageKit::button(page, QStringLiteral("trackedOkButton"), tr("OK"),
                               QStringLiteral(":/img/commit.png"));
    connect(ok, &QPushButton::clicked, this, &ShopWindow::trackingClicked);

    auto *top = new QHBoxLayout;
    top->addWidget(trackedListButton);
    top->addWidget(trackedMapButton);
    top->addStretch();
    top->addWidget(help);
    top->addWidget(back);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(top);
    // A line of its own: between four buttons on a phone there is no room for its words.
    layout->addWidget(trackedCaptionLabel);
    layout->addWidget(PageKit::separator(page));
    layout->addWidget(trackedViewStack, 1);
    layout->addWidget(PageKit::separator(page));
    layout->addWidget(ok);
}

// Opens the criteria page and writes the current choices on the two selector buttons. Each text is
// first set back to the "click to select" wording, which stays when the id is 0 or less or the
// name is no longer found.
void ShopWindow::trackingClicked()
{
    ensurePage(TrackingPage);
    trackStoreButton->setText(textClickToSelect);
    if (currentStoreId > 0) {
        QSqlQuery store;
        store.exec(QStringLiteral("select name from magazin where id = %1").arg(currentStoreId));
        if (store.next())
            PageKit::setNameText(trackStoreButton, store.value(0).toString());
    }
    trackCategoryButton->setText(textClickToSelect);
    if (currentCategoryId > 0) {
        QSqlQuery category;
        category.exec(
            QStringLiteral("select name from category where id = %1").arg(currentCategoryId));
        if (category.next())
            PageKit::setNameText(trackCategoryButton, category.value(0).toString());
    }
    showPage(TrackingPage);
}

void ShopWindow::rbByStoreToggle(bool checked)
{
    trackStoreButton->setEnabled(checked);
}

void ShopWindow::rbByCategoryToggle(bool checked)
{
    trackCategoryButton->setEnabled(checked);
}

// Rebuilds trackedStores from the checked criterion and returns whether it holds a store. The old
// set is cleared first, so after false the list is empty. The criteria page must exist, as its
// radio buttons and selector texts are read. Distances are left at 0 until updateTrackedDistances
// runs.
bool ShopWindow::buildTrackedStores()
{
    trackedStores.clear();
    // Kept for the tracked stores page, which may not be built yet.
    const auto setCaption = [this](const QString &text) {
        trackedCaption = text;
        if (trackedCaptionLabel)
            trackedCaptionLabel->setText(text);
    };
    // The new set has not been measured from a position yet. NaN equals no coordinate, so a
    // comparison with it can't match by chance.
    trackedMeasuredLatitude = trackedMeasuredLongitude = qQNaN();
    // With no radio button checked this statement stays in place and the result is an empty set.
    QString statement = Tracking::noStoreQuery();
    if (trackByStoreRadio->isChecked()) {
        QSqlQuery query;
        query.exec(Tracking::byStoreQuery(trackStoreId));
        // The by-store criterion takes a single row and so goes its own way past recordsPerStore.
        // When nothing is found it returns before setCaption, and the earlier caption stays.
        trackedStores = Tracking::firstRecord(query, trackStoreId);
        if (trackedStores.isEmpty())
            return false;
        setCaption(tr("Store: %1").arg(PageKit::nameText(trackStoreButton)));
        return true;
    }
    if (trackByCategoryRadio->isChecked()) {
        statement = Tracking::byCategoryQuery(currentCategoryId);
        setCaption(tr("By category: %1").arg(PageKit::nameText(trackCategoryButton)));
    }
    if (trackAllRadio->isChecked()) {
        statement = Tracking::allStoresQuery();
        // The list needs a caption of its own; the last criterion's would be wrong here.
        setCaption(tr("All Stores / Lists"));
    }
    QSqlQuery query;
    query.exec(statement);
    trackedStores = Tracking::recordsPerStore(query);
    return !trackedStores.isEmpty();
}

// Measures the tracked stores from the current position and sorts them nearest first, then notes
// which position the distances belong to. Indexes into trackedStores taken before the call may
// point to another store afterwards.
void ShopWindow::updateTrackedDistances()
{
    Tracking::updateDistances(trackedStores, currentLatitude, currentLongitude);
    trackedMeasuredLatitude = currentLatitude;
    trackedMeasuredLongitude = currentLongitude;
}

// Starts a run in a fixed order: check GPS, build the set, reset the run's state, switch the
// buttons, then ask for positions. Each refusal shows a message and returns before trackingActive
// is set, so a failed start leaves no run half begun.
void ShopWindow::startTracking()
{
    ensurePage(TrackingPage);
    if (!gpsAvailable) {
        trackStopButton->setEnabled(false);
        showMessage(tr("No GPS available"),
                    tr("GPS tracking can not be started, cause no GPS available on this device."),
                    QStringLiteral(":/img/warning_r.svg"), TrackingPage);
        return;
    }
    if (!gpsEnabled) {
        showMessage(tr("GPS is not Enabled"),
                    tr("GPS tracking can not be started, cause GPS is Diasabled.  You can enable "
                       "GPS usage in the Option at the Main page."),
                    QStringLiteral(":/img/warning_r.svg"), TrackingPage);
        return;
    }
    trackingNoticeLabel->clear();
    // Copied so that the run keeps its store even if currentStoreId changes while the user browses
    // other pages.
    trackStoreId = currentStoreId;
    if (!buildTrackedStores()) {
        showMessage(tr("Tracking Warning"),
                    tr("There are no stores matching selected criteria with active shopping "
                       "lists."),
                    QStringLiteral(":/img/warning_r.svg"), TrackingPage);
        return;
    }
    trackingActive = true;
    // The clock is started once and runs on through later runs, so times are kept as offsets on
    // it. A run that begins when it reads 90000 ms has trackingStartedAt 90000.
    if (!trackingStatusClock.isValid())
        trackingStatusClock.start();
    trackingStartedAt = trackingStatusClock.elapsed();
    // What the previous run left behind must go, or its last position and speed would be taken for
    // this run's and the silence would be counted from an old time.
    lastPositionAt.reset();
    previousTrackingFix.reset();
    trackingSpeed = qQNaN();
    trackingDecision = Tracking::Decision::NoPosition;
    // Needs trackingActive and the values above already set: it shows the label and starts the
    // refresh timer only for an active run.
    refreshTrackingPageStatus();
    trackStopButton->setEnabled(true);
    trackStartButton->setEnabled(false);
    trackCriteriaBox->setEnabled(false);
    watchTrackedStoresView();
    // The usual pace until the first position tells how far the stores are.
    if (PositionService *service = ensureGps()) {
        service->setWantedInterval(PositionService::usualUpdateIntervalMs);
        service->startUpdates();
    }
    showTrackingStatus();
}

// Fills and shows the tracked stores page. Without GPS the stores are listed with unknown
// distances; with GPS but no position one is requested, and showTrackingAfterGps calls this method
// again when it arrives; with a position the rows get measured distances.
void ShopWindow::viewFilteredTracking()
{
    ensurePage(TrackingPage);
    ensurePage(TrackedStoresPage);
    // A running run keeps the set it started with. Otherwise the set is built afresh from the
    // criteria, and if it is empty the method returns without changing the page.
    if (!trackingActive) {
        trackStoreId = currentStoreId;
        if (!buildTrackedStores())
            return;
    }
    trackedList->clear();
    if (!gpsEnabled) {
        // There is no position to centre the map on, so the page is put back to the list even if
        // the map was shown last.
        trackedMapButton->setEnabled(false);
        trackedViewStack->setCurrentIndex(trackedListPage);
        for (const TrackedStore &store : std::as_const(trackedStores)) {
            // Plain items, not TrackedRows: updateTrackedRows sees the different type and leaves
            // them for a full rebuild.
            auto *row = new QListWidgetItem(store.name);
            row->setData(Qt::UserRole, 0);
            row->setData(Qt::UserRole + 1, tr("unknown"));
            trackedList->addItem(row);
        }
        showPage(TrackedStoresPage);
        return;
    }
    if (!hasGpsPosition) {
        fixCurrentGps();
        // The connection is made only while a request is pending. If none is, the method ends here
        // without showing the page.
        if (gpsRequestPending) {
            connect(this, &ShopWindow::requestedGpsUpdate, this, &ShopWindow::showTrackingAfterGps);
            showWaitPage();
        }
        return;
    }
    // Has to come before the table is filled, as it sets both the distances and the order of the
    // rows.
    updateTrackedDistances();
    auto table = std::make_shared<QList<TrackedRowText>>();
    table->reserve(trackedStores.size());
    for (const TrackedStore &store : std::as_const(trackedStores))
        table->append({ store.name, store.distance });
    // Row i reads entry i, so there are as many rows as entries. updateTrackedRows counts on this
    // when it compares only the number of rows with the number of stores.
    for (int i = 0; i < table->size(); ++i)
        trackedList->addItem(new TrackedRow(table, i));
    trackedMapButton->setEnabled(true);
    // The view the user last had open is kept; the two buttons are set to agree with it.
    const bool onMap = trackedViewStack->currentIndex() == trackedMapPage;
    trackedMapButton->setChecked(onMap);
    trackedListButton->setChecked(!onMap);
    showPage(TrackedStoresPage);
}

// Runs once the position requested by viewFilteredTracking has come, and shows the page that had
// to wait for it.
void ShopWindow::showTrackingAfterGps()
{
    gpsRequestPending = false;
    // Drops the connections to this signal, so a later request connects once again and does not
    // call this slot several times.
    disconnect(this, &ShopWindow::requestedGpsUpdate, nullptr, nullptr);
    viewFilteredTracking();
    // Cleared only after the view has used it. If it were cleared before the call,
    // viewFilteredTracking would find no position and ask for another one.
    hasGpsPosition = false;
}

// Rewrites the shown rows for the current position without creating new items. Returns false and
// changes nothing when the rows do not fit, and trackingStep then builds the list anew.
bool ShopWindow::updateTrackedRows()
{
    // Only rows that already show these stores with distances can simply be rewritten.
    if (!trackedList || !gpsEnabled || !hasGpsPosition || trackedList->count() == 0
        || trackedList->count() != trackedStores.size()
        || trackedList->item(0)->type() != TrackedRow::rowType)
        return false;
    updateTrackedDistances();
    // The cast relies on the type check above. Looking at the first row is enough:
    // viewFilteredTracking clears the list and adds rows of one kind, all sharing this table.
    QList<TrackedRowText> &table = *static_cast<TrackedRow *>(trackedList->item(0))->table;
    // The list's row count equals the number of stores, checked above, and the table was made with
    // one entry per row, so i stays within both. Names are rewritten too, because sorting may have
    // moved the stores.
    for (int i = 0; i < trackedStores.size(); ++i)
        table[i] = { trackedStores.at(i).name, trackedStores.at(i).distance };
    // The rows read the table; the view learns of the change in one notice for all of them.
    QAbstractItemModel *model = trackedList->model();
    // The range runs from the first to the last row and is never empty, as a list without rows was
    // turned away above.
    emit model->dataChanged(model->index(0, 0), model->index(trackedStores.size() - 1, 0));
    // A highlighted row would now name another store.
    trackedList->setCurrentItem(nullptr);
    return true;
}

void ShopWindow::trackingListShow()
{
    ensurePage(TrackedStoresPage);
    trackedViewStack->setCurrentIndex(trackedListPage);
    trackedListButton->setChecked(true);
    trackedMapButton->setChecked(false);
}

// Handles one new position, already stored in currentLatitude and currentLongitude. The view and
// distances are updated first, then accuracy, time and speed, and last the reminder is decided.
// The order matters: the decision reads the sorted distances and decisionAccuracy.
void ShopWindow::trackingStep()
{
    const bool onTrackedPage = currentPage() == TrackedStoresPage;
    // Both ways of refreshing the list measure the distances themselves, so updateTrackedDistances
    // is called directly only in the other branch.
    if (onTrackedPage && trackedViewStack->currentIndex() != trackedMapPage) {
        // The rows on show are rewritten in place; only a list that no longer matches the
        // tracked set is built anew.
        if (!updateTrackedRows())
            viewFilteredTracking();
    } else {
        // Whatever is shown, the reminder decides on this position's distances.
        updateTrackedDistances();
        if (onTrackedPage) {
            // The map follows the position; only the list's rows are left as they are.
            trackedMap->setCenter(currentLatitude, currentLongitude);
            trackedMap->showGpsMark(currentLatitude, currentLongitude);
            // The order may have changed: the first-class pin goes to the new nearest.
            showTrackedStoreMarks();
        }
    }

    // The accuracy, time and speed belong to this position only if it came through the source
    // just now.
    const PositionFix fix = gps ? gps->lastPosition() : PositionFix();
    // The coordinates must match exactly. If the current position came from elsewhere, the
    // source's last fix differs and its accuracy must not be credited to this position.
    const bool fromSource
        = fix.isValid() && fix.latitude == currentLatitude && fix.longitude == currentLongitude;
    // NaN stands for an unknown accuracy, which does not hold a reminder back.
    decisionAccuracy = fromSource ? fix.horizontalAccuracy : qQNaN();
    if (!trackingStatusClock.isValid())
        trackingStatusClock.start();
    // The time of arrival on the program's own clock, not the time written in the fix. The status
    // counts the age of the position and the silence from here.
    lastPositionAt = trackingStatusClock.elapsed();
    followTrackingSpeed(fromSource ? fix : PositionFix());
    planPositionRate();
    // A fix too vague for the radius still moves the list and the map, but decides nothing.
    const bool remind = Tracking::shouldRemind(trackedStores)
        && Tracking::accurateEnoughToRemind(decisionAccuracy);
    trackingDecision = Tracking::decide(trackedStores, decisionAccuracy, remind);
    refreshTrackingPageStatus();

    if (remind) {
        remindStore();
        // No position comes until the user answers: the page no longer counts to the next one.
        refreshTrackingPageStatus();
    } else if (currentPage() == StoresPage)
        shopsClicked();
}

// Composes the whole status text from the tracking state each time, so it can be called after a
// change of state as well as by the timer. It also starts and stops that timer itself. The lines
// are the number of stores, the nearest store with the decision, the age of the last position and,
// if there is one, the text about the next.
void ShopWindow::refreshTrackingPageStatus()
{
    if (!trackingStatusLabel)
        return;
    if (!trackingActive) {
        trackingStatusLabel->hide();
        if (trackingStatusTimer)
            trackingStatusTimer->stop();
        return;
    }
    if (!trackingStatusTimer) {
        // Created once and owned by the window, not by the page, so a rebuilt page goes on using
        // the same timer.
        trackingStatusTimer = new QTimer(this);
        trackingStatusTimer->setInterval(statusRefreshMs);
        connect(trackingStatusTimer, &QTimer::timeout, this,
                &ShopWindow::refreshTrackingPageStatus);
    }
    if (!trackingStatusTimer->isActive())
        trackingStatusTimer->start();

    // Rounded to whole metres for reading: a store at 249.6 m shows as 250 although it is within
    // the reminder distance.
    const auto metres = [](qreal value) { return QString::number(double(value), 'f', 0); };
    // Whole seconds, cut off and not rounded: 1999 ms gives 1.
    const auto seconds = [](qint64 ms) { return QString::number(ms / 1000); };
    QStringList lines;
    const int count = int(trackedStores.size());
    // Plural forms come from the translation; the built-in English has none of its own.
    lines << (count == 1 ? tr("Tracking 1 store.") : tr("Tracking %n stores.", nullptr, count));

    const qint64 now = trackingStatusClock.isValid() ? trackingStatusClock.elapsed() : 0;
    // Before the first position the silence counts from the start.
    const qint64 silence = now - lastPositionAt.value_or(trackingStartedAt);
    QString decision;
    // The same span after which the source itself tells of the silence.
    const qint64 silenceLimit = gps ? gps->silenceLimit() : Tracking::positionSilenceMs;
    // A long silence outranks the last decision, which would otherwise stay on show as if it were
    // current. With the 60000 ms limit, 59999 ms still shows the decision and 60000 ms shows the
    // notice with 60 seconds.
    if (silence >= silenceLimit) {
        decision = noPositionText(silence / 1000);
    } else {
        switch (trackingDecision) {
        case Tracking::Decision::NoPosition:
            decision = tr("Waiting for the first position.");
            break;
        case Tracking::Decision::Reminded:
            decision = tr("Reminded under %1 m.").arg(metres(Tracking::reminderDistance));
            break;
        case Tracking::Decision::TooFar:
            decision = tr("No reminder farther than %1 m.").arg(metres(Tracking::reminderDistance));
            break;
        case Tracking::Decision::TooInaccurate:
            decision = tr("Last position too inaccurate (±%1 m) to decide.")
                           .arg(metres(decisionAccuracy));
            break;
        case Tracking::Decision::NothingTracked:
            decision = tr("No store is left to track.");
            break;
        }
    }
    // Before the first position the distances may still be the initial 0, and naming a nearest
    // store at 0 m would mislead. In that case, or with no stores, the decision stands on its own
    // line.
    if (trackingDecision != Tracking::Decision::NoPosition && !trackedStores.isEmpty()) {
        const TrackedStore &nearest = trackedStores.first();
        // One arg() call: a "%1" in the store's name stays text.
        lines << tr("Nearest: %1, %2 m.").arg(nearest.name, metres(nearest.distance)) + u' '
                + decision;
    } else {
        lines << decision;
    }
    // Left out until a position has come in this run, as startTracking resets lastPositionAt. An
    // age of 4200 ms reads as 4 s.
    if (lastPositionAt) {
        const QString age = seconds(now - *lastPositionAt);
        lines << (std::isnan(decisionAccuracy)
                      ? tr("Last position %1 s ago, accuracy unknown.").arg(age)
                      : tr("Last position %1 s ago, ±%2 m.").arg(age, metres(decisionAccuracy)));
    }
    // An empty text means there is nothing to say about the next position, and the line is dropped
    // instead of leaving a blank one.
    if (const QString next = nextPositionText(now); !next.isEmpty())
        lines << next;
    trackingStatusLabel->setText(lines.join(u'\n'));
    trackingStatusLabel->show();
}
