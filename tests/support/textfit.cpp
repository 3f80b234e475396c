#include "textfit.h"

#include "elidingbutton.h"
#include "pagekit.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTextDocument>

namespace {

QString describe(const QWidget *widget)
{
    const QString name
        = widget->objectName().isEmpty() ? QStringLiteral("(unnamed)") : widget->objectName();
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(widget->metaObject()->className()),
                                       name);
}

// The room a label draws its text in, as QLabel itself works it out.
QRect labelRoom(const QLabel *label)
{
    QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                -label->margin());
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0)
        indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0) {
        const Qt::Alignment align
            = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
        if (align & Qt::AlignLeft)
            room.setLeft(room.left() + indent);
        if (align & Qt::AlignRight)
            room.setRight(room.right() - indent);
        if (align & Qt::AlignTop)
            room.setTop(room.top() + indent);
        if (align & Qt::AlignBottom)
            room.setBottom(room.bottom() - indent);
    }
    return room;
}

bool isRichText(const QLabel *label)
{
    return label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// Size the text needs in the label: wrapped to the label's width when it wraps.
QSize labelTextSize(const QLabel *label, const QRect &room)
{
    if (isRichText(label)) {
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setDefaultFont(label->font());
        document.setHtml(label->text());
        if (label->wordWrap())
            document.setTextWidth(room.width());
        // The widest line that could not be broken, and the height of all lines.
        return QSize(qCeil(document.idealWidth()), qCeil(document.size().height()));
    }
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    return label->fontMetrics().boundingRect(room, flags, label->text()).size();
}

QString labelFinding(const QLabel *label)
{
    if (label->text().isEmpty() || !label->pixmap().isNull())
        return QString();
    const QRect room = labelRoom(label);
    const QSize need = labelTextSize(label, room);
    // A pixel of rounding either way.
    if (need.width() <= room.width() + 1 && need.height() <= room.height() + 1)
        return QString();
    return QStringLiteral("%1 \"%2\" needs %3x%4, has %5x%6%7")
        .arg(describe(label), label->text().left(60))
        .arg(need.width())
        .arg(need.height())
        .arg(room.width())
        .arg(room.height())
        .arg(label->wordWrap() ? QStringLiteral(" (wraps)") : QString());
}

QString buttonFinding(const QAbstractButton *button)
{
    if (button->text().isEmpty())
        return QString();
    if (const auto *eliding = qobject_cast<const ElidingButton *>(button)) {
        // A user's name may be cut with an ellipsis, the whole of it one hover away; a command
        // (the program's own text) cut to a stump no longer says what it does.
        if (eliding->isElided()) {
            if (!eliding->shownText().endsWith(QChar(0x2026)))
                return QStringLiteral("%1 cut without an ellipsis").arg(describe(button));
            if (button->property(PageKit::nameProperty).toString() == button->text())
                return QString();
            return QStringLiteral("%1 command \"%2\" cut to \"%3\"")
                .arg(describe(button), eliding->plainText(), eliding->shownText());
        }
    }
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    // An eliding button may draw its icon smaller, or not at all, to keep its words whole.
    const auto *eliding = qobject_cast<const ElidingButton *>(button);
    if (eliding) {
        option.iconSize = eliding->shownIconSize();
        if (!option.iconSize.isValid() || option.iconSize.isEmpty())
            option.icon = QIcon();
    }
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    int iconRoom = option.icon.isNull() ? 0 : option.iconSize.width() + 4;
    if (qobject_cast<const QCheckBox *>(button)) {
        element = QStyle::SE_CheckBoxContents;
        iconRoom = 0;
    } else if (qobject_cast<const QRadioButton *>(button)) {
        element = QStyle::SE_RadioButtonContents;
        iconRoom = 0;
    }
    const QRect contents = button->style()->subElementRect(element, &option, button);
    // An eliding button may break its text in two lines; what it draws must fit.
    const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic,
                                                  eliding ? eliding->shownText() : button->text());
    const int room = contents.width() - iconRoom;
    if (text.width() <= room + 1 && text.height() <= contents.height() + 1)
        return QString();
    return QStringLiteral("%1 \"%2\" needs %3x%4, has %5x%6")
        .arg(describe(button), button->text().left(60))
        .arg(text.width())
        .arg(text.height())
        .arg(room)
        .arg(contents.height());
}

// A widget that its parents show only in part. Inside a scroll area only the width counts:
// a page that scrolls down is fine, one that must be pushed sideways to be read is not.
QString cutOffFinding(const QWidget *widget)
{
    const QWidget *window = widget->window();
    const QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    QRect visible = shown;
    bool vertical = true;
    for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        const auto *area = qobject_cast<const QAbstractScrollArea *>(w->parentWidget());
        if (area && area->viewport() == w)
            vertical = false;
        QRect room = w == window ? w->rect() : QRect(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!vertical) {
            room.setTop(visible.top());
            room.setBottom(visible.bottom());
        }
        visible &= room;
        if (w == window)
            break;
    }
    if (visible == shown)
        return QString();
    return QStringLiteral("%1 shown %2x%3 of %4x%5")
        .arg(describe(widget))
        .arg(visible.width())
        .arg(visible.height())
        .arg(shown.width())
        .arg(shown.height());
}

} // namespace

namespace TextFit {

QStringList clipped(QWidget *root)
{
    QStringList findings;
    const auto check = [&findings](const QString &finding) {
        if (!finding.isEmpty())
            findings << finding;
    };
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        check(labelFinding(label));
        check(cutOffFinding(label));
    }
    for (QTabBar *bar : root->findChildren<QTabBar *>()) {
        if (!bar->isVisible())
            continue;
        int width = 0;
        for (int tab = 0; tab < bar->count(); ++tab)
            width += bar->tabRect(tab).width();
        if (width > bar->width() + 1)
            findings << QStringLiteral("%1 tabs need %2, have %3")
                            .arg(describe(bar))
                            .arg(width)
                            .arg(bar->width());
        check(cutOffFinding(bar));
    }
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (!button->isVisible())
            continue;
        check(buttonFinding(button));
        check(cutOffFinding(button));
    }
    // A page pushed sideways: what is past the edge may be blank margin, so the bar itself
    // is the finding, not only the widgets it hides.
    QList<QAbstractScrollArea *> areas = root->findChildren<QAbstractScrollArea *>();
    if (auto *area = qobject_cast<QAbstractScrollArea *>(root))
        areas.prepend(area);
    for (QAbstractScrollArea *area : areas) {
        const QScrollBar *bar = area->horizontalScrollBar();
        if (area->isVisible() && bar->isVisible() && bar->maximum() > 0)
            findings << QStringLiteral("%1 scrolls sideways by %2 px")
                            .arg(describe(area))
                            .arg(bar->maximum());
    }
    return findings;
}

} // namespace TextFit
