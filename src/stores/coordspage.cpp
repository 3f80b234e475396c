/*
 * Sets a store's coordinates from the receiver, by typing, or on a map. manualEnterGps() opens the
 * page and loads the point already set in this edit, or else the stored one. The decimal fields
 * latitudeEdit and longitudeEdit are the common ground: the map is placed from them, and the
 * degrees form is converted to and from them. saveEnteredGps() checks what they hold, moves it
 * into editLatitude and editLongitude and raises coordsSet before returning to the store page.
 * dmsTyped records that the degrees form was changed by hand, and gpsRequestPending that a
 * receiver position is still awaited.
 */
#include "shopwindow.h"

#include "commandrow.h"
#include "coordforms.h"
#include "elidingbutton.h"
#include "mapswidget.h"
#include "pagekit.h"
#include "qssettings.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>

using CoordForms::Axis;

namespace {

// The values are indexes into coordsTabStack, so they must match the order in which
// buildCoordinatesPage() adds the three tabs.
enum CoordsTab { GpsTab = 0, ManualTab = 1, MapTab = 2 };
// Likewise the order of the addTab() calls on manualFormTabs; gpsEditPageChanged() and
// saveEnteredGps() compare the tab index with these.
enum ManualForm { DecimalForm = 0, DmsForm = 1 };

// Takes the decimal comma of many locales (Russian among them) as the point, so "55,7558"
// reads as 55.7558 instead of losing its separator.
class CoordinateValidator : public QRegularExpressionValidator
{
public:
    CoordinateValidator(const QString &pattern, QObject *parent)
        : QRegularExpressionValidator(QRegularExpression(pattern), parent)
    {
    }

    State validate(QString &input, int &pos) const override
    {
        // Changes the field's own text before the pattern sees it, so the patterns need to know
        // only the point. One character replaces one, so the cursor position stays right. In a
        // whole-number field the comma becomes a point too, and the pattern then refuses it.
        input.replace(QLatin1Char(','), QLatin1Char('.'));
        return QRegularExpressionValidator::validate(input, pos);
    }
};

// The fields take the whole globe: three digits before the point, a sign, and more decimals
// than a receiver gives, so nothing a position or the map puts in is cut. A key the field
// cannot take is answered in the note under the form, never dropped in silence.
QLineEdit *coordinateField(QWidget *parent, const QString &name, const QString &pattern,
                           QLabel *note)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setAlignment(Qt::AlignCenter);
    field->setValidator(new CoordinateValidator(pattern, field));
    PageKit::oneLineTall({ field });
    QObject::connect(field, &QLineEdit::inputRejected, note, [note] { note->show(); });
    // textEdited comes only from the user's own changes, so the note goes away with the next
    // accepted key and not when the program fills the field.
    QObject::connect(field, &QLineEdit::textEdited, note, [note] { note->hide(); });
    return field;
}

QLabel *inputNote(QWidget *parent, const QString &name, const QString &text)
{
    auto *note = new QLabel(text, parent);
    note->setObjectName(name);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    note->setFont(PageKit::derivedFont(parent, -8));
    QPalette palette = note->palette();
    palette.setColor(QPalette::WindowText, QColor(176, 0, 0));
    note->setPalette(palette);
    // As tall as its lines at the width it gets: a phone's narrow screen makes three of two.
    note->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // Hidden until a coordinateField() wired to it rejects a key.
    note->hide();
    return note;
}

QString coordinateText(qreal value)
{
    // Eight significant digits, not eight decimals: 55.7558123 gives 55.755812, while 155.7558123
    // gives 155.75581.
    return QString::number(double(value), 'g', 8);
}

} // namespace

