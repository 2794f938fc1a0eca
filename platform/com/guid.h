#pragma once

// Class and interface identifiers as text ("{XXXXXXXX-XXXX-XXXX-XXXX-
// XXXXXXXXXXXX}") and in order, for tables keyed by them. The record itself
// is the one the driver model uses, so that a property set named in user
// mode reaches a driver unchanged.

#include <optional>
#include <string>
#include <string_view>

#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

namespace com {

// Upper-case hex digits in braces.
std::string FormatGuid(const GUID &guid);
// The braced form, hex digits in either case; nothing for any other text.
std::optional<GUID> ParseGuid(std::string_view text);

struct GuidLess {
    bool operator()(const GUID &a, const GUID &b) const;
};

} // namespace com

#pragma GCC visibility pop
