/*
 * Lays out its items in a grid of equal cells whose column count follows from the width. columnsAt
 * picks the columns, cellWidth the cell and rowHeights the height of each row; heightForWidth adds
 * these up to say what a width needs, and setGeometry places the items by the same three, so the
 * two must stay in step. Measuring and placing work on shown(), while count, itemAt and takeAt
 * index the full list, hidden items included. The layout owns its items until takeAt hands one
 * out.
 */
#include "commandrow.h"

#include "elidingbutton.h"

#include <QWidget>

#include <algorithm>

CommandRow::CommandRow(QWidget *parent)
    : QLayout(parent)
{
}

CommandRow::~CommandRow()
{
    // QLayout leaves its items to the subclass to delete; takeAt returns null once the list is
    // empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void CommandRow::addItem(QLayoutItem *item)
{
    items << item;
    invalidate();
}

QLayoutItem *CommandRow::itemAt(int index) const
{
    return index >= 0 && index < items.size() ? items.at(index) : nullptr;
}

// The caller owns the item returned. An index out of range gives null, which Qt's own loops over a
// layout rely on to stop.
QLayoutItem *CommandRow::takeAt(int index)
{
    if (index < 0 || index >= items.size())
        return nullptr;
    QLayoutItem *item = items.takeAt(index);
    invalidate();
    return item;
}

int CommandRow::count() const
{
    return int(items.size());
}

// A hidden button takes no cell.
QList<QLayoutItem *> CommandRow::shown() const
{
    QList<QLayoutItem *> visible;
    for (QLayoutItem *item : items) {
        if (!item->isEmpty())
            visible << item;
    }
    return visible;
}

int CommandRow::gap() const
{
    // spacing() is negative when neither the layout nor the style sets one.
    const int own = spacing();
    return own >= 0 ? own : 6;
}

int CommandRow::columnsAt(int width) const
{
    const QList<QLayoutItem *> visible = shown();
    // Never zero, because cellWidth and rowHeights divide or step by the result.
    if (visible.isEmpty())
        return 1;
    const QMargins margins = contentsMargins();
    const int room = width - margins.left() - margins.right();
    int widest = 0;
    for (const QLayoutItem *item : visible) {
        // A command may give up its icon, or take two lines, to stand beside another; its
        // words it keeps.
        const auto *button = qobject_cast<const ElidingButton *>(item->widget());
        // Anything that is not an ElidingButton cannot shrink its text, so its full hint counts.
        widest = qMax(widest, button ? button->narrowestWholeWidth() : item->sizeHint().width());
    }
    const int count = int(visible.size());
    int columns = count;
    // Four buttons, the widest 100, in a room of 320 with gaps of 6: four columns leave 75 each,
    // three leave 102, so three fit. One column is taken even when it is too narrow.
    while (columns > 1 && (room - (columns - 1) * gap()) / columns < widest)
        --columns;
    // As many rows as that takes, with the buttons shared evenly among them.
    const int rows = (count + columns - 1) / columns;
    // Both divisions round up: four buttons at three columns need two rows, and two rows need only
    // two columns, so they stand two and two.
    return (count + rows - 1) / rows;
}

int CommandRow::cellWidth(int width, int columns) const
{
    const QMargins margins = contentsMargins();
    return (width - margins.left() - margins.right() - (columns - 1) * gap()) / columns;
}

QList<int> CommandRow::rowHeights(const QList<QLayoutItem *> &visible, int columns, int cell) const
{
    QList<int> heights;
    // Each step starts a row; the last may be short, as five items in three columns give rows of
    // three and two.
    for (int at = 0; at < visible.size(); at += columns) {
        int height = 0;
        for (int i = at; i < qMin(at + columns, int(visible.size())); ++i) {
            const QLayoutItem *item = visible.at(i);
            // Wrapping text needs the height of its lines at the cell's width.
            height = qMax(height,
                          item->hasHeightForWidth() ? item->heightForWidth(cell)
                                                    : item->sizeHint().height());
        }
        heights << height;
    }
    return heights;
}

QSize CommandRow::sizeHint() const
{
    const QList<QLayoutItem *> visible = shown();
    const QMargins margins = contentsMargins();
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : visible) {
        width = qMax(width, item->sizeHint().width());
        height = qMax(height, item->sizeHint().height());
    }
    const int count = int(visible.size());
    // Every cell is as wide as the widest button, all in one row: hints of 80, 100 and 90 with
    // gaps of 6 ask for 312.
    width = count * width + qMax(0, count - 1) * gap();
    return QSize(width + margins.left() + margins.right(),
                 height + margins.top() + margins.bottom());
}

// As narrow as one button, as low as one row: the height a width takes comes from
// heightForWidth, so a landscape page is not made taller by what an upright one needs.
QSize CommandRow::minimumSize() const
{
    const QMargins margins = contentsMargins();
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : shown()) {
        width = qMax(width, item->minimumSize().width());
        height = qMax(height, item->sizeHint().height());
    }
    return QSize(width + margins.left() + margins.right(),
                 height + margins.top() + margins.bottom());
}

Qt::Orientations CommandRow::expandingDirections() const
{
    Qt::Orientations directions = Qt::Horizontal;
    for (const QLayoutItem *item : items)
        directions |= item->expandingDirections() & Qt::Vertical;
    return directions;
}

bool CommandRow::hasHeightForWidth() const
{
    return true;
}

int CommandRow::heightForWidth(int width) const
{
    const QList<QLayoutItem *> visible = shown();
    const QMargins margins = contentsMargins();
    const int columns = columnsAt(width);
    // With nothing shown there are no rows, and the height comes down to the margins.
    const QList<int> heights = rowHeights(visible, columns, cellWidth(width, columns));
    int height = margins.top() + margins.bottom();
    for (int row : heights)
        height += row;
    return height + qMax(0, int(heights.size()) - 1) * gap();
}

void CommandRow::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QList<QLayoutItem *> visible = shown();
    if (visible.isEmpty())
        return;
    const QRect room = rect.marginsRemoved(contentsMargins());
    // The whole width goes in, since columnsAt and cellWidth take off the margins themselves.
    const int columns = columnsAt(rect.width());
    const int cell = cellWidth(rect.width(), columns);
    QList<int> heights = rowHeights(visible, columns, cell);
    // Height beyond what the rows need is shared among them; buttons that do not grow stand
    // in the middle of their cells.
    int spare = room.height() - (int(heights.size()) - 1) * gap();
    for (int row : heights)
        spare -= row;
    if (spare > 0) {
        // The first rows take the remainder a pixel each: 8 spare over three rows adds 3, 3 and 2.
        for (int row = 0; row < heights.size(); ++row)
            heights[row] += spare / int(heights.size()) + (row < spare % heights.size() ? 1 : 0);
    }
    int y = room.top();
    for (int at = 0; at < visible.size(); ++at) {
        const int row = at / columns;
        const int column = at % columns;
        // Moves down only at the first cell of a new row, by the height of the row above with its
        // share of the spare.
        if (column == 0 && row > 0)
            y += heights.at(row - 1) + gap();
        const QRect box(room.left() + column * (cell + gap()), y, cell, heights.at(row));
        QLayoutItem *item = visible.at(at);
        const QSize size = box.size().boundedTo(item->maximumSize());
        item->setGeometry(QRect(QPoint(box.left() + (box.width() - size.width()) / 2,
                                       box.top() + (box.height() - size.height()) / 2),
                                size));
    }
}