void ShopWindow::buildCoordinatesPage()
{
    QWidget *page = addPage();
    const QSize tabIcon(52, 52);

    gpsTabButton = PageKit::button(page, QStringLiteral("gpsTabButton"), QString(),
                                   QStringLiteral(":/img/gps.svg"), tabIcon);
    manualTabButton = PageKit::button(page, QStringLiteral("manualTabButton"), QString(),
                                      QStringLiteral(":/img/gps_ed.svg"), tabIcon);
    mapTabButton = PageKit::button(page, QStringLiteral("mapTabButton"), QString(),
                                   QStringLiteral(":/img/map_icon.svg"), tabIcon);
    // Checkable, but not tied together as a group, so each function that changes the tab has to
    // set all three states itself.
    for (QPushButton *tab : { gpsTabButton.data(), manualTabButton.data(), mapTabButton.data() })
        tab->setCheckable(true);
    auto *help = PageKit::button(page, QStringLiteral("coordsHelpButton"), QString(),
                                 QStringLiteral(":/img/question.png"), tabIcon);
    connect(help, &QPushButton::clicked, this, &ShopWindow::gpsEnterHelp);
    auto *back = PageKit::button(page, QStringLiteral("coordsBackButton"), QString(),
                                 QStringLiteral(":/img/back.svg"), tabIcon);
    connect(gpsTabButton, &QPushButton::clicked, this, &ShopWindow::showGpsGetPage);
    connect(manualTabButton, &QPushButton::clicked, this, &ShopWindow::showGpsEditPage);
    connect(mapTabButton, &QPushButton::clicked, this, &ShopWindow::showGpsMapPage);
    connect(back, &QPushButton::clicked, this, &ShopWindow::backToShopEdit);

    auto *tabBar = new QBoxLayout(QBoxLayout::TopToBottom);
    tabBar->setSpacing(0);
    tabBar->addWidget(gpsTabButton);
    tabBar->addWidget(manualTabButton);
    tabBar->addWidget(mapTabButton);
    tabBar->addStretch();
    tabBar->addWidget(help);
    tabBar->addStretch();
    tabBar->addWidget(back);

    coordsTabStack = new QStackedWidget(page);
    coordsTabStack->setObjectName(QStringLiteral("coordsTabStack"));

    // GPS tab
    auto *gpsTab = new QWidget(coordsTabStack);
    gpsStatusLabel = new QLabel(tr("Getting coords from GPS"), gpsTab);
    gpsStatusLabel->setObjectName(QStringLiteral("gpsStatusLabel"));
    gpsStatusLabel->setAlignment(Qt::AlignCenter);
    gpsStatusLabel->setWordWrap(true);
    gpsLatitudeLabel = new QLabel(QStringLiteral("0.0"), gpsTab);
    gpsLatitudeLabel->setObjectName(QStringLiteral("gpsLatitudeLabel"));
    gpsLatitudeLabel->setAlignment(Qt::AlignCenter);
    gpsLongitudeLabel = new QLabel(QStringLiteral("0.0"), gpsTab);
    gpsLongitudeLabel->setObjectName(QStringLiteral("gpsLongitudeLabel"));
    gpsLongitudeLabel->setAlignment(Qt::AlignCenter);
    auto *getFromGps = new ElidingButton(tr("Get from GPS"), gpsTab);
    getFromGps->setObjectName(QStringLiteral("getFromGpsButton"));
    connect(getFromGps, &QPushButton::clicked, this, &ShopWindow::btnGetGpsClicked);
    auto *latRow = new QHBoxLayout;
    latRow->addWidget(new QLabel(tr("Lat:"), gpsTab));
    latRow->addWidget(gpsLatitudeLabel, 1);
    auto *lonRow = new QHBoxLayout;
    lonRow->addWidget(new QLabel(tr("Lon:"), gpsTab));
    lonRow->addWidget(gpsLongitudeLabel, 1);
    auto *gpsLayout = new QVBoxLayout(gpsTab);
    gpsLayout->addWidget(gpsStatusLabel);
    gpsLayout->addWidget(PageKit::separator(gpsTab));
    gpsLayout->addLayout(latRow);
    gpsLayout->addLayout(lonRow);
    gpsLayout->addWidget(PageKit::separator(gpsTab));
    gpsLayout->addWidget(getFromGps);
    coordsTabStack->addWidget(gpsTab);

    // Manual tab: decimal degrees, and degrees-minutes-seconds.
    manualFormTabs = new QTabWidget(coordsTabStack);
    manualFormTabs->setObjectName(QStringLiteral("manualFormTabs"));
    // Every part is optional, so an empty field, a lone sign or "12." is accepted while typing.
    // The pattern limits the shape and not the value: "999" fits here and is turned down by the
    // range check in saveEnteredGps().
    const QString decimalPattern = QStringLiteral("[-+]?[0-9]{0,3}([.][0-9]{0,10})?");
    auto *decimalTab = new QWidget(manualFormTabs);
    QLabel *decimalNote
        = inputNote(decimalTab, QStringLiteral("coordsDecimalNote"),
                    tr("Degrees as digits with a sign and one decimal point (. or ,)"));
    latitudeEdit
        = coordinateField(decimalTab, QStringLiteral("latitudeEdit"), decimalPattern, decimalNote);
    longitudeEdit
        = coordinateField(decimalTab, QStringLiteral("longitudeEdit"), decimalPattern, decimalNote);
    auto *latCaption = new QLabel(tr("Latitude"), decimalTab);
    latCaption->setAlignment(Qt::AlignCenter);
    auto *lonCaption = new QLabel(tr("Longitude"), decimalTab);
    lonCaption->setAlignment(Qt::AlignCenter);
    latCaption->setBuddy(latitudeEdit);
    lonCaption->setBuddy(longitudeEdit);
    auto *latDecimalRow = new QBoxLayout(QBoxLayout::LeftToRight);
    latDecimalRow->addWidget(latCaption);
    latDecimalRow->addWidget(latitudeEdit);
    auto *lonDecimalRow = new QBoxLayout(QBoxLayout::LeftToRight);
    lonDecimalRow->addWidget(lonCaption);
    lonDecimalRow->addWidget(longitudeEdit);
    auto *decimalLayout = new QVBoxLayout(decimalTab);
    decimalLayout->addLayout(latDecimalRow);
    decimalLayout->addLayout(lonDecimalRow);
    decimalLayout->addWidget(decimalNote);
    manualFormTabs->addTab(decimalTab, tr("DD.DD°"));

    auto *dmsTab = new QWidget(manualFormTabs);
    // No sign is allowed, because the hemisphere button carries it.
    const QString degreesPattern = QStringLiteral("[0-9]{0,3}");
    // Values above 59 fit as well and are simply added up in the conversion: 10 degrees 75 minutes
    // becomes 10 + 75/60 = 11.25.
    const QString minutesPattern = QStringLiteral("[0-9]{0,2}");
    // Two decimals, as many as CoordForms::decimalToDms() writes.
    const QString secondsPattern = QStringLiteral("[0-9]{0,2}([.][0-9]{0,2})?");
    QLabel *dmsNote
        = inputNote(dmsTab, QStringLiteral("coordsDmsNote"),
                    tr("Whole degrees and minutes; seconds with one decimal point (. or ,)"));
    latDegreesEdit
        = coordinateField(dmsTab, QStringLiteral("latDegreesEdit"), degreesPattern, dmsNote);
    latMinutesEdit
        = coordinateField(dmsTab, QStringLiteral("latMinutesEdit"), minutesPattern, dmsNote);
    latSecondsEdit
        = coordinateField(dmsTab, QStringLiteral("latSecondsEdit"), secondsPattern, dmsNote);
    // Only a starting letter: manualEnterGps() runs decimalToDms() before it shows the page, and
    // that sets the letter to match the decimal field, N when the field is empty.
    latHemisphereButton = new ElidingButton(tr("S"), dmsTab);
    latHemisphereButton->setObjectName(QStringLiteral("latHemisphereButton"));
    lonDegreesEdit
        = coordinateField(dmsTab, QStringLiteral("lonDegreesEdit"), degreesPattern, dmsNote);
    lonMinutesEdit
        = coordinateField(dmsTab, QStringLiteral("lonMinutesEdit"), minutesPattern, dmsNote);
    lonSecondsEdit
        = coordinateField(dmsTab, QStringLiteral("lonSecondsEdit"), secondsPattern, dmsNote);
    lonHemisphereButton = new ElidingButton(tr("W"), dmsTab);
    lonHemisphereButton->setObjectName(QStringLiteral("lonHemisphereButton"));
    // textEdited and not textChanged: decimalToDms() fills these fields through setText(), which
    // must not count as typing.
    for (QLineEdit *field : { latDegreesEdit.data(), latMinutesEdit.data(), latSecondsEdit.data(),
                              lonDegreesEdit.data(), lonMinutesEdit.data(), lonSecondsEdit.data() })
        connect(field, &QLineEdit::textEdited, this, [this] { dmsTyped = true; });
    connect(latHemisphereButton, &QPushButton::clicked, this, &ShopWindow::latBtnSwitch);
    connect(lonHemisphereButton, &QPushButton::clicked, this, &ShopWindow::lonBtnSwitch);
    const auto dmsRow = [dmsTab](QLineEdit *degrees, QLineEdit *minutes, QLineEdit *seconds,
                                 QPushButton *hemisphere) {
        auto *row = new QHBoxLayout;
        // Seven items across a phone's width: the usual gaps alone would push the last out.
        row->setSpacing(2);
        // The three fields and the button share the stretch equally, while the unit signs between
        // them keep their own width.
        row->addWidget(degrees, 1);
        row->addWidget(new QLabel(QStringLiteral("°"), dmsTab));
        row->addWidget(minutes, 1);
        row->addWidget(new QLabel(QStringLiteral("'"), dmsTab));
        row->addWidget(seconds, 1);
        row->addWidget(new QLabel(QStringLiteral("''"), dmsTab));
        row->addWidget(hemisphere, 1);
        return row;
    };
    auto *latDmsBlock = new QBoxLayout(QBoxLayout::TopToBottom);
    auto *latDmsCaption = new QLabel(tr("Latitude"), dmsTab);
    latDmsCaption->setAlignment(Qt::AlignCenter);
    latDmsCaption->setBuddy(latDegreesEdit);
    latDmsBlock->addWidget(latDmsCaption);
    latDmsBlock->addLayout(
        dmsRow(latDegreesEdit, latMinutesEdit, latSecondsEdit, latHemisphereButton));
    auto *lonDmsBlock = new QBoxLayout(QBoxLayout::TopToBottom);
    auto *lonDmsCaption = new QLabel(tr("Longitude"), dmsTab);
    lonDmsCaption->setAlignment(Qt::AlignCenter);
    lonDmsCaption->setBuddy(lonDegreesEdit);
    lonDmsBlock->addWidget(lonDmsCaption);
    lonDmsBlock->addLayout(
        dmsRow(lonDegreesEdit, lonMinutesEdit, lonSecondsEdit, lonHemisphereButton));
    auto *dmsLayout = new QVBoxLayout(dmsTab);
    dmsLayout->addLayout(latDmsBlock);
    dmsLayout->addLayout(lonDmsBlock);
    dmsLayout->addWidget(dmsNote);
    manualFormTabs->addTab(dmsTab, tr("DD°MM'SS''"));
    // Connected only after both forms are in place. Adding the first tab already changes the
    // current index, and the slot would then reach for degrees fields that had not been built.
    connect(manualFormTabs, &QTabWidget::currentChanged, this, &ShopWindow::gpsEditPageChanged);
    coordsTabStack->addWidget(manualFormTabs);

    coordsMap = new MapsWidget(this);
    coordsMap->setObjectName(QStringLiteral("coordsMap"));
    coordsMap->setFocus(Qt::OtherFocusReason);
    coordsMap->setTrackMode(false);
    keepMapZoom(coordsMap, coordsMapZoom);
    connect(coordsMap, &MapsWidget::markUpdated, this, &ShopWindow::mapMarkUpdated);
    connect(coordsMap, &MapsWidget::centerByGps, this, &ShopWindow::mapCenterByGps);
    connect(coordsMap, &MapsWidget::centerByEdited, this, &ShopWindow::mapCenterByEdited);
    coordsTabStack->addWidget(coordsMap);
    // The manual tab is the starting one; after that manualEnterGps() goes by the index left from
    // the last visit.
    coordsTabStack->setCurrentIndex(ManualTab);

    coordsPageBox = new QBoxLayout(QBoxLayout::LeftToRight);
    coordsPageBox->setObjectName(QStringLiteral("coordsPageBox"));
    coordsPageBox->addLayout(tabBar);
    coordsPageBox->addWidget(PageKit::separator(page, QFrame::VLine));
    coordsPageBox->addWidget(coordsTabStack, 1);

    auto *set = PageKit::button(page, QStringLiteral("coordsSetButton"), tr("Set"),
                                QStringLiteral(":/img/commit.png"));
    auto *cancel = PageKit::button(page, QStringLiteral("coordsCancelButton"), textCancel,
                                   QStringLiteral(":/img/red_round_error.svg"));
    connect(set, &QPushButton::clicked, this, &ShopWindow::saveEnteredGps);
    connect(cancel, &QPushButton::clicked, this, &ShopWindow::backToShopEdit);
    auto *bottom = new CommandRow;
    bottom->setSpacing(0);
    bottom->addWidget(set);
    bottom->addWidget(cancel);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(coordsPageBox, 1);
    layout->addWidget(PageKit::separator(page));
    layout->addLayout(bottom);
}

