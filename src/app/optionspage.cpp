/*
 * Builds the options page, fills it from the current state and stores the edits when OK is
 * pressed. optionsClicked loads members and QsSettings values into the widgets, so a page left by
 * Back or Cancel is refilled the next time it is opened that way. The GPS boxes form a chain
 * driven by their toggled signals: GPS enables permanent GPS, which in turn enables automatic
 * tracking. A newly picked sound waits in editedSoundFileName until saveSettings copies it to
 * soundFileName. Saving with a different language installs its translators and rebuilds the pages,
 * since texts are translated while widgets are built.
 */
#include "shopwindow.h"

#include "elidingbutton.h"
#include "pagekit.h"
#include "qskineticscroller.h"
#include "qssettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {
// Applies to a name just picked in the dialog; optionsClicked passes -1 instead and shows the
// stored name whole.
constexpr int soundButtonTextLength = 25;

// Where the sound dialog opens: beside the current sound, else among the user's music, else
// at home; never at the root, where no sound lives.
QString soundFolder(const QString &current)
{
    if (!current.isEmpty()) {
        // The file itself need not exist any more, only its folder: for /home/u/snd/a.wav the
        // dialog opens in /home/u/snd even after a.wav is deleted. A setting that is itself a
        // folder is used as it stands.
        const QFileInfo info(current);
        const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
        if (QFileInfo(folder).isDir())
            return folder;
    }
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // The platform can name a music folder that was never created, hence the check on disk as well
    // as for an empty answer.
    if (!music.isEmpty() && QFileInfo(music).isDir())
        return music;
    return QDir::homePath();
}

// The sound's file name on its button, cut to length (all of it when negative). A setting that
// names a folder has no file name: the button then asks for one.
void showSoundName(QPushButton *button, const QString &path, int length, const QString &none)
{
    const QFileInfo info(path);
    // left() returns the whole string for a negative length, which is what makes -1 mean uncut. An
    // empty path has no file name either, so it ends in the same prompt as a folder.
    const QString name = info.isDir() ? QString() : info.fileName().left(length);
    if (name.isEmpty())
        button->setText(none);
    else
        PageKit::setNameText(button, name);
    // The full path goes here because the visible text may be cut and never shows the folder.
    button->setAccessibleDescription(path);
}
} // namespace

// Hands out a reference to one function object shared by the whole process, so assigning to it
// replaces the dialog for every later call. A replacement must keep the convention that an empty
// string means nothing was chosen.
ShopWindow::FileChooser &ShopWindow::soundFileChooser()
{
    static FileChooser chooser = [](QWidget *parent, const QString &caption,
                                    const QString &directory, const QString &filter) {
        return QFileDialog::getOpenFileName(parent, caption, directory, filter);
    };
    return chooser;
}

