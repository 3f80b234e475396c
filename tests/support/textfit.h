#pragma once

#include <QStringList>

class QWidget;

// Finds visible text that does not fit where it is drawn: a label or a button whose text is
// wider (or taller) than its room without being elided or wrapped, or a widget cut off by its
// parent. Each finding names the widget and the numbers.
namespace TextFit {

QStringList clipped(QWidget *root);

} // namespace TextFit
