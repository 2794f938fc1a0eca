#pragma once

#include <QString>

namespace dialogs {

// A number from a profile file, read as the platform's integer read does:
// after leading blanks, an optional sign and the decimal digits that
// follow, up to the first other character; no digits read as 0. A missing
// file, section or key gives def. Values outside 32 bits stop at the
// nearest bound.
int ReadProfileNumber(const QString &path, const QString &section, const QString &key, int def);

// The same rule on a text.
int NumberByAtoiRule(const QString &text);

} // namespace dialogs
