#include "shopwindow.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

QBoxLayout *boxAt(QLayout *layout, int index)
{
    QLayoutItem *item = layout ? layout->itemAt(index) : nullptr;
    return item ? qobject_cast<QBoxLayout *>(item->layout()) : nullptr;
}

QWidget *widgetAt(QLayout *layout, int index)
{
    QLayoutItem *item = layout ? layout->itemAt(index) : nullptr;
    return item ? item->widget() : nullptr;
}

// A page's main box: header (item 0), separator line (item 1), content (item 2); the boxes
// named with it turn with it or against it.
struct Turn
{
    QBoxLayout *main = nullptr;
    bool separator = false;
    QList<QBoxLayout *> with;
    QList<QBoxLayout *> against;
};

void apply(const Turn &turn, bool portrait)
{
    if (!turn.main)
        return;
    const auto along = portrait ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    const auto across = portrait ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (turn.separator) {
        if (auto *line = qobject_cast<QFrame *>(widgetAt(turn.main, 1)))
            line->setFrameShape(portrait ? QFrame::HLine : QFrame::VLine);
    }
    turn.main->setDirection(along);
    for (QBoxLayout *box : turn.with) {
        if (box)
            box->setDirection(along);
    }
    for (QBoxLayout *box : turn.against) {
        if (box)
            box->setDirection(across);
    }
}

// The content box (item 2 of the main box), also where it sits in a scroll area.
QLayout *contentBox(QBoxLayout *main)
{
    if (QBoxLayout *box = boxAt(main, 2))
        return box;
    auto *area = qobject_cast<QScrollArea *>(widgetAt(main, 2));
    return area && area->widget() ? area->widget()->layout() : nullptr;
}

// Items of the content box.
QList<QBoxLayout *> contentItems(QBoxLayout *main, std::initializer_list<int> indices)
{
    QList<QBoxLayout *> boxes;
    QLayout *content = contentBox(main);
    for (int index : indices)
        boxes << boxAt(content, index);
    return boxes;
}

} // namespace

void ShopWindow::resizeEvent(QResizeEvent *event)
{
    if (pageStack)
        applyOrientation(event->size().height() >= event->size().width());
    QMainWindow::resizeEvent(event);
}

void ShopWindow::applyOrientation(bool portrait)
{
    pagesPortrait = portrait;
    turnPages(portrait);

    // Every page built so far lays itself out once in the new arrangement, then the user's
    // page returns; one built later is laid out as it first shows.
    const int current = pageStack->currentIndex();
    for (int page = 0; page < pageStack->count(); ++page) {
        if (isPageBuilt(page))
            pageStack->setCurrentIndex(page);
    }
    pageStack->setCurrentIndex(current);
}

void ShopWindow::turnPages(bool portrait)
{
    QList<QBoxLayout *> trackingRows;
    if (QWidget *criteria = widgetAt(boxAt(trackingPageBox, 2), 0)) {
        auto *rows = qobject_cast<QBoxLayout *>(criteria->layout());
        trackingRows << boxAt(rows, 2) << boxAt(rows, 4);
    }
    QList<QBoxLayout *> soundRow;
    // Found by name: the sections above it have grown since it was the ninth item.
    if (auto *area = qobject_cast<QScrollArea *>(widgetAt(optionsPageLayout, 2)))
        soundRow << (area->widget() ? area->widget()->findChild<QBoxLayout *>(
                         QStringLiteral("optionsSoundRow"))
                                    : nullptr);
    QList<QBoxLayout *> manualRows;
    if (auto *tabs
        = qobject_cast<QTabWidget *>(coordsTabStack ? coordsTabStack->widget(1) : nullptr)) {
        for (int tab = 0; tab < tabs->count(); ++tab) {
            QLayout *form = tabs->widget(tab)->layout();
            manualRows << boxAt(form, 0) << boxAt(form, 1);
        }
    }

    const QList<Turn> turns = {
        { shopsPageBox, true, contentItems(shopsPageBox, { 0, 2, 4 }), { boxAt(shopsPageBox, 0) } },
        { mainPageLayout, true, {}, { boxAt(mainPageLayout, 0) } },
        { shopEditBox, true, contentItems(shopEditBox, { 0, 2, 4 }), { boxAt(shopEditBox, 0) } },
        { shoppingInfoLayout,
          true,
          contentItems(shoppingInfoLayout, { 0, 2, 4 }),
          { boxAt(shoppingInfoLayout, 0) } },
        { listEditLayout,
          true,
          contentItems(listEditLayout, { 0, 2, 4 }),
          { boxAt(listEditLayout, 0) } },
        { itemEditLayout,
          true,
          contentItems(itemEditLayout, { 0, 2, 4 }),
          { boxAt(itemEditLayout, 0) } },
        { categoryEditBox,
          true,
          contentItems(categoryEditBox, { 0 }),
          { boxAt(categoryEditBox, 0) } },
        { trackingPageBox, true, trackingRows, { boxAt(trackingPageBox, 0) } },
        { optionsPageLayout, true, soundRow, { boxAt(optionsPageLayout, 0) } },
        { coordsPageBox, true, manualRows, { boxAt(coordsPageBox, 0) } },
        { itemsListLayout, false, {}, {} },
        { shopListsLayout, false, {}, {} },
        { shopListBox, false, {}, {} },
        { categoryListBox, false, {}, {} },
        { doShoppingLayout, false, {}, { boxAt(doShoppingLayout, 1) } },
    };
    for (const Turn &turn : turns)
        apply(turn, portrait);
    // The lists page's two commands stand one above the other in portrait: side by side,
    // neither has the room for its words.
    if (QBoxLayout *commands
        = boxAt(shopListsLayout ? qobject_cast<QLayout *>(shopListsLayout->parent()) : nullptr, 4))
        commands->setDirection(portrait ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);

    // Beside their selectors the tracking choices' texts share the widest one's width, so the
    // selectors line up; above them, on an upright phone, each wraps in the page's width.
    if (trackCriteriaBox) {
        const QList<QLabel *> choices = {
            trackCriteriaBox->findChild<QLabel *>(QStringLiteral("trackAllRadioText")),
            trackCriteriaBox->findChild<QLabel *>(QStringLiteral("trackByCategoryRadioText")),
            trackCriteriaBox->findChild<QLabel *>(QStringLiteral("trackByStoreRadioText")),
        };
        int widest = 0;
        for (const QLabel *label : choices) {
            if (label)
                widest = qMax(widest, label->fontMetrics().horizontalAdvance(label->text()));
        }
        for (QLabel *label : choices) {
            if (label)
                label->setMinimumWidth(portrait ? 0 : widest);
        }
    }
}
