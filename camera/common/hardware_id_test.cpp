/*
 * Builds hardware-id lists byte by byte and checks which of them hold the driver's id. The lists
 * that must not match are mostly near misses, so a search for a mere substring or prefix would
 * fail here.
 */
#include "camera/common/hardware_id.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace rvcam::common {
namespace {

// A hardware-id list: each entry with its terminator, then the empty entry.
std::vector<uint8_t> IdList(std::initializer_list<std::string_view> entries)
{
    std::vector<uint8_t> b;
    for (std::string_view e : entries) {
        b.insert(b.end(), e.begin(), e.end());
        b.push_back(0);
    }
    // This last zero byte forms the empty entry. With no entries at all, the list is that single
    // byte.
    b.push_back(0);
    return b;
}

TEST(HardwareIdList, MatchesEntriesAndCommaPartsWithoutCase)
{
    struct Case {
        std::vector<uint8_t> list;
        bool holds;
    };
    // Built from the string's own range below, so no zero byte follows the id and the match must
    // be found at the end of the bytes.
    const std::string unterminated = "ACPI\\X,USB\\VID_F1C7&PID_401A";
    // Among the near misses are an id with a letter too many, one lacking its first letter, one
    // lacking its last digit and one with a trailing blank: parts are compared whole and not
    // trimmed.
    const Case cases[] = {
        {IdList({"usb\\vid_f1c7&pid_401a"}), true},
        {IdList({"USB\\VID_F1C7&PID_401A&REV_0001", "USB\\Vid_F1C7&Pid_401A"}), true},
        {IdList({"USB\\COMPOSITE,usb\\VID_F1C7&PID_401A,X"}), true},
        {IdList({"USB\\VID_F1C7&PID_401AX", "SB\\VID_F1C7&PID_401A", "USB\\VID_F1C7&PID_401"}), false},
        {IdList({"USB\\VID_F1C7&PID_401A "}), false},
        // The empty entry ends the list: nothing after it counts.
        {{0, 'U', 0, 0}, false},
        {std::vector<uint8_t>(unterminated.begin(), unterminated.end()), true},
        {{}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.list.begin(), c.list.end()));
        EXPECT_EQ(HardwareIdListHolds(c.list, rvcamvd::HardwareId), c.holds);
    }
}

} // namespace
} // namespace rvcam::common
