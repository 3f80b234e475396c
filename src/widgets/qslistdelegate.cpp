#include "qslistdelegate.h"

#include "picturecache.h"

#include <QPainter>
#include <QTextOption>

namespace {

// Extra height over one line of text, so a finger can hit a row.
constexpr int rowPadding = 9;
// Gap between the check picture and the text, and in front of the second text.
constexpr int textGap = 2;

constexpr int secondTextRole = Qt::UserRole + 1;
constexpr int checkFlagRole = Qt::UserRole + 2;

} // namespace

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
    const int w = rect.width();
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

    QFont font = option.font;
    int textOffset = 0;
    if (index.data(checkFlagRole).toBool()) {
        textOffset = h + textGap;
        const QRect square(rect.topLeft(), QSize(h, h));
        if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked) {
            font.setStrikeOut(true);
            painter->drawPixmap(square, checkedIcon.pixmap(h, h, QIcon::Normal, QIcon::Off));
        } else {
            painter->drawPixmap(square, uncheckedIcon.pixmap(h, h, QIcon::Normal, QIcon::Off));
        }
        painter->setFont(font);
    }

    const QString mainText = index.data(Qt::DisplayRole).toString();
    const QString secondText = index.data(secondTextRole).toString();
    QTextOption textOption(Qt::AlignLeft | Qt::AlignVCenter);
    textOption.setWrapMode(QTextOption::NoWrap);

    if (secondText.isEmpty()) {
        painter->drawText(QRectF(rect.adjusted(textOffset, 0, 0, 0)), mainText, textOption);
    } else {
        const int third = w / 3;
        const int twoThirds = 2 * w / 3;
        painter->drawText(QRectF(rect.adjusted(textOffset, 0, -(third + textGap), 0)), mainText,
                          textOption);

        // A short amount sits against the right edge; a long name starts at the column instead.
        if (option.fontMetrics.horizontalAdvance(secondText) < third)
            textOption.setAlignment(Qt::AlignRight | Qt::AlignVCenter);

        // Derived from the painter's font, so a struck-out row strikes this text too.
        QFont secondFont = painter->font();
        secondFont.setItalic(true);
        if (secondFont.pointSizeF() > 0)
            secondFont.setPointSizeF(secondFont.pointSizeF() - 1);
        else
            secondFont.setPixelSize(qMax(1, secondFont.pixelSize() - 1));
        painter->setFont(secondFont);
        painter->drawText(QRectF(rect.adjusted(twoThirds + textGap, 0, 0, 0)), secondText,
                          textOption);
    }

    painter->restore();
}

QSize QsListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(index)
    return QSize(option.rect.width(), option.fontMetrics.height() + rowPadding);
}

void QsListDelegate::closeAndCommitEditor()
{
    // Kept for the pages that connect to it; rows are never edited in place.
}