// Creates the widgets and their connections but loads no stored GPS, sound or language values;
// optionsClicked does that. The object names matter beyond this method: keyboard handling finds
// the back and OK buttons by them, and turnPages finds the sound row.
void ShopWindow::buildOptionsPage()
{
    QWidget *page = addPage();

    auto *help = PageKit::button(page, QStringLiteral("optionsHelpButton"), QString(),
                                 QStringLiteral(":/img/question.png"));
    connect(help, &QPushButton::clicked, this, &ShopWindow::optionsPageHelp);
    auto *back = PageKit::button(page, QStringLiteral("optionsBackButton"), QString(),
                                 QStringLiteral(":/img/back.svg"));
    connect(back, &QPushButton::clicked, this, &ShopWindow::backClicked);

    auto *side = new QVBoxLayout;
    side->addWidget(PageKit::picture(page, QStringLiteral("optionsPicture"),
                                     QStringLiteral(":/img/tools.svg"), QSize(60, 60)));
    side->addStretch();
    side->addWidget(help);
    side->addStretch();
    side->addWidget(back);

    auto *scrollArea = new QScrollArea(page);
    scrollArea->setObjectName(QStringLiteral("optionsScrollArea"));
    scrollArea->setWidgetResizable(true);
    // The page scrolls kinetically; a bar would narrow the content below its longest line.
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because setWidget below takes ownership. That call comes last, once
    // the column layout and its sections are in place.
    auto *content = new QWidget;
    auto *scroller = new QsKineticScroller(page);
    scroller->attach(scrollArea);

    // Headings wrap: on a phone held upright one line of them is wider than the screen.
    const auto heading = [content](const QString &text) {
        auto *label = new QLabel(text, content);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        return label;
    };
    auto *column = new QVBoxLayout(content);
    // A phone's 360 pixels leave little beside the page's own margins.
    column->setContentsMargins(4, 4, 4, 4);
    column->addWidget(heading(tr("GPS settings")));
    column->addWidget(PageKit::separator(content));
    gpsEnabledCheck = PageKit::wrappedCheck(content, column, QStringLiteral("gpsEnabledCheck"),
                                            tr("Enable use of GPS"));
    gpsAutoStartCheck = PageKit::wrappedCheck(content, column, QStringLiteral("gpsAutoStartCheck"),
                                              tr("GPS always active"));
    trackAutoStartCheck = PageKit::wrappedCheck(
        content, column, QStringLiteral("trackAutoStartCheck"), tr("AutoStart tracking"));
    // These two connections are the cascade. toggled fires only when the state really changes, so
    // setting a box to the value it already has runs neither slot.
    connect(gpsEnabledCheck, &QCheckBox::toggled, this, &ShopWindow::enableGpsChanged);
    connect(gpsAutoStartCheck, &QCheckBox::toggled, this, &ShopWindow::enableAutoStartChanged);

    soundFileButton = new ElidingButton(content);
    soundFileButton->setObjectName(QStringLiteral("soundFileButton"));
    soundFileButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    soundFileButton->setMaximumWidth(maxControlWidth);
    // Named for what it sets: its text is only a file name, and may be none.
    soundFileButton->setAccessibleName(tr("Alarm sound"));
    connect(soundFileButton, &QPushButton::clicked, this, &ShopWindow::chooseSoundFile);
    auto *soundRow = new QBoxLayout(QBoxLayout::LeftToRight);
    soundRow->setObjectName(QStringLiteral("optionsSoundRow"));
    auto *soundCaption = new QLabel(tr("Alarm Sound: "), content);
    soundCaption->setBuddy(soundFileButton);
    soundRow->addWidget(soundCaption);
    soundRow->addWidget(soundFileButton, 1);
    auto *languagePanel = new QFrame(content);
    languagePanel->setFrameShape(QFrame::Panel);
    languagePanel->setFrameShadow(QFrame::Plain);
    // The shared parent makes the three radios exclusive without a button group: checking one
    // unchecks the others.
    langAutoRadio = new QRadioButton(tr("AutoDetect"), languagePanel);
    langAutoRadio->setObjectName(QStringLiteral("langAutoRadio"));
    langEnglishRadio = new QRadioButton(tr("English"), languagePanel);
    langEnglishRadio->setObjectName(QStringLiteral("langEnglishRadio"));
    langRussianRadio = new QRadioButton(tr("Russian"), languagePanel);
    langRussianRadio->setObjectName(QStringLiteral("langRussianRadio"));
    auto *languages = new QVBoxLayout(languagePanel);
    languages->setContentsMargins(4, 4, 4, 4);
    languages->addWidget(langAutoRadio);
    languages->addWidget(langEnglishRadio);
    languages->addWidget(langRussianRadio);
    langAutoRadio->setChecked(true);

    buildBackgroundOptions(content, column);
    column->addWidget(PageKit::separator(content));
    buildPositionSourceSection(content, column);
    column->addWidget(heading(tr("Alarm settings")));
    column->addWidget(PageKit::separator(content));
    column->addLayout(soundRow);
    notificationsCheck = PageKit::wrappedCheck(
        content, column, QStringLiteral("notificationsCheck"), tr("Desktop notifications"));
    column->addWidget(PageKit::separator(content));
    column->addWidget(heading(tr("Interface Language")));
    column->addWidget(PageKit::separator(content));
    column->addWidget(languagePanel);
    buildWalkOrderOption(content, column);
    buildSharingSection(content, column);
    buildBackupSection(content, column);
    scrollArea->setWidget(content);

    // turnPages relies on this order: item 0 is the side column, item 1 the line it redraws, item
    // 2 the scroll area in which it looks for the sound row.
    optionsPageLayout = new QHBoxLayout;
    optionsPageLayout->setObjectName(QStringLiteral("optionsPageLayout"));
    optionsPageLayout->addLayout(side);
    optionsPageLayout->addWidget(PageKit::separator(page, QFrame::VLine));
    optionsPageLayout->addWidget(scrollArea);

    auto *ok = PageKit::button(page, QStringLiteral("optionsOkButton"), tr("OK"),
                               QStringLiteral(":/img/commit.png"));
    auto *cancel = PageKit::button(page, QStringLiteral("optionsCancelButton"), textCancel,
                                   QStringLiteral(":/img/red_round_error.svg"));
    connect(ok, &QPushButton::clicked, this, &ShopWindow::saveSettings);
    connect(cancel, &QPushButton::clicked, this, &ShopWindow::backClicked);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(optionsPageLayout);
    layout->addWidget(PageKit::separator(page));
    layout->addLayout(buttons, 1);
}

