#include "elidingbutton.h"

#include <QHelpEvent>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolTip>

namespace {

// The style puts this much space between a button's icon and its text.
constexpr int iconTextSpacing = 4;
// What a shrunk button still shows of its text: a few letters and the ellipsis.
const QString shortestText = QStringLiteral("MM…");
// An icon smaller than this says nothing; the text is better off with its room.
constexpr int smallestIcon = 20;

} // namespace

ElidingButton::ElidingButton(QWidget *parent)
    : QPushButton(parent)
{
}

ElidingButton::ElidingButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
}

QRect ElidingButton::contentsAt(QSize size) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = QRect(QPoint(0, 0), size);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
}

QSize ElidingButton::iconSizeAt(int contents) const
{
    if (icon().isNull())
        return QSize();
    const QSize full = iconSize();
    if (text().isEmpty() || full.width() <= 0)
        return full;
    const int need = fontMetrics().size(Qt::TextShowMnemonic, text()).width();
    const int spare = contents - need - iconTextSpacing;
    if (spare >= full.width())
        return full;
    // A narrow screen: the icon gives way before the words do.
    if (spare < smallestIcon)
        return QSize();
    return full.scaled(spare, spare, Qt::KeepAspectRatio);
}

int ElidingButton::textRoomAt(int contents) const
{
    const QSize iconShown = iconSizeAt(contents);
    if (iconShown.isValid() && !iconShown.isEmpty())
        contents -= iconShown.width() + iconTextSpacing;
    return qMax(0, contents);
}

int ElidingButton::wholeTextWidth() const
{
    const int hint = sizeHint().width();
    if (icon().isNull() || text().isEmpty())
        return hint;
    return hint - iconSize().width() - iconTextSpacing;
}

int ElidingButton::narrowestWholeWidth() const
{
    const int one = wholeTextWidth();
    if (!hasHeightForWidth())
        return one;
    const QString full = text();
    const int padding = one - fontMetrics().size(Qt::TextShowMnemonic, full).width();
    int narrowest = one;
    for (int at = full.indexOf(QLatin1Char(' ')); at > 0;
         at = full.indexOf(QLatin1Char(' '), at + 1)) {
        QString split = full;
        split[at] = QLatin1Char('\n');
        narrowest
            = qMin(narrowest, fontMetrics().size(Qt::TextShowMnemonic, split).width() + padding);
    }
    return narrowest;
}

QSize ElidingButton::shownIconSize() const
{
    return iconSizeAt(contentsAt(size()).width());
}

int ElidingButton::textRoom() const
{
    return textRoomAt(contentsAt(size()).width());
}

QString ElidingButton::twoLines(int room, int height) const
{
    const QString full = text();
    QString best;
    int bestWidth = room + 1;
    for (int at = full.indexOf(QLatin1Char(' ')); at > 0;
         at = full.indexOf(QLatin1Char(' '), at + 1)) {
        QString split = full;
        split[at] = QLatin1Char('\n');
        const QSize size = fontMetrics().size(Qt::TextShowMnemonic, split);
        if (size.width() < bestWidth && size.height() <= height) {
            best = split;
            bestWidth = size.width();
        }
    }
    return best;
}

bool ElidingButton::hasHeightForWidth() const
{
    // A button held to one row's height could not show the second line.
    return text().contains(QLatin1Char(' '))
        && (sizePolicy().verticalPolicy() & QSizePolicy::GrowFlag);
}

// One line more where the text does not fit one line at that width but fits two.
int ElidingButton::heightForWidth(int width) const
{
    const int height = sizeHint().height();
    const QRect contents = contentsAt(QSize(width, height));
    const int room = textRoomAt(contents.width());
    if (fontMetrics().size(Qt::TextShowMnemonic, text()).width() <= room)
        return height;
    const int taller = height + fontMetrics().lineSpacing();
    const QString split = twoLines(room, contents.height() + fontMetrics().lineSpacing());
    return split.isEmpty() ? height : taller;
}

QString ElidingButton::shownText() const
{
    const QString full = text();
    if (full.isEmpty())
        return full;
    const int room = textRoom();
    if (fontMetrics().size(Qt::TextShowMnemonic, full).width() <= room)
        return full;
    // A tall enough button says it in two lines rather than cut it.
    const QString split = twoLines(room, contentsAt(size()).height());
    if (!split.isEmpty())
        return split;
    return fontMetrics().elidedText(full, Qt::ElideRight, room, Qt::TextShowMnemonic);
}

bool ElidingButton::isElided() const
{
    const QString shown = shownText();
    return shown != text() && QString(shown).replace(QLatin1Char('\n'), QLatin1Char(' ')) != text();
}

QString ElidingButton::plainText() const
{
    QString plain;
    const QString full = text();
    for (int i = 0; i < full.size(); ++i) {
        if (full.at(i) == QLatin1Char('&') && i + 1 < full.size())
            ++i;
        plain += full.at(i);
    }
    return plain;
}

QSize ElidingButton::minimumSizeHint() const
{
    QSize hint = QPushButton::minimumSizeHint();
    if (text().isEmpty())
        return hint;
    const int full = fontMetrics().size(Qt::TextShowMnemonic, text()).width();
    const int shortest = qMin(full, fontMetrics().horizontalAdvance(shortestText));
    hint.setWidth(qMax(hint.height(), hint.width() - (full - shortest)));
    return hint;
}

void ElidingButton::updateMinimumWidth()
{
    // An explicit minimum lets a layout shrink the button whatever its size policy says. Set
    // once the button is polished: measuring earlier would polish it before its icon is set.
    setMinimumWidth(text().isEmpty() ? 0 : minimumSizeHint().width());
}

bool ElidingButton::event(QEvent *event)
{
    if (event->type() == QEvent::Polish)
        updateMinimumWidth();
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && isElided()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), plainText(), this);
        return true;
    }
    return QPushButton::event(event);
}

void ElidingButton::changeEvent(QEvent *event)
{
    if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        && testAttribute(Qt::WA_WState_Polished))
        updateMinimumWidth();
    QPushButton::changeEvent(event);
}

void ElidingButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shownText();
    option.iconSize = shownIconSize();
    if (!option.iconSize.isValid() || option.iconSize.isEmpty())
        option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);
}
