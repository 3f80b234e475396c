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

} // namespace

ElidingButton::ElidingButton(QWidget *parent)
    : QPushButton(parent)
{
}

ElidingButton::ElidingButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
}

int ElidingButton::textRoom() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    int room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
    if (!icon().isNull())
        room -= iconSize().width() + iconTextSpacing;
    return qMax(0, room);
}

QString ElidingButton::shownText() const
{
    const QString full = text();
    if (full.isEmpty())
        return full;
    const int room = textRoom();
    if (fontMetrics().size(Qt::TextShowMnemonic, full).width() <= room)
        return full;
    return fontMetrics().elidedText(full, Qt::ElideRight, room, Qt::TextShowMnemonic);
}

bool ElidingButton::isElided() const
{
    return shownText() != text();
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
    painter.drawControl(QStyle::CE_PushButton, option);
}