void ShopWindow::optionsClicked()
{
    // Must come first: the check boxes used below exist only once the page has been built.
    ensurePage(OptionsPage);
    if (!gpsAvailable) {
        // Changes the member for this run; the stored setting is not written here but by
        // saveSettings.
        gpsEnabled = false;
        // Unchecked too, so OK stores what the page shows; the cascade clears the two below.
        gpsEnabledCheck->setChecked(false);
        gpsEnabledCheck->setEnabled(false);
        // Not left to the cascade: if the GPS box was already unchecked, unchecking it again emits
        // nothing and this box would stay enabled.
        gpsAutoStartCheck->setEnabled(false);
    } else {
        gpsEnabledCheck->setChecked(gpsEnabled);
    }
    // Each check fires the cascade, so the boxes obey their rules after every step.
    if (gpsEnabledCheck->isEnabled() && gpsEnabledCheck->isChecked())
        gpsAutoStartCheck->setChecked(gpsAutoStart);
    else
        gpsAutoStartCheck->setEnabled(false);
    // Runs after the permanent GPS box has settled, because its state decides whether the tracking
    // box may be used. With GPS on and gpsAutoStart false, tracking ends up disabled whatever
    // trackAutoStart holds.
    if (gpsAutoStartCheck->isEnabled() && gpsAutoStartCheck->isChecked())
        trackAutoStartCheck->setChecked(trackAutoStart);
    else
        trackAutoStartCheck->setEnabled(false);
    showPage(OptionsPage);
    showPositionSourceOptions();
    fillSharingSection();
    showSoundName(soundFileButton, soundFileName, -1, textClickToSelect);
    // Restarts the pending choice from the stored one, dropping a file picked earlier but never
    // confirmed with OK.
    editedSoundFileName = soundFileName;
    notificationsCheck->setChecked(QsSettings::instance().notifications());
    showBackgroundOptions();
    walkOrderCheck->setChecked(QsSettings::instance().walkOrder());
    // The numbers match those computed in saveSettings: 0 automatic, 1 English, 2 Russian. Another
    // value leaves the radios as they were.
    switch (languageId) {
    case 0:
        langAutoRadio->setChecked(true);
        break;
    case 1:
        langEnglishRadio->setChecked(true);
        break;
    case 2:
        langRussianRadio->setChecked(true);
        break;
    default:
        break;
    }
}

// Unchecking the permanent GPS box fires enableAutoStartChanged in turn, so switching GPS off
// clears all three boxes. Switching it on merely enables the next box and leaves it unchecked.
void ShopWindow::enableGpsChanged(bool aState)
{
    if (!aState) {
        gpsAutoStartCheck->setEnabled(false);
        gpsAutoStartCheck->setChecked(false);
    } else {
        gpsAutoStartCheck->setEnabled(true);
    }
}

void ShopWindow::enableAutoStartChanged(bool aState)
{
    if (!aState) {
        trackAutoStartCheck->setEnabled(false);
        trackAutoStartCheck->setChecked(false);
    } else {
        trackAutoStartCheck->setEnabled(true);
    }
}

void ShopWindow::chooseSoundFile()
{
    const QString chosen = soundFileChooser()(
        this, tr("Open Sound"), soundFolder(editedSoundFileName), tr("Sound Files (*.wav *.mp3)"));
    // An empty result is a cancelled dialog; the pending sound and the button text stay as they
    // were.
    if (chosen.isEmpty())
        return;
    editedSoundFileName = chosen;
    showSoundName(soundFileButton, chosen, soundButtonTextLength, textClickToSelect);
}

void ShopWindow::saveSettings()
{
    // Evaluated left to right, and the first refusal skips the rest: the page stays open and none
    // of the members or settings below are touched.
    if (!sharingAddressAccepted() || !savePositionSourceOptions() || !saveBackgroundOptions())
        return;
    gpsEnabled = gpsEnabledCheck->isChecked();
    gpsAutoStart = gpsAutoStartCheck->isChecked();
    trackAutoStart = trackAutoStartCheck->isChecked();
    soundFileName = editedSoundFileName;
    QsSettings &settings = QsSettings::instance();
    settings.setGpsEnabled(gpsEnabled);
    settings.setGpsAutoStart(gpsAutoStart);
    settings.setTrackAutoStart(trackAutoStart);
    settings.setSoundFileName(soundFileName);
    settings.setNotifications(notificationsCheck->isChecked());
    settings.setWalkOrder(walkOrderCheck->isChecked());
    saveSharingSettings();
    showPage(MainPage);
    // Needs the three GPS members assigned above, so it cannot move before them.
    applyGpsSettings();

    int language = 0;
    if (langEnglishRadio->isChecked())
        language = 1;
    else if (langRussianRadio->isChecked())
        language = 2;
    // With the language unchanged the existing pages are kept. Otherwise, going from 0 to 2 for
    // example, everything below runs.
    if (language == languageId)
        return;
    // Has to precede buildPages: tr() looks its text up at the moment of the call, so pages built
    // earlier would keep the old language.
    installTranslators(languageCode(language));
    languageId = language;
    settings.setLanguageId(languageId);
    // This runs inside the OK button's click: the old pages go once the click has returned.
    if (QWidget *oldStack = takeCentralWidget())
        oldStack->deleteLater();
    buildPages();
    showMaximized();
    // The new pages come in their builders' arrangement; the window's shape has not changed.
    applyOrientation(height() >= width());
}
