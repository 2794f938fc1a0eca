/*
 * Searches a hardware-id list by cutting views out of the caller's bytes, without copying.
 * HardwareIdListHolds splits the list at zero bytes, EntryHolds splits an entry at commas, and
 * SameWithoutCase compares each part as a whole.
 */
#include "camera/common/hardware_id.h"

#include <algorithm>

namespace rvcam::common {

namespace {

// Independent of the locale: 'a' (97) becomes 'A' (65), and bytes outside a to z stay as they are.
char Folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool EntryHolds(std::string_view entry, std::string_view id)
{
    for (;;) {
        const size_t comma = entry.find(',');
        if (SameWithoutCase(entry.substr(0, comma), id))
            return true;
        if (comma == std::string_view::npos)
            return false;
        entry.remove_prefix(comma + 1);
    }
}

} // namespace

bool SameWithoutCase(std::string_view a, std::string_view b)
{
    // The sizes must be compared first, since std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Folded(x) == Folded(y); });
}

bool HardwareIdListHolds(std::span<const uint8_t> list, std::string_view id)
{
    std::string_view rest(reinterpret_cast<const char *>(list.data()), list.size());
    while (!rest.empty()) {
        const size_t end = rest.find('\0');
        const std::string_view entry = rest.substr(0, end);
        if (entry.empty())
            return false;
        if (EntryHolds(entry, id))
            return true;
        // The last entry had no zero byte after it, so there is nothing left to step over.
        if (end == std::string_view::npos)
            return false;
        rest.remove_prefix(end + 1);
    }
    return false;
}

} // namespace rvcam::common