void ShopWindow::manualEnterGps()
{
    // Both pages are needed before anything else: the tabs and fields belong to one, and the
    // Delete button tested below to the other.
    ensurePage(CoordinatesPage);
    ensurePage(StoreEditPage);
    for (QPushButton *tab : { gpsTabButton.data(), manualTabButton.data(), mapTabButton.data() })
        tab->setChecked(false);
    gpsTabButton->setEnabled(gpsEnabled);
    // The page opens on the tab used last, except for the map. showGpsMapPage() is what centres
    // the map and places the mark, and staying on that tab would bypass it and keep the view of an
    // earlier visit.
    switch (coordsTabStack->currentIndex()) {
    case MapTab:
        coordsTabStack->setCurrentIndex(ManualTab);
        manualTabButton->setChecked(true);
        break;
    case GpsTab:
        gpsTabButton->setChecked(true);
        break;
    default:
        manualTabButton->setChecked(true);
        break;
    }

    // Stays false unless a point is found below; showGpsMapPage() then falls back to the last
    // saved position.
    coordsShown = false;
    latitudeEdit->clear();
    longitudeEdit->clear();
    gpsStatusLabel->setText(tr("Coordinates is not Set"));
    gpsLatitudeLabel->clear();
    gpsLongitudeLabel->clear();

    bool filled = false;
    // A point set earlier in this edit comes before the stored one, so reopening the page does not
    // bring back the old coordinates.
    if (coordsSet) {
        latitudeEdit->setText(coordinateText(editLatitude));
        longitudeEdit->setText(coordinateText(editLongitude));
        filled = true;
    } else if (deleteShopButton->isEnabled()) {
        // Edit mode: the store's stored coordinates.
        QSqlQuery coords;
        coords.exec(QStringLiteral("select * from gpscoord where id = %1").arg(editedStoreId));
        // A store without a row here keeps filled false, and the page opens with empty decimal
        // fields.
        if (coords.next()) {
            // Shown as the database gives it, without going through coordinateText() and its eight
            // digits.
            latitudeEdit->setText(coords.value(QStringLiteral("latitude")).toString());
            longitudeEdit->setText(coords.value(QStringLiteral("longitude")).toString());
            filled = true;
        }
    }
    if (filled) {
        gpsStatusLabel->setText(tr("Current store Coordinates"));
        gpsLongitudeLabel->setText(longitudeEdit->text());
        gpsLatitudeLabel->setText(latitudeEdit->text());
        coordsShown = true;
    }
    // Both forms show this store's coordinates, or none; an earlier store's leftovers in the
    // degrees form would otherwise be taken by Set.
    decimalToDms();
    showPage(CoordinatesPage);
}

