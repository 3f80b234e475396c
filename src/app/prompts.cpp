/*
 * Builds the message, confirmation and wait prompts as pages of the window's stack and fills in
 * their changing parts at each use. ensurePage runs each builder once, so the labels and buttons
 * kept in members exist only after that; showMessage and askConfirmation therefore call it before
 * they touch them. Showing a prompt does not block: the call returns at once and the answer comes
 * later through a button's slot. Message and confirmation share messageReturnPage, which
 * messageBoxOkClicked reads for OK and No alike, while the wait page keeps waitReturnPage.
 */
#include "shopwindow.h"

#include "pagekit.h"
#include "qskineticscroller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
constexpr QSize promptPictureSize(60, 60);
}

void ShopWindow::buildMessagePage()
{
    // addPage hands out the empty widget already standing in the stack for pageInBuild, so a
    // builder must be reached through ensurePage, which sets that number.
    QWidget *page = addPage();

    messageIconLabel = new QLabel(page);
    messageIconLabel->setObjectName(QStringLiteral("messageIconLabel"));
    messageIconLabel->setAlignment(Qt::AlignCenter);
    messageTitleLabel = new QLabel(page);
    messageTitleLabel->setObjectName(QStringLiteral("messageTitleLabel"));
    messageTitleLabel->setAlignment(Qt::AlignCenter);
    messageTitleLabel->setWordWrap(true);

    auto *scrollArea = new QScrollArea(page);
    scrollArea->setObjectName(QStringLiteral("messageScrollArea"));
    // The label follows the viewport's width, so its text wraps there, and grows in height when
    // the text needs more room.
    scrollArea->setWidgetResizable(true);
    // Made without a parent: setWidget below gives it to the scroll area, which then owns it.
    messageTextLabel = new QLabel;
    messageTextLabel->setObjectName(QStringLiteral("messageTextLabel"));
    messageTextLabel->setWordWrap(true);
    messageTextLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    messageTextLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Small: on a phone the widest word of the about text has only a few pixels to spare.
    messageTextLabel->setIndent(6);
    // Taken from the stack's font, not the label's: buildPages sets 22 points there, so this text
    // gets 21.
    messageTextLabel->setFont(PageKit::derivedFont(pageStack, -1));
    scrollArea->setWidget(messageTextLabel);
    // The area owns the bar; it is kept so that showMessage can go back to the top for each new
    // text.
    messageScrollBar = scrollArea->verticalScrollBar();
    auto *scroller = new QsKineticScroller(page);
    scroller->attach(scrollArea);

    auto *ok = PageKit::button(page, QStringLiteral("messageOkButton"), tr("OK"),
                               QStringLiteral(":/img/commit.png"));
    connect(ok, &QPushButton::clicked, this, &ShopWindow::messageBoxOkClicked);

    auto *header = new QHBoxLayout;
    header->addWidget(messageIconLabel);
    header->addWidget(messageTitleLabel, 1);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(header);
    layout->addWidget(PageKit::separator(page));
    // The stretch gives the spare height to the text, so a long message scrolls while the header
    // and OK stay in view.
    layout->addWidget(scrollArea, 1);
    layout->addWidget(PageKit::separator(page));
    layout->addWidget(ok);
}

