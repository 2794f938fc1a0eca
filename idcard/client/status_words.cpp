/*
 * Judges the two status bytes a card returns, giving a result code and a log line. A table lookup
 * comes first, trying an exact match and then a row for the whole SW1 class. Words without a row
 * fall back on a test of SW1 alone, which decides between a generic error and no error. The table
 * is constant and nothing is remembered, so each verdict depends only on the two bytes.
 */
#include "idcard/client/status_words.h"

#include <cstdio>
#include <optional>

namespace krd45 {
namespace {

// Lies outside 0 to 255, so no real SW2 can equal it and an exact search never hits a pattern row.
constexpr int AnySw2 = -1;

// The field sw2 is an int, not a byte, so that it can hold AnySw2 beside the real values.
struct StatusRow {
    uint8_t sw1;
    int sw2; // AnySw2 matches every SW2
    int result;
    const char *message; // nullptr: no log line
};

// Exact rows win over the any-SW2 pattern of the same SW1 (6C40 before 6Cxx).
constexpr StatusRow StatusTable[] = {
    {0x62, 0x81, 1, "Invalid IADF"},
    {0x62, 0x83, 1, "Invalid DF"},
    {0x62, 0x84, 1, "File Descriptor Error"},
    {0x62, 0xA5, 2, "Damaged or Invalid Card a5"},
    {0x62, 0xA7, 1, "Damaged or Invalid Card a7"},
    {0x63, 0x00, 1, "Authentication Failed"},
    {0x63, 0xC0, 1, "Incorrect Secret Code"},
    {0x63, 0xC1, 1, "Incorrect Secret Code"},
    {0x63, 0xC2, 1, "Incorrect Secret Code"},
    {0x63, 0xC3, 1, "Incorrect Secret Code"},
    {0x63, 0xC4, 1, "Incorrect Secret Code"},
    {0x63, 0xC5, 1, "Incorrect Secret Code"},
    {0x63, 0xC6, 1, "Incorrect Secret Code"},
    {0x64, 0xA1, 2, "Card Not Inserted"},
    {0x64, 0xA2, 1, "Reset Error"},
    {0x64, 0xA8, 1, "CheckSum Error"},
    {0x65, 0x81, 1, "Write Problem"},
    {0x69, 0x00, 1, "No Successful Transaction"},
    {0x69, 0x81, 1, "Cannot select File"},
    {0x69, 0x82, 1, "Access Condition not Fullfilled"},
    {0x69, 0x83, 1, "Secret code locked"},
    {0x69, 0x85, 1, "No currently selected EF"},
    {0x6A, 0x80, 1, "Incorrect Parameter"},
    {0x6A, 0x82, 1, "File Not Found"},
    {0x6A, 0x83, 1, "Record Not Found"},
    {0x6A, 0x84, 1, "Not enough memory"},
    {0x6A, 0x88, 1, "Key selection Error"},
    {0x6C, 0x40, 1, "Wrong Length"},
    {0x91, 0x00, 1, "Purse Balance Error Insuf / Exceeded"},
    {0x91, 0x02, 1, "Replace Purse Balance Error"},
    {0x92, 0x02, 1, "Write/Memory failure"},
    {0x96, 0x00, 1, "No Parameter Expected"},
    {0x96, 0x01, 1, "Parameters Expected"},
    {0x96, 0x02, 1, "No Challenge Expected"},
    {0x96, 0x03, 1, "Challenge Waiting"},
    {0x96, 0x04, 1, "Not Expecting a Response"},
    {0x96, 0x05, 1, "Expecting a Response"},
    {0x96, 0x06, 1, "Failed / Bad Response"},
    {0x96, 0x07, 1, "No Data Waiting"},
    {0x96, 0x08, 1, "Data Waiting"},
    {0x96, 0x09, 1, "Not Expecting Data"},
    {0x96, 0x0A, 1, "Expecting Data"},
    {0x96, 0x0B, 1, "Bad Xlp"},
    {0x96, 0x0C, 1, "Bad Xlc"},
    {0x96, 0x0D, 1, "Bad Xle"},
    {0x96, 0x14, 1, "Challenge Failed"},
    {0x96, 0x15, 1, "Card Blocked"},
    {0x98, 0x04, 1, "Access Authorisation Not Fullfilled"},
    {0x98, 0x06, 1, "Access Authorisation in Debit Not Fullfilled"},
    {0x98, 0x14, 1, "No Temporary transaction Key"},
    {0x98, AnySw2, 1, nullptr},
    {0x60, AnySw2, 1, "Null, Reset Time Work Waiting Time"},
    {0x61, AnySw2, 0, nullptr}, // more data waiting
    {0x67, AnySw2, 1, "Bad Lc"},
    {0x6B, AnySw2, 1, "Bad P1/P2"},
    {0x6C, AnySw2, 1, "Buffer Exceeded"},
    {0x6D, AnySw2, 1, "Bad Ins"},
    {0x6E, AnySw2, 1, "Bad Cls"},
    {0x6F, AnySw2, 1, "General Error"},
    {0x90, AnySw2, 0, nullptr},
};

// Two passes make the result independent of where pattern rows stand in the table: 6C40 finds
// Wrong Length, while 6C10 fails the first pass and finds Buffer Exceeded in the second. Among
// equal rows the first wins.
std::optional<StatusRow> FindRow(uint8_t sw1, uint8_t sw2)
{
    for (const StatusRow &row : StatusTable)
        if (row.sw1 == sw1 && row.sw2 == sw2)
            return row;
    for (const StatusRow &row : StatusTable)
        if (row.sw1 == sw1 && row.sw2 == AnySw2)
            return row;
    return std::nullopt;
}

// Error classes: the 6x range (61xx is "more data") and the purse and
// security-module classes whose every listed code is an error.
bool IsErrorClass(uint8_t sw1)
{
    // Only words without a row get this far. Class 98 needs no mention because its pattern row
    // already catches every SW2; removing that row would turn unlisted 98xx words into successes.
    return (sw1 >= 0x60 && sw1 <= 0x6F && sw1 != 0x61) || sw1 == 0x91 || sw1 == 0x92 || sw1 == 0x96;
}

} // namespace

StatusVerdict JudgeStatusWord(uint8_t sw1, uint8_t sw2)
{
    // The null check is needed because a std::string must not be built from a null pointer. A row
    // without a message can still be an error, as 9801 is.
    if (const auto row = FindRow(sw1, sw2))
        return {row->result, row->message ? row->message : ""};
    // For example, 9F10 has no row and lies outside the error classes, so it gives 0 and no line.
    if (!IsErrorClass(sw1))
        return {0, ""};
    char text[48];
    // The text takes 31 characters and a terminator, for example Unlisted error status word 6A85.
    std::snprintf(text, sizeof text, "Unlisted error status word %02X%02X", sw1, sw2);
    return {1, text};
}

} // namespace krd45
