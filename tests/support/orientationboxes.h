#pragma once

#include "shopwindow.h"

#include <QBoxLayout>
#include <QFrame>
#include <QStringList>

// The main boxes the orientation layout turns: those with a header group, a separator and the
// content, and the list pages' boxes with a button beside or below the list.
namespace OrientationBoxes {

inline constexpr const char *withSeparator[]
    = { "shopsPageBox",      "mainPageLayout", "shopEditBox",     "shoppingInfoLayout",
        "listEditLayout",    "itemEditLayout", "categoryEditBox", "trackingPageBox",
        "optionsPageLayout", "coordsPageBox" };
inline constexpr const char *listBoxes[] = { "itemsListLayout", "shopListsLayout", "shopListBox",
                                             "categoryListBox", "doShoppingLayout" };

// What is wrong with the turned boxes for that shape; empty when all follow it.
inline QStringList misturned(ShopWindow &window, bool portrait)
{
    QStringList wrong;
    const auto along = portrait ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    const auto across = portrait ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    for (const char *name : withSeparator) {
        auto *main = window.findChild<QBoxLayout *>(QLatin1String(name));
        if (!main) {
            wrong << QStringLiteral("%1 is missing").arg(name);
            continue;
        }
        auto *line = qobject_cast<QFrame *>(main->itemAt(1)->widget());
        auto *header = qobject_cast<QBoxLayout *>(main->itemAt(0)->layout());
        if (main->direction() != along)
            wrong << QStringLiteral("%1 runs %2").arg(name).arg(main->direction());
        if (!line || line->frameShape() != (portrait ? QFrame::HLine : QFrame::VLine))
            wrong << QStringLiteral("%1's separator is not turned").arg(name);
        if (!header || header->direction() != across)
            wrong << QStringLiteral("%1's header is not turned").arg(name);
    }
    for (const char *name : listBoxes) {
        auto *box = window.findChild<QBoxLayout *>(QLatin1String(name));
        if (!box || box->direction() != along)
            wrong << QStringLiteral("%1 is not turned").arg(name);
    }
    return wrong;
}

} // namespace OrientationBoxes
