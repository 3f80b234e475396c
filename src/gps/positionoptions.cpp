/*
 * Runs the position source part of the options page: builds its widgets, fills them from the
 * stored setting and turns them back into a setting on saving. The setting is one string, which
 * PositionSetting splits into a kind and a detail and joins again; in between, the combo box's
 * index stands for the kind. otherPositionSource and editedPositionLog carry the details that no
 * edit field holds from filling to saving. buildPositionSourceSection has to run first, since
 * filling and saving use the widgets it makes.
 */
#include "shopwindow.h"

#include "elidingbutton.h"
#include "pagekit.h"
#include "positionbounds.h"
#include "positionservice.h"
#include "positionsetting.h"
#include "qssettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Hands out a reference to one function object that lives until the program ends, so assigning to
// the result replaces the file dialog for every later choosePositionLog.
ShopWindow::FileChooser &ShopWindow::positionLogChooser()
{
    static FileChooser chooser = [](QWidget *parent, const QString &caption,
                                    const QString &directory, const QString &filter) {
        return QFileDialog::getOpenFileName(parent, caption, directory, filter);
    };
    return chooser;
}

namespace {
// The combo box's entries, in this order; a hand-written setting adds one more at the end.
constexpr int systemEntry = 0;
constexpr int gpsdEntry = 1;
constexpr int serialEntry = 2;
constexpr int logEntry = 3;
// Also the number of fixed entries: whatever sits at index 4 or above was added for a hand-written
// setting.
constexpr int otherEntry = 4;
} // namespace

void ShopWindow::buildPositionSourceSection(QWidget *content, QVBoxLayout *column)
{
    // A list rather than radio buttons: "NMEA receiver (serial port)" alone is wider than a
    // portrait screen at the page's font, and a combo box shrinks.
    positionSourceCombo = new QComboBox(content);
    positionSourceCombo->setObjectName(QStringLiteral("positionSourceCombo"));
    positionSourceCombo->setAccessibleName(tr("Position source"));
    // Otherwise the longest entry would set the width, and a hand-written setting can be of any
    // length.
    positionSourceCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    positionSourceCombo->setMinimumContentsLength(8);
    positionSourceCombo->addItems({ tr("System location service"), tr("gpsd"),
                                    tr("NMEA receiver (serial port)"), tr("NMEA log file") });
    // currentIndexChanged also fires when code sets the index, activated only when the user picks
    // an entry. So the detail fields follow every change, while GPS is made available again only
    // on the user's own choice.
    connect(positionSourceCombo, &QComboBox::currentIndexChanged, this,
            &ShopWindow::positionSourceKindChanged);
    connect(positionSourceCombo, &QComboBox::activated, this, &ShopWindow::positionSourceChosen);

    gpsdAddressEdit = new QLineEdit(content);
    gpsdAddressEdit->setObjectName(QStringLiteral("gpsdAddressEdit"));
    gpsdAddressEdit->setAccessibleName(tr("gpsd address"));
    gpsdAddressEdit->setPlaceholderText(QStringLiteral("127.0.0.1:2947"));
    serialDeviceEdit = new QLineEdit(content);
    serialDeviceEdit->setObjectName(QStringLiteral("serialDeviceEdit"));
    serialDeviceEdit->setAccessibleName(tr("Serial device"));
    serialDeviceEdit->setPlaceholderText(QStringLiteral("/dev/ttyUSB0"));
    // Eliding, so a long file name never makes the page wider than a portrait screen.
    positionLogButton = new ElidingButton(tr("Choose file"), content);
    positionLogButton->setObjectName(QStringLiteral("positionLogButton"));
    positionLogButton->setAccessibleName(tr("NMEA log file"));
    positionLogButton->setMaximumWidth(maxControlWidth);
    connect(positionLogButton, &QPushButton::clicked, this, &ShopWindow::choosePositionLog);

    lastPositionLabel = new QLabel(content);
    lastPositionLabel->setObjectName(QStringLiteral("lastPositionLabel"));
    lastPositionLabel->setAccessibleName(tr("Last position"));
    lastPositionLabel->setWordWrap(true);
    lastPositionLabel->setTextFormat(Qt::PlainText);

    auto *heading = new QLabel(tr("Position source"), content);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    column->addWidget(PageKit::separator(content));
    column->addWidget(positionSourceCombo);
    // Only the chosen source's detail shows.
    column->addWidget(gpsdAddressEdit);
    column->addWidget(serialDeviceEdit);
    column->addWidget(positionLogButton);
    column->addWidget(lastPositionLabel);
    column->addWidget(PageKit::separator(content));
}

void ShopWindow::showPositionSourceOptions()
{
    const PositionSetting::Parts parts
        = PositionSetting::split(QsSettings::instance().positionSource());
    // Clears every kind's detail first, so text typed earlier but not saved does not come back
    // under another entry.
    otherPositionSource.clear();
    editedPositionLog.clear();
    gpsdAddressEdit->clear();
    serialDeviceEdit->clear();
    positionLogButton->setText(tr("Choose file"));
    // Takes out the entry an earlier filling added. Left in place, a second hand-written setting
    // would land at index 5 while setCurrentIndex(otherEntry) still selected the old one at 4.
    while (positionSourceCombo->count() > otherEntry)
        positionSourceCombo->removeItem(otherEntry);
    switch (parts.kind) {
    case PositionSetting::Kind::System:
        positionSourceCombo->setCurrentIndex(systemEntry);
        break;
    case PositionSetting::Kind::Gpsd:
        positionSourceCombo->setCurrentIndex(gpsdEntry);
        gpsdAddressEdit->setText(parts.detail);
        break;
    case PositionSetting::Kind::Serial:
        positionSourceCombo->setCurrentIndex(serialEntry);
        serialDeviceEdit->setText(parts.detail);
        break;
    case PositionSetting::Kind::LogFile:
        positionSourceCombo->setCurrentIndex(logEntry);
        editedPositionLog = parts.detail;
        PageKit::setNameText(positionLogButton, QFileInfo(parts.detail).fileName());
        break;
    case PositionSetting::Kind::Other:
        // Written into the settings file by hand: shown as it stands and kept unless changed.
        otherPositionSource = parts.detail;
        positionSourceCombo->addItem(parts.detail);
        positionSourceCombo->setCurrentIndex(otherEntry);
        break;
    }
    // Called directly because setCurrentIndex emits nothing when the index stays the same. On a
    // newly built page the system entry is already current, and all three detail fields would
    // remain visible.
    positionSourceKindChanged();
    showLastPositionAge();
}

