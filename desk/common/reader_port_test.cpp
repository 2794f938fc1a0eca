/*
 * Checks the name lookup, with its fallback, and the names and order of the port list.
 */
#include "desk/common/reader_port.h"

#include <gtest/gtest.h>

namespace {

TEST(GetReaderPortNumber, MapsNamesTrimmedAndInAnyCase)
{
    // Both "USB" and "USB1" expect 15. The unknown names, the empty text and the Null value expect
    // 0, the number COM1 has as well.
    const std::pair<core::Value, int> cases[] = {
        {" com3 ", 2}, {"COM1", 0},  {"COM8", 7},  {"USB", 15},        {"usb1", 15},
        {"USB2", 30},  {"USB3", 31}, {"USB4", 32}, {"KEYB", 16},       {"PCSC", 20},
        {"pcsc", 20},  {"COM9", 0},  {"", 0},      {core::Value(), 0}, {"USB 1", 0},
    };
    for (const auto &[name, number] : cases)
        EXPECT_EQ(desk::GetReaderPortNumber(name), number) << name.ToString().toStdString();
}

TEST(ReaderPorts, ListsTheFifteenPortsInSetupOrder)
{
    QStringList names;
    for (const desk::ReaderPort &p : desk::ReaderPorts())
        names << p.name;
    // One joined text checks names, count and order together.
    EXPECT_EQ(names.join(','), "COM1,COM2,COM3,COM4,COM5,COM6,COM7,COM8,USB,USB1,USB2,USB3,USB4,KEYB,PCSC");
}

} // namespace