void ShopWindow::showGpsGetPage()
{
    gpsStatusLabel->setText(tr("Current store Coordinates"));
    coordsTabStack->setCurrentIndex(GpsTab);
    // Set even though the tap came from this button: a click on a checkable button toggles it, so
    // tapping the open tab would otherwise leave it unchecked.
    gpsTabButton->setChecked(true);
    manualTabButton->setChecked(false);
    mapTabButton->setChecked(false);
}

void ShopWindow::showGpsEditPage()
{
    // Leaving for this tab gives up the wait for the receiver; showGpsGetPage() leaves the flag
    // alone, so a running request survives a tap on its own tab.
    gpsRequestPending = false;
    coordsTabStack->setCurrentIndex(ManualTab);
    gpsTabButton->setChecked(false);
    manualTabButton->setChecked(true);
    mapTabButton->setChecked(false);
}

void ShopWindow::showGpsMapPage()
{
    gpsRequestPending = false;
    coordsTabStack->setCurrentIndex(MapTab);
    gpsTabButton->setChecked(false);
    manualTabButton->setChecked(false);
    mapTabButton->setChecked(true);
    // With no point loaded or set, the map opens where coordinates were last saved, and without a
    // mark, since that place is not this store's.
    if (!coordsShown && !coordsSet) {
        coordsMap->setCenter(QsSettings::instance().lastLatitude(),
                             QsSettings::instance().lastLongitude());
        coordsMap->hideStoreMark();
    } else {
        // Taken from the fields and not from editLatitude, so a decimal value changed by hand but
        // not yet confirmed with Set is what the map shows. Text that does not parse reads as 0.
        const qreal latitude = latitudeEdit->text().toDouble();
        const qreal longitude = longitudeEdit->text().toDouble();
        coordsMap->setCenter(latitude, longitude);
        coordsMap->showStoreMark(latitude, longitude);
    }
    if (!networkSession)
        openNetworkSession();
}