void ShopWindow::positionSourceKindChanged()
{
    // The system and hand-written entries match none of the three, so no detail field shows for
    // them.
    const int entry = positionSourceCombo->currentIndex();
    gpsdAddressEdit->setVisible(entry == gpsdEntry);
    serialDeviceEdit->setVisible(entry == serialEntry);
    positionLogButton->setVisible(entry == logEntry);
}

void ShopWindow::positionSourceChosen()
{
    // Another source may work where the one that failed did not: GPS can be switched on again.
    gpsEnabledCheck->setEnabled(true);
}

void ShopWindow::choosePositionLog()
{
    const QString start
        = editedPositionLog.isEmpty() ? QDir::homePath() : QFileInfo(editedPositionLog).path();
    const QString chosen = positionLogChooser()(
        this, tr("Open NMEA Log"), start, tr("NMEA Logs (*.nmea *.log *.txt);;All Files (*)"));
    // An empty name means the dialog was cancelled; the earlier choice stays.
    if (chosen.isEmpty())
        return;
    // Made absolute so the setting does not depend on the working directory of a later start.
    // Nothing is stored until savePositionSourceOptions; the button shows the bare file name only.
    editedPositionLog = QFileInfo(chosen).absoluteFilePath();
    PageKit::setNameText(positionLogButton, QFileInfo(chosen).fileName());
}

bool ShopWindow::savePositionSourceOptions()
{
    using PositionSetting::Kind;
    // Stands for the hand-written entry, which reaches the default case and keeps its text; the
    // fixed entries each overwrite it.
    QString setting = otherPositionSource;
    QString problem;
    switch (positionSourceCombo->currentIndex()) {
    case systemEntry:
        setting.clear();
        break;
    case gpsdEntry:
        // An empty result from join means the detail cannot be used. Only the system entry has an
        // empty setting on purpose, which is why it does not go through this check.
        setting = PositionSetting::join(Kind::Gpsd, gpsdAddressEdit->text());
        if (setting.isEmpty())
            problem = tr("The gpsd address \"%1\" is not usable. Write it as host:port, for "
                         "example 127.0.0.1:2947, or leave it empty.")
                          .arg(gpsdAddressEdit->text());
        break;
    case serialEntry:
        setting = PositionSetting::join(Kind::Serial, serialDeviceEdit->text());
        if (setting.isEmpty())
            problem = tr("Enter the device of the NMEA receiver, for example /dev/ttyUSB0.");
        break;
    case logEntry:
        setting = PositionSetting::join(Kind::LogFile, editedPositionLog);
        if (setting.isEmpty())
            problem = tr("Choose the NMEA log file to read positions from.");
        break;
    default:
        break;
    }
    // Leaves before anything is stored, so a refused entry keeps the earlier setting and the
    // running source; false tells the caller that saving did not happen.
    if (!problem.isEmpty()) {
        showMessage(tr("Position source"), problem, QStringLiteral(":/img/warning_r.svg"),
                    OptionsPage);
        return false;
    }
    QsSettings &settings = QsSettings::instance();
    // An unchanged source ends here, so saving does not restart it or forget the position already
    // received. The stored text is trimmed for the comparison, as one written by hand may have
    // spaces around it.
    if (setting == settings.positionSource().trimmed())
        return true;
    settings.setPositionSource(setting);
    // The applying of the GPS settings that follows makes the new source; a service not made
    // yet reads the setting when it is.
    if (gps)
        gps->reconfigure();
    // The error shown and the position received belonged to the former source and must not count
    // for the new one.
    gpsErrorShown = false;
    hasGpsPosition = false;
    clearNoPositionWord();
    return true;
}

void ShopWindow::showLastPositionAge()
{
    // -1 covers both a service not made yet and one still without a position. Past the check below
    // gps is therefore not null.
    const qint64 age = gps ? gps->lastPositionAge() : -1;
    if (age < 0) {
        lastPositionLabel->setText(tr("No position has arrived yet."));
        return;
    }
    // Integer division drops the fraction: 1999 ms reads as 1 s.
    const QString ageText = tr("Last position: %1 s ago").arg(age / 1000);
    // Checked: the accuracy came from outside, and no int holds every double.
    const std::optional<int> accuracy = PositionBounds::roundedToInt(gps->lastHorizontalAccuracy());
    // Taken when the source gave no accuracy, as NaN has no int; a value of 12.5 would show as 13.
    if (!accuracy) {
        lastPositionLabel->setText(tr("%1, accuracy unknown.").arg(ageText));
        return;
    }
    lastPositionLabel->setText(tr("%1, accurate to ±%2 m.").arg(ageText).arg(*accuracy));
}
