#pragma once

// One hex digit's value, for the parsers of identifiers and byte texts;
// header-only so that libraries without the rest of core can use it.

namespace core {

// 0 to 15 for 0-9, a-f and A-F; -1 for anything else.
constexpr int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace core
