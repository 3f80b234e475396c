#pragma once

#include <QString>

// Limits on what a user types, counted as the user sees it: a character is what the eye takes
// for one (an emoji with its modifiers, a letter with its accent), not a UTF-16 unit.
namespace TextLimits {

int characterCount(const QString &text);

// Whether a name of this many characters may be stored under the given limit.
inline bool fits(const QString &text, int limit)
{
    return characterCount(text) <= limit;
}

} // namespace TextLimits
