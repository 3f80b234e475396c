#include "qslistdelegate.h"

#include "itemunits.h"
#include "picturecache.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QTextOption>
#include <QToolTip>

namespace {

// Extra height over one line of text, so a finger can hit a row.
constexpr int rowPadding = 9;
// Gap between the check picture and the text, and in front of the second text.
constexpr int textGap = 2;

constexpr int secondTextRole = QsListDelegate::secondTextRole;
constexpr int checkFlagRole = Qt::UserRole + 2;

QString rowSecondText(const QModelIndex &index)
{
    return QsListDelegate::secondText(index.data(secondTextRole),
                                      index.data(QsListDelegate::unitRole));
}

QFont mainFont(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    QFont font = option.font;
    if (index.data(checkFlagRole).toBool() && index.data(Qt::CheckStateRole).toInt() == Qt::Checked)
        font.setStrikeOut(true);
    return font;
}

// Derived from the main font, so a struck-out row strikes this text too.
QFont secondFont(const QFont &main)
{
    QFont font = main;
    font.setItalic(true);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() - 1);
    else
        font.setPixelSize(qMax(1, font.pixelSize() - 1));
    return font;
}

// The text itself when its advance fits: eliding at the exact width would cut a text whose
// fractional advance is a hair over its rounded one.
QString fitted(const QFontMetrics &metrics, const QString &text, int room)
{
    return metrics.horizontalAdvance(text) <= room ? text
                                                   : metrics.elidedText(text, Qt::ElideRight, room);
}

// Where the two texts go in a row. The name gets the room it needs; when both do not fit, the
// second text (an amount, a store, a distance) gives way first, down to a third of the row,
// and only then is the name cut as well.
struct RowLayout
{
    QRect mainRect;
    QRect secondRect;
    QString mainShown;
    QString secondShown;
    bool elided = false;
};

RowLayout layoutRow(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QRect rect = option.rect;
    const int textOffset = index.data(checkFlagRole).toBool() ? rect.height() + textGap : 0;
    const QString main = index.data(Qt::DisplayRole).toString();
    const QString second = rowSecondText(index);
    const QFontMetrics mainMetrics(mainFont(option, index));
    const QRect textRect = rect.adjusted(textOffset, 0, 0, 0);
    const int room = textRect.width();

    RowLayout layout;
    if (second.isEmpty()) {
        layout.mainRect = textRect;
        layout.mainShown = fitted(mainMetrics, main, room);
        layout.elided = layout.mainShown != main;
        return layout;
    }

    const QFontMetrics secondMetrics(secondFont(mainFont(option, index)));
    const int mainWidth = mainMetrics.horizontalAdvance(main);
    const int secondWidth = secondMetrics.horizontalAdvance(second);
    if (mainWidth + textGap + secondWidth <= room) {
        // Both whole; the second text stands right-aligned in what the name leaves.
        const int secondLeft = textRect.left() + mainWidth + textGap;
        layout.mainRect = QRect(textRect.left(), rect.top(), mainWidth + textGap, rect.height());
        layout.secondRect
            = QRect(secondLeft, rect.top(), rect.right() + 1 - secondLeft, rect.height());
        layout.mainShown = main;
        layout.secondShown = second;
        return layout;
    }
    const int secondRoom = qMin(secondWidth, qMax(room / 4, room - textGap - mainWidth));
    const int mainRoom = qMax(0, room - textGap - secondRoom);
    layout.mainRect = QRect(textRect.left(), rect.top(), mainRoom, rect.height());
    layout.secondRect = QRect(rect.right() + 1 - secondRoom, rect.top(), secondRoom, rect.height());
    layout.mainShown = fitted(mainMetrics, main, mainRoom);
    layout.secondShown = fitted(secondMetrics, second, secondRoom);
    layout.elided = layout.mainShown != main || layout.secondShown != second;
    return layout;
}

} // namespace

QString QsListDelegate::secondText(const QVariant &second, const QVariant &unit)
{
    const QString unitText = unit.toString();
    if (unitText.isEmpty())
        return second.toString();
    return ItemUnits::amountText(second.toInt(), unitText);
}

QsListDelegate::QsListDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    // Shared by every list's delegate: painting only asks for a pixmap at the row height.
    , checkedIcon(PictureCache::icon(QStringLiteral(":/img/check-aqua.svg")))
    , uncheckedIcon(PictureCache::icon(QStringLiteral(":/img/uncheck-aqua.svg")))
{
}

QsListDelegate::~QsListDelegate() = default;

void QsListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    const QRect rect = option.rect;
    const int h = rect.height();

    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing, true);

    // Width 0 keeps the separator one pixel thin whatever the painter's transform.
    QPen pen = painter->pen();
    pen.setColor(option.palette.color(QPalette::WindowText));
    pen.setWidth(0);
    painter->setPen(pen);

    if (index.row() > 0)
        painter->drawLine(rect.topLeft(), rect.topRight());

    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(rect, option.palette.highlight());

    painter->setPen(
        option.palette.color(selected ? QPalette::HighlightedText : QPalette::WindowText));

    if (index.data(checkFlagRole).toBool()) {
        const QRect square(rect.topLeft(), QSize(h, h));
        const QIcon &icon
            = index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? checkedIcon : uncheckedIcon;
        painter->drawPixmap(square, icon.pixmap(h, h, QIcon::Normal, QIcon::Off));
    }

    const RowLayout layout = layoutRow(option, index);
    QTextOption textOption(Qt::AlignLeft | Qt::AlignVCenter);
    textOption.setWrapMode(QTextOption::NoWrap);
    const QFont font = mainFont(option, index);
    painter->setFont(font);
    painter->drawText(QRectF(layout.mainRect), layout.mainShown, textOption);

    if (!layout.secondShown.isEmpty()) {
        textOption.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        painter->setFont(secondFont(font));
        painter->drawText(QRectF(layout.secondRect), layout.secondShown, textOption);
    }

    painter->restore();
}

QSize QsListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(index)
    return QSize(option.rect.width(), option.fontMetrics.height() + rowPadding);
}

QString QsListDelegate::fullTextIfElided(const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    if (!layoutRow(option, index).elided)
        return QString();
    const QString main = index.data(Qt::DisplayRole).toString();
    const QString second = rowSecondText(index);
    return second.isEmpty() ? main : main + QLatin1Char('\n') + second;
}

bool QsListDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                               const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        const QString text = fullTextIfElided(option, index);
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPos(), text, view, option.rect);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void QsListDelegate::closeAndCommitEditor()
{
    // Kept for the pages that connect to it; rows are never edited in place.
}
