#include "pagekit.h"

#include "picturecache.h"
#include "qskineticscroller.h"
#include "qslistdelegate.h"

#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

namespace PageKit {

QFrame *separator(QWidget *parent, QFrame::Shape shape)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QPushButton *button(QWidget *parent, const QString &objectName, const QString &text,
                    const QString &icon, QSize iconSize)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    if (!icon.isEmpty()) {
        b->setIcon(PictureCache::icon(icon));
        b->setIconSize(iconSize);
    }
    return b;
}

QPixmap scaledPicture(const QString &path, QSize size)
{
    return PictureCache::pixmap(path, size);
}

QLabel *picture(QWidget *parent, const QString &objectName, const QString &path, QSize size,
                Qt::Alignment alignment)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setAlignment(alignment);
    label->setPixmap(scaledPicture(path, size));
    return label;
}

QListWidget *listWidget(QWidget *page, const QString &objectName)
{
    auto *list = new QListWidget(page);
    list->setObjectName(objectName);
    list->setItemDelegate(new QsListDelegate(list));
    list->setMovement(QListView::Static);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setAutoScroll(false);
    list->setAlternatingRowColors(true);
    // Parented to the page, so a rebuild of the pages takes it along.
    auto *scroller = new QsKineticScroller(page);
    scroller->attach(list);
    return list;
}

void setSizePolicy(const QSizePolicy &policy, std::initializer_list<QWidget *> widgets)
{
    for (QWidget *widget : widgets)
        widget->setSizePolicy(policy);
}

void growVertically(std::initializer_list<QWidget *> widgets)
{
    for (QWidget *widget : widgets) {
        QSizePolicy policy = widget->sizePolicy();
        policy.setVerticalPolicy(QSizePolicy::Preferred);
        widget->setSizePolicy(policy);
    }
}

void alignCaptions(const QFont &font, std::initializer_list<QLabel *> captions)
{
    const QFontMetrics metrics(font);
    int width = 0;
    for (const QLabel *caption : captions)
        width = qMax(width, metrics.horizontalAdvance(caption->text()));
    for (QLabel *caption : captions) {
        caption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        caption->setMinimumWidth(width);
    }
}

QFont derivedFont(const QWidget *from, int delta)
{
    QFont font = from->font();
    font.setPointSize(font.pointSize() + delta);
    return font;
}

} // namespace PageKit