void ShopWindow::gpsEditPageChanged(int aIndex)
{
    // The index is that of the form just opened, so the conversion always runs from the form being
    // left into the one being shown.
    if (aIndex == DmsForm)
        decimalToDms();
    else
        dmsToDecimal();
}

void ShopWindow::decimalToDms()
{
    // After the conversion the degrees form only mirrors the decimal fields, so nothing in it
    // counts as typed.
    dmsTyped = false;
    CoordForms::Dms lat { latDegreesEdit->text(), latMinutesEdit->text(), latSecondsEdit->text(),
                          latHemisphereButton->text() };
    // For example "-33.3125" gives 33 degrees; 0.3125 * 60 = 18.75 gives 18 minutes; the remaining
    // 0.0125 * 3600 gives 45.00 seconds, with the letter S. Empty text gives zeros and N, which
    // overwrites whatever an earlier store left here.
    if (CoordForms::decimalToDms(latitudeEdit->text(), Axis::Latitude, lat)) {
        latDegreesEdit->setText(lat.degrees);
        latMinutesEdit->setText(lat.minutes);
        latSecondsEdit->setText(lat.seconds);
        latHemisphereButton->setText(lat.hemisphere);
    }
    CoordForms::Dms lon { lonDegreesEdit->text(), lonMinutesEdit->text(), lonSecondsEdit->text(),
                          lonHemisphereButton->text() };
    if (CoordForms::decimalToDms(longitudeEdit->text(), Axis::Longitude, lon)) {
        lonDegreesEdit->setText(lon.degrees);
        lonMinutesEdit->setText(lon.minutes);
        lonSecondsEdit->setText(lon.seconds);
        lonHemisphereButton->setText(lon.hemisphere);
    }
}

