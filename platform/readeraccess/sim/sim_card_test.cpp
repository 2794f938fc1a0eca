/*
 * Drives SimCard through raw command bytes and compares its answers, status word included. A table
 * covers single commands, each on a fresh card after the commands needed to reach the wanted
 * state. Two further tests cover a read in several pieces and the effect of Reset. The card is
 * built in memory, so no profile file is involved.
 */
#include "platform/readeraccess/sim/apdu.h"
#include "platform/readeraccess/sim/sim_card.h"

#include <gtest/gtest.h>

namespace qrt::sim {
namespace {

// These ten bytes appear again in SelectCommand, where 0A gives their number; the two must agree.
const Bytes Aid = *ParseHex("A0 00 00 00 74 4A 50 4E 00 10");

// A card with one application: file 1 holds 300 bytes 0, 1, 2, ...
CardContents SmallCard()
{
    CardContents c;
    c.atr = *ParseHex("3B 00");
    Application app;
    app.aid = Aid;
    // With 300 bytes the pattern starts again at 256, so offset 290 holds 290 - 256 = 34, or 0x22.
    // The size also exceeds what one status byte can announce, which the test of chained reading
    // needs.
    Bytes file(300);
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<uint8_t>(i);
    app.files[1] = file;
    c.applications.push_back(app);
    // Three different bytes, so that a wrong byte order would show in the purse answers.
    c.purseBalance = 0x012345;
    return c;
}

// The status word is the last two bytes, high byte first, so the answer must have at least two.
uint16_t SwOf(const Bytes &r) { return static_cast<uint16_t>(r[r.size() - 2] << 8 | r.back()); }
Bytes DataOf(const Bytes &r) { return Bytes(r.begin(), r.end() - 2); }

// The text must be valid hex, as the parsed result is used without a check.
Bytes Send(Chip &chip, const std::string &hex) { return chip.Transmit(*ParseHex(hex)); }

// file (LE), 01 00, offset (LE), length (LE)
std::string PresentParam(int file, int offset, int length)
{
    char text[64];
    // Numbers are split low byte first, as SimCard::PresentParam reads them: a length of 300
    // becomes 2C 01. The 13 bytes take 38 characters and a terminator, which fits the buffer.
    std::snprintf(text, sizeof text, "CC 00 00 00 08 %02X %02X 01 00 %02X %02X %02X %02X", file & 0xFF, file >> 8,
                  offset & 0xFF, offset >> 8, length & 0xFF, length >> 8);
    return text;
}

// A wrong answer to one of the commands in before goes unnoticed there; it shows in the answer to
// the last command.
struct Case {
    const char *name;
    std::vector<std::string> before; // commands sent first, answers ignored
    std::string command;
    std::string expected; // hex of the whole answer
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class SimCardCommands : public testing::TestWithParam<Case> {};

TEST_P(SimCardCommands, Answers)
{
    SimCard card(SmallCard());
    for (const auto &c : GetParam().before)
        Send(card, c);
    EXPECT_EQ(ToHex(Send(card, GetParam().command)), GetParam().expected);
}

const std::string SelectCommand = "00 A4 04 00 0A A0 00 00 00 74 4A 50 4E 00 10";

// Expected data follows from the pattern in SmallCard: offset 290 with length 4 gives 22 23 24 25,
// and offset 298 with length 9 gives 2A 2B, the two bytes left. An instruction byte not in the
// table gives 6D00, while a known one under another class gives 6E00. MalformedLength announces
// eight data bytes and sends one. Offsets 300 and 301 stand on either side of the limit: the first
// is an empty region, the second an error.
INSTANTIATE_TEST_SUITE_P(
    Table, SimCardCommands,
    testing::Values(
        Case{"SelectAnnouncesFci", {}, SelectCommand, "610E"},
        Case{"GetResponseGivesFciWithFillerData",
             {SelectCommand},
             "00 C0 00 00 05 00 00 00 00 00",
             "6F0C84"
             "0A"
             "A0000000744A504E0010"
             "9000"},
        Case{"GetResponseNothingWaiting", {}, "00 C0 00 00 08", "6985"},
        Case{"SelectUnknownAid", {}, "00 A4 04 00 03 A0 00 01", "6A82"},
        Case{"SelectWrongP1P2", {}, "00 A4 00 0C 0A A0 00 00 00 74 4A 50 4E 00 10", "6B00"},
        Case{"UnknownIns", {}, "00 12 00 00", "6D00"},
        Case{"KnownInsWrongCla", {}, "80 A4 04 00 0A A0 00 00 00 74 4A 50 4E 00 10", "6E00"},
        Case{"MalformedLength", {}, "CC 00 00 00 08 01", "6700"},
        Case{"ReadLengthNeedsApplication", {}, "C8 32 00 00 05 08 00 00 10 00", "6985"},
        Case{"ReadLengthAccepted", {SelectCommand}, "C8 32 00 00 05 08 00 00 10 00", "9000"},
        Case{"PresentAnnouncesFirstPiece", {SelectCommand}, PresentParam(1, 0, 300), "61FF"},
        Case{"PresentShortRegion", {SelectCommand}, PresentParam(1, 290, 4), "6104"},
        Case{"PresentLengthPastEndIsCut", {SelectCommand}, PresentParam(1, 290, 100), "610A"},
        Case{"PresentOffsetAtEndIsEmpty", {SelectCommand}, PresentParam(1, 300, 5), "9000"},
        Case{"PresentOffsetPastEnd", {SelectCommand}, PresentParam(1, 301, 5), "6B00"},
        Case{"PresentUnknownFile", {SelectCommand}, PresentParam(9, 0, 5), "6A82"},
        Case{"GetDataWithoutRegion", {SelectCommand}, "CC 06 00 00 04", "6985"},
        Case{"GetDataLastPiece",
             {SelectCommand, PresentParam(1, 290, 4)},
             "CC 06 00 00 04",
             "2223242590"
             "00"},
        Case{"GetDataAskingMoreGetsWhatIsLeft", {SelectCommand, PresentParam(1, 298, 9)}, "CC 06 00 00 09", "2A2B9000"},
        Case{"PurseReadNeedsSelect", {}, "BC B0 00 00 08", "6985"},
        Case{"PurseSelectUnknownFile", {}, "BC A4 00 00 02 29 02", "6A82"},
        Case{"PurseRead", {"BC A4 00 00 02 29 01"}, "BC B0 00 00 08", "01234500000000009000"},
        Case{"PurseReadPastEnd", {"BC A4 00 00 02 29 01"}, "BC B0 00 09 01", "6B00"},
        Case{"PurseSummary", {"BC A4 00 00 02 29 01"}, "E1 B4 00 01 05", "01234500009000"},
        Case{"PurseSummaryWrongP1P2", {"BC A4 00 00 02 29 01"}, "E1 B4 00 00 05", "6B00"}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(SimCard, ChainedReadReturnsWholeRegionInPieces)
{
    SimCard card(SmallCard());
    Send(card, SelectCommand);
    // Begins at offset 3, not 0, so that a card ignoring the offset would fail the checks on the
    // first byte and the last.
    Bytes answer = Send(card, PresentParam(1, 3, 297));
    Bytes read;
    int pieces = 0;
    // The low byte of a 61xx status serves as the Le of the next read. Of 297 bytes the first
    // status announces 255 (61FF); after that piece 42 are left (612A), and the second piece ends
    // with 9000.
    while ((SwOf(answer) >> 8) == 0x61) {
        char le[24];
        std::snprintf(le, sizeof le, "CC 06 00 00 %02X", SwOf(answer) & 0xFF);
        answer = Send(card, le);
        const Bytes piece = DataOf(answer);
        read.insert(read.end(), piece.begin(), piece.end());
        ++pieces;
    }
    EXPECT_EQ(SwOf(answer), sw::Ok);
    EXPECT_EQ(pieces, 2);
    ASSERT_EQ(read.size(), 297u);
    EXPECT_EQ(read.front(), 3);
    // Offset 299 holds 299 - 256 = 43, hence the cast to one byte.
    EXPECT_EQ(read.back(), static_cast<uint8_t>(299));
}

TEST(SimCard, ResetForgetsSelection)
{
    SimCard card(SmallCard());
    Send(card, SelectCommand);
    card.Reset();
    // Without the Reset this command would find file 1 and announce its four bytes with 6104.
    EXPECT_EQ(SwOf(Send(card, PresentParam(1, 0, 4))), sw::ConditionsNotSatisfied);
}

} // namespace
} // namespace qrt::sim
