#pragma once

#include <QString>

// Name limits count what a user sees as one character (a grapheme cluster: an emoji with its
// modifiers, a letter with its accents), never UTF-16 units, so a limit cannot split one and
// store half a surrogate pair.
namespace TextLimit {

qsizetype graphemeCount(const QString &text);

// The longest start of text with at most maxGraphemes characters, also no longer than
// maxUnits UTF-16 units (a single cluster can be made arbitrarily long); always ends on a
// character boundary.
QString leftGraphemes(const QString &text, int maxGraphemes, qsizetype maxUnits);

} // namespace TextLimit
