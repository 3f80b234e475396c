#pragma once

class QLineEdit;

namespace NameLimit {

// Limits a name field to maxCharacters whole characters: typing past the limit is refused, and
// a longer text put in by the program is cut after the last whole character that fits.
void apply(QLineEdit *edit, int maxCharacters);

} // namespace NameLimit
