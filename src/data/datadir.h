#pragma once

#include <QString>

namespace KestrovaData {

// The folder of the translations and the default alarm sound, with a trailing slash: where they
// were installed, or, for a program or test run from its build tree, where the build staged
// them.
QString directory();

} // namespace KestrovaData