void ShopWindow::dmsToDecimal()
{
    dmsTyped = false;
    QString decimal;
    // The way back: 33 + 18/60 + 45/3600 with S gives "-33.312500". When the degrees are empty the
    // call returns false and the decimal field keeps its former text.
    if (CoordForms::dmsToDecimal({ latDegreesEdit->text(), latMinutesEdit->text(),
                                   latSecondsEdit->text(), latHemisphereButton->text() },
                                 Axis::Latitude, decimal))
        latitudeEdit->setText(decimal);
    // decimal may still hold the latitude at this point, but it is used only when the call returns
    // true, and by then it has been overwritten.
    if (CoordForms::dmsToDecimal({ lonDegreesEdit->text(), lonMinutesEdit->text(),
                                   lonSecondsEdit->text(), lonHemisphereButton->text() },
                                 Axis::Longitude, decimal))
        longitudeEdit->setText(decimal);
}

void ShopWindow::latBtnSwitch()
{
    // Raised by hand because setText() on a button sends no textEdited, yet a changed letter moves
    // the point as much as typed digits do.
    dmsTyped = true;
    latHemisphereButton->setText(
        CoordForms::toggledHemisphere(latHemisphereButton->text(), Axis::Latitude));
}

void ShopWindow::lonBtnSwitch()
{
    dmsTyped = true;
    lonHemisphereButton->setText(
        CoordForms::toggledHemisphere(lonHemisphereButton->text(), Axis::Longitude));
}