void ShopWindow::buildWaitPage()
{
    QWidget *page = addPage();

    auto *title = new QLabel(tr("Update in Progress"), page);
    title->setObjectName(QStringLiteral("waitTitleLabel"));
    title->setAlignment(Qt::AlignCenter);
    QLabel *picture = PageKit::picture(page, QStringLiteral("waitPicture"),
                                       QStringLiteral(":/img/info.png"), promptPictureSize);
    auto *text = new QLabel(
        tr("Requesting GPS coordinates. Please wait. You can cancel GPS requesting."), page);
    text->setObjectName(QStringLiteral("waitTextLabel"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    text->setFont(PageKit::derivedFont(pageStack, 1));
    // Filled when positions stay away too long.
    waitNoticeLabel = new QLabel(page);
    waitNoticeLabel->setObjectName(QStringLiteral("waitNoticeLabel"));
    waitNoticeLabel->setAccessibleName(tr("Position status"));
    waitNoticeLabel->setWordWrap(true);
    waitNoticeLabel->setAlignment(Qt::AlignCenter);
    waitNoticeLabel->setTextFormat(Qt::PlainText);
    // textCancel is filled by makeSharedTexts, which buildPages calls before it builds the first
    // page.
    auto *cancel = PageKit::button(page, QStringLiteral("waitCancelButton"), textCancel,
                                   QStringLiteral(":/img/red_round_error.svg"));
    connect(cancel, &QPushButton::clicked, this, &ShopWindow::waitingCanceled);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(title);
    layout->addWidget(PageKit::separator(page));
    layout->addWidget(picture);
    layout->addWidget(text, 1);
    layout->addWidget(waitNoticeLabel);
    layout->addWidget(PageKit::separator(page));
    layout->addWidget(cancel);
}

void ShopWindow::buildConfirmPage()
{
    QWidget *page = addPage();

    confirmTitleLabel = new QLabel(page);
    confirmTitleLabel->setObjectName(QStringLiteral("confirmTitleLabel"));
    confirmTitleLabel->setAlignment(Qt::AlignCenter);
    confirmTitleLabel->setWordWrap(true);
    QLabel *picture = PageKit::picture(page, QStringLiteral("confirmPicture"),
                                       QStringLiteral(":/img/warning_r.svg"), promptPictureSize);
    confirmTextLabel = new QLabel(page);
    confirmTextLabel->setObjectName(QStringLiteral("confirmTextLabel"));
    confirmTextLabel->setWordWrap(true);
    confirmTextLabel->setAlignment(Qt::AlignCenter);
    confirmTextLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    confirmTextLabel->setFont(PageKit::derivedFont(pageStack, 1));
    // A name typed by the user is never taken for markup.
    confirmTextLabel->setTextFormat(Qt::PlainText);

    // Left unconnected here: askConfirmation ties it to the slot of the question being asked.
    confirmYesButton = PageKit::button(page, QStringLiteral("confirmYesButton"), tr("Yes"),
                                       QStringLiteral(":/img/commit.png"));
    auto *no = PageKit::button(page, QStringLiteral("confirmNoButton"), tr("No"),
                               QStringLiteral(":/img/red_round_error.svg"));
    connect(no, &QPushButton::clicked, this, &ShopWindow::messageBoxOkClicked);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(confirmYesButton);
    buttons->addWidget(no);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(confirmTitleLabel);
    layout->addWidget(PageKit::separator(page));
    layout->addWidget(picture);
    layout->addWidget(confirmTextLabel, 1);
    layout->addWidget(PageKit::separator(page));
    layout->addLayout(buttons);
}

void ShopWindow::showMessage(const QString &title, const QString &text, const QString &picture,
                             int returnPage)
{
    ensurePage(MessagePage);
    messageTitleLabel->setText(title);
    messageTextLabel->setText(text);
    // Sized to the new text before the bar is rewound, so a message that follows one scrolled far
    // down still starts at its first line.
    messageTextLabel->adjustSize();
    messageScrollBar->setValue(0);
    messageIconLabel->setPixmap(PageKit::scaledPicture(picture, promptPictureSize));
    messageReturnPage = returnPage;
    showPage(MessagePage);
}

// currentPage() is read before showMessage switches pages, so OK leads back to the page where the
// warning arose.
void ShopWindow::showNotSelectedWarning()
{
    showMessage(tr("Not selected"), tr("Please select one of the items in a list"),
                QStringLiteral(":/img/warning_r.svg"), currentPage());
}

void ShopWindow::showNameEmptyWarning()
{
    showMessage(tr("Name field is Empty"), tr("Please fill the Name field"),
                QStringLiteral(":/img/warning_r.svg"), currentPage());
}

// Yes runs confirmSlot and nothing else, so that slot has to leave the confirmation page itself;
// returnPage serves No. A null name leaves questionTemplate untouched, whereas an empty but
// non-null one still replaces its place marker with nothing.
void ShopWindow::askConfirmation(const QString &title, const QString &questionTemplate,
                                 const QString &name, void (ShopWindow::*confirmSlot)(),
                                 int returnPage)
{
    ensurePage(ConfirmPage);
    confirmTitleLabel->setText(title);
    // One arg() call, so a name holding "%1" or "%2" goes in unchanged; a question about no
    // name has no place for one.
    confirmTextLabel->setText(name.isNull() ? questionTemplate
                                            : questionTemplate.arg(name, 0, QLatin1Char(' ')));
    // Drops every earlier connection of the click. Without this, asking question A and then
    // question B would leave both connected, and one Yes would carry out A's action as well as
    // B's.
    disconnect(confirmYesButton, &QPushButton::clicked, nullptr, nullptr);
    connect(confirmYesButton, &QPushButton::clicked, this, confirmSlot);
    messageReturnPage = returnPage;
    showPage(ConfirmPage);
}

void ShopWindow::showWaitPage()
{
    // Must come before showPage, after which currentPage() would be the wait page itself.
    waitReturnPage = currentPage();
    showPage(WaitPage);
}

// The caller names the page to return to, unlike the two warnings above, which go back to the
// current one.
void ShopWindow::showSaveFailedMessage(int returnPage)
{
    showMessage(tr("Not Saved"),
                tr("The change could not be saved: the database refused it. Nothing was "
                   "changed; you can try again."),
                QStringLiteral(":/img/error.svg"), returnPage);
}

void ShopWindow::messageBoxOkClicked()
{
    // Also the confirmation's No, which may come before any message was shown.
    if (messageTextLabel)
        messageTextLabel->clear();
    // Relies on showMessage or askConfirmation having set the number; the latest of them decides
    // where this leads.
    showPage(messageReturnPage);
}
