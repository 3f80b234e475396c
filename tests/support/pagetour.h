#pragma once

#include <QString>

#include <functional>

class ShopWindow;

// Walks a shown window through every page and the states a user meets them in, with sample
// data whose names are as long and awkward as real ones get (a 59-character store, "&",
// an emoji, markup-like text). At every stop the visitor is called with a short name for it.
namespace PageTour {

// The sample rows; the window's database must be open and empty.
void seed();

using Visitor = std::function<void(const QString &stop)>;
void walk(ShopWindow &window, const Visitor &visit);

} // namespace PageTour