void ShopWindow::btnGetGpsClicked()
{
    fixCurrentGps();
    // Still pending means that no position could be used at once: the label says so, and
    // updateGpsGetPage() finishes the work when requestedGpsUpdate arrives.
    if (gpsRequestPending) {
        connect(this, &ShopWindow::requestedGpsUpdate, this, &ShopWindow::updateGpsGetPage);
        gpsStatusLabel->setText(tr("Requesting NEW store Coordinates from GPS..."));
    } else {
        showCoordsUpdated();
    }
}

void ShopWindow::updateGpsGetPage()
{
    // Makes the connection from btnGetGpsClicked() serve once. Otherwise every later update from
    // the receiver would overwrite the fields, including anything typed in the meantime.
    disconnect(this, &ShopWindow::requestedGpsUpdate, nullptr, nullptr);
    fixCurrentGps();
    hasGpsPosition = false;
    gpsRequestPending = false;
    showCoordsUpdated();
}

void ShopWindow::showCoordsUpdated()
{
    ensurePage(CoordinatesPage);
    gpsStatusLabel->setText(tr("Current store Coordinates UPDATED"));
    gpsLongitudeLabel->setText(coordinateText(editLongitude));
    gpsLatitudeLabel->setText(coordinateText(editLatitude));
    // The fields take the labels' rounded text, while editLatitude and editLongitude keep the full
    // value; Set on the GPS tab does not read the fields, so that value stands.
    latitudeEdit->setText(gpsLatitudeLabel->text());
    longitudeEdit->setText(gpsLongitudeLabel->text());
    // Brings the degrees form to the same point, so switching to the manual tab does not show the
    // old one.
    decimalToDms();
}

void ShopWindow::saveEnteredGps()
{
    const int tab = coordsTabStack->currentIndex();
    // On the GPS tab nothing is read from the fields: the values already in editLatitude and
    // editLongitude stand, and coordsSet alone decides below.
    if (tab == ManualTab || tab == MapTab) {
        // On the map tab the degrees form counts only when typed into: otherwise it holds the
        // map's or the receiver's point rounded to hundredths of a second.
        if (manualFormTabs->currentIndex() == DmsForm && (tab == ManualTab || dmsTyped))
            dmsToDecimal();
        // Single precision serves only for the two checks that follow; the values kept are parsed
        // again as double.
        const float longitude = longitudeEdit->text().toFloat();
        const float latitude = latitudeEdit->text().toFloat();
        // Both have to be zero for the point to count as empty, so a store on the equator, such as
        // 0 and 32.5, is accepted. Empty fields also read as 0 and end here, which leads to the
        // message at the bottom.
        if (CoordForms::isZero(longitude) && CoordForms::isZero(latitude)) {
            coordsSet = false;
        } else if (!CoordForms::inRange(latitude, longitude)) {
            // A point off the globe would give every distance and the map nonsense.
            showMessage(tr("Coordinates out of Range"),
                        tr("Latitude must lie between -90 and 90 degrees and longitude between "
                           "-180 and 180 degrees."),
                        QStringLiteral(":/img/warning_r.svg"), CoordinatesPage);
            // Leaves before anything is assigned, so a point set earlier, with its coordsSet,
            // stays as it was.
            return;
        } else {
            // The text, not the float, so eight digits typed reach the store unchanged.
            editLongitude = longitudeEdit->text().toDouble();
            editLatitude = latitudeEdit->text().toDouble();
            coordsSet = true;
            // Remembered as the place where showGpsMapPage() opens the map for a store that has no
            // point yet.
            QsSettings::instance().setLastLatitude(editLatitude);
            QsSettings::instance().setLastLongitude(editLongitude);
        }
    }
    // Reached from every tab: true after a valid entry above or, on the GPS tab, when the flag was
    // already raised.
    if (coordsSet) {
        ensurePage(StoreEditPage);
        shopCoordsButton->setText(tr("coords is set (edit...)"));
        gpsRequestPending = false;
        showPage(StoreEditPage);
    } else {
        showMessage(tr("Coordinates is Empty"),
                    tr("You can not save zero or empty coordinates. Press Cancel instead."),
                    QStringLiteral(":/img/warning_r.svg"), CoordinatesPage);
    }
}

void ShopWindow::backToShopEdit()
{
    // Changes neither coordsSet nor the edit values. Text typed but not confirmed is lost, because
    // manualEnterGps() refills the fields on the next visit.
    showPage(StoreEditPage);
}
