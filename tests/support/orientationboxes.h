#pragma once

// The main boxes the orientation layout turns: those with a header group, a separator and the
// content, and the list pages' boxes with a button beside or below the list.
namespace OrientationBoxes {

inline constexpr const char *withSeparator[]
    = { "shopsPageBox",      "mainPageLayout", "shopEditBox",     "shoppingInfoLayout",
        "listEditLayout",    "itemEditLayout", "categoryEditBox", "trackingPageBox",
        "optionsPageLayout", "coordsPageBox" };
inline constexpr const char *listBoxes[] = { "itemsListLayout", "shopListsLayout", "shopListBox",
                                             "categoryListBox", "doShoppingLayout" };

} // namespace OrientationBoxes
