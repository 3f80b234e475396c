#include "shopwindow.h"

#include "pagekit.h"
#include "positionsetting.h"
#include "qssettings.h"
#include "qsshopgps.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
constexpr int logButtonTextLength = 25;
}

ShopWindow::FileChooser &ShopWindow::positionLogChooser()
{
    static FileChooser chooser = [](QWidget *parent, const QString &caption,
                                    const QString &directory, const QString &filter) {
        return QFileDialog::getOpenFileName(parent, caption, directory, filter);
    };
    return chooser;
}

void ShopWindow::buildPositionSourceSection(QWidget *content, QVBoxLayout *column)
{
    auto *panel = new QFrame(content);
    panel->setObjectName(QStringLiteral("positionSourcePanel"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Plain);

    const auto radio = [panel](const QString &name, const QString &text) {
        auto *button = new QRadioButton(text, panel);
        button->setObjectName(name);
        button->setAccessibleName(text);
        return button;
    };
    sourceSystemRadio = radio(QStringLiteral("sourceSystemRadio"), tr("System location service"));
    sourceGpsdRadio = radio(QStringLiteral("sourceGpsdRadio"), tr("gpsd"));
    sourceSerialRadio
        = radio(QStringLiteral("sourceSerialRadio"), tr("NMEA receiver (serial port)"));
    sourceLogRadio = radio(QStringLiteral("sourceLogRadio"), tr("NMEA log file"));
    auto *group = new QButtonGroup(panel);
    for (QRadioButton *button : { sourceSystemRadio.data(), sourceGpsdRadio.data(),
                                  sourceSerialRadio.data(), sourceLogRadio.data() }) {
        group->addButton(button);
        connect(button, &QRadioButton::toggled, this, &ShopWindow::positionSourceKindChanged);
        connect(button, &QRadioButton::clicked, this, &ShopWindow::positionSourceChosen);
    }

    gpsdAddressEdit = new QLineEdit(panel);
    gpsdAddressEdit->setObjectName(QStringLiteral("gpsdAddressEdit"));
    gpsdAddressEdit->setAccessibleName(tr("gpsd address"));
    gpsdAddressEdit->setPlaceholderText(QStringLiteral("127.0.0.1:2947"));
    serialDeviceEdit = new QLineEdit(panel);
    serialDeviceEdit->setObjectName(QStringLiteral("serialDeviceEdit"));
    serialDeviceEdit->setAccessibleName(tr("Serial device"));
    serialDeviceEdit->setPlaceholderText(QStringLiteral("/dev/ttyUSB0"));
    positionLogButton = new QPushButton(tr("Choose file"), panel);
    positionLogButton->setObjectName(QStringLiteral("positionLogButton"));
    positionLogButton->setAccessibleName(tr("NMEA log file"));
    positionLogButton->setMaximumWidth(maxControlWidth);
    connect(positionLogButton, &QPushButton::clicked, this, &ShopWindow::choosePositionLog);

    auto *grid = new QGridLayout(panel);
    grid->addWidget(sourceSystemRadio, 0, 0, 1, 2);
    grid->addWidget(sourceGpsdRadio, 1, 0);
    grid->addWidget(gpsdAddressEdit, 1, 1);
    grid->addWidget(sourceSerialRadio, 2, 0);
    grid->addWidget(serialDeviceEdit, 2, 1);
    grid->addWidget(sourceLogRadio, 3, 0);
    grid->addWidget(positionLogButton, 3, 1);
    grid->setColumnStretch(1, 1);

    lastPositionLabel = new QLabel(content);
    lastPositionLabel->setObjectName(QStringLiteral("lastPositionLabel"));
    lastPositionLabel->setAccessibleName(tr("Last position"));
    lastPositionLabel->setWordWrap(true);
    lastPositionLabel->setTextFormat(Qt::PlainText);

    auto *heading = new QLabel(tr("Position source"), content);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    column->addWidget(PageKit::separator(content));
    column->addWidget(panel);
    column->addWidget(lastPositionLabel);
    column->addWidget(PageKit::separator(content));
}

void ShopWindow::showPositionSourceOptions()
{
    const PositionSetting::Parts parts
        = PositionSetting::split(QsSettings::instance().positionSource());
    otherPositionSource.clear();
    editedPositionLog.clear();
    gpsdAddressEdit->clear();
    serialDeviceEdit->clear();
    positionLogButton->setText(tr("Choose file"));
    // An exclusive group would keep one checked; a hand-written setting shows none.
    for (QRadioButton *button : { sourceSystemRadio.data(), sourceGpsdRadio.data(),
                                  sourceSerialRadio.data(), sourceLogRadio.data() }) {
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
    switch (parts.kind) {
    case PositionSetting::Kind::System:
        sourceSystemRadio->setChecked(true);
        break;
    case PositionSetting::Kind::Gpsd:
        sourceGpsdRadio->setChecked(true);
        gpsdAddressEdit->setText(parts.detail);
        break;
    case PositionSetting::Kind::Serial:
        sourceSerialRadio->setChecked(true);
        serialDeviceEdit->setText(parts.detail);
        break;
    case PositionSetting::Kind::LogFile:
        sourceLogRadio->setChecked(true);
        editedPositionLog = parts.detail;
        positionLogButton->setText(QFileInfo(parts.detail).fileName().left(logButtonTextLength));
        break;
    case PositionSetting::Kind::Other:
        otherPositionSource = parts.detail;
        break;
    }
    positionSourceKindChanged();
    showLastPositionAge();
}

void ShopWindow::positionSourceKindChanged()
{
    gpsdAddressEdit->setEnabled(sourceGpsdRadio->isChecked());
    serialDeviceEdit->setEnabled(sourceSerialRadio->isChecked());
    positionLogButton->setEnabled(sourceLogRadio->isChecked());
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
    if (chosen.isEmpty())
        return;
    editedPositionLog = QFileInfo(chosen).absoluteFilePath();
    positionLogButton->setText(QFileInfo(chosen).fileName().left(logButtonTextLength));
}

bool ShopWindow::savePositionSourceOptions()
{
    using PositionSetting::Kind;
    QString setting = otherPositionSource;
    QString problem;
    if (sourceSystemRadio->isChecked()) {
        setting.clear();
    } else if (sourceGpsdRadio->isChecked()) {
        setting = PositionSetting::join(Kind::Gpsd, gpsdAddressEdit->text());
        if (setting.isEmpty())
            problem = tr("The gpsd address \"%1\" is not usable. Write it as host:port, for "
                         "example 127.0.0.1:2947, or leave it empty.")
                          .arg(gpsdAddressEdit->text());
    } else if (sourceSerialRadio->isChecked()) {
        setting = PositionSetting::join(Kind::Serial, serialDeviceEdit->text());
        if (setting.isEmpty())
            problem = tr("Enter the device of the NMEA receiver, for example /dev/ttyUSB0.");
    } else if (sourceLogRadio->isChecked()) {
        setting = PositionSetting::join(Kind::LogFile, editedPositionLog);
        if (setting.isEmpty())
            problem = tr("Choose the NMEA log file to read positions from.");
    }
    if (!problem.isEmpty()) {
        showMessage(tr("Position source"), problem, QStringLiteral(":/img/warning_r.svg"),
                    OptionsPage);
        return false;
    }
    QsSettings &settings = QsSettings::instance();
    if (setting == settings.positionSource().trimmed())
        return true;
    settings.setPositionSource(setting);
    // The applying of the GPS settings that follows makes the new source.
    gps->reconfigure();
    gpsErrorShown = false;
    hasGpsPosition = false;
    clearNoPositionWord();
    return true;
}

void ShopWindow::showLastPositionAge()
{
    const qint64 age = gps->lastPositionAge();
    if (age < 0) {
        lastPositionLabel->setText(tr("No position has arrived yet."));
        return;
    }
    const QString ageText = tr("Last position: %1 s ago").arg(age / 1000);
    const qreal accuracy = gps->lastHorizontalAccuracy();
    if (qIsNaN(accuracy)) {
        lastPositionLabel->setText(tr("%1, accuracy unknown.").arg(ageText));
        return;
    }
    lastPositionLabel->setText(tr("%1, accurate to ±%2 m.").arg(ageText).arg(qRound(accuracy)));
}
