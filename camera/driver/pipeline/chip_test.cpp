/*
 * Checks the chip start-up, EEPROM and defect-correction code against a fake register bridge in
 * place of a camera. The fake logs register writes in order, so several tests compare whole write
 * sequences, and swapping two writes in the tested code fails them even when the values stay the
 * same. EEPROM images are built with a matching checksum, then either served word by word through
 * the fake's registers or handed over ready-made. The defect tests need no bridge: they correct
 * small synthetic pictures and compare the result with neighbour means worked out in the test.
 */
#include "camera/driver/pipeline/chip.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "camera/driver/pipeline/defects.h"
#include "camera/driver/pipeline/test_area.h"

namespace rvcam::pipeline {
namespace {

// The bridge as the chips answer it: an idle sensor bus, an EEPROM of 64
// words that is ready at once, and failures on request.
struct FakeBridge : BridgeRegisters {
    bool Write(uint16_t reg, uint16_t value) override
    {
        // Logged before the result is decided, so a write that is made to fail still appears in
        // the trace; the sensor test relies on this when it counts three entries.
        trace.push_back({reg, value});
        // The word address is kept for later reads of 0x8205 and 0x8206, so it has to be written
        // before them.
        if (reg == 0x8201)
            address = value;
        return reg != failWrite;
    }
    bool Read(uint16_t reg, uint8_t &value) override
    {
        if (reg == failRead)
            return false;
        switch (reg) {
        case 0x8101: value = 2; break;
        case 0x8207: value = eepromReady ? 2 : 1; break;
        // A 16-bit word comes back as two bytes, low from 0x8205 and high from 0x8206. The mask
        // keeps the index inside the 64 words: address 65 would read word 1.
        case 0x8205: value = eeprom[address & 63] & 0xFF; break;
        case 0x8206: value = eeprom[address & 63] >> 8; break;
        case 0x8803: value = 0; break;
        default: value = 0; break;
        }
        return true;
    }
    struct Entry {
        uint16_t reg, value;
        bool operator==(const Entry &) const = default;
    };
    std::vector<Entry> trace;
    std::array<uint16_t, 64> eeprom{};
    uint16_t address = 0;
    bool eepromReady = true;
    // An int rather than a uint16_t, so that -1 matches no register and stands for no failure.
    int failWrite = -1;
    int failRead = -1;
};

// A valid image: signature, the control word, offsets, the list, checksum.
std::array<uint16_t, 64> Eeprom(uint16_t control, uint16_t offsets, std::vector<std::pair<uint16_t, uint16_t>> list)
{
    std::array<uint16_t, 64> w{};
    w[17] = 0xAA55;
    w[18] = control;
    w[21] = offsets;
    // Pairs take words 22 and 23, then 24 and 25, and so on. Word 63 holds the checksum, so at
    // most 20 pairs fit, the last in words 60 and 61.
    for (size_t i = 0; i < list.size(); ++i) {
        w[22 + 2 * i] = list[i].first;
        w[23 + 2 * i] = list[i].second;
    }
    uint16_t sum = 0;
    // The signature in word 17 stays out of the sum. Storing the negated total makes words 18 to
    // 63 add up to 0 modulo 65536: a total of 0x8400 is stored as 0x7C00.
    for (int i = 18; i < 63; ++i)
        sum = static_cast<uint16_t>(sum + w[i]);
    w[63] = static_cast<uint16_t>(-sum);
    return w;
}

TEST(Eeprom, ChecksTheSignatureAndTheSum)
{
    struct Case {
        const char *name;
        int change; // word to spoil, or -1
        uint16_t value;
        bool ready;
        bool valid;
    };
    // Each bad case breaks one condition and keeps the others. The signature lies outside the sum,
    // and word 40 is past the two pairs in words 22 to 25, so raising it from 0 to 1 puts just the
    // total off by one.
    const Case cases[] = {
        {"good", -1, 0, true, true},
        {"signature 0x55AA", 17, 0x55AA, true, false},
        {"sum 1", 40, 1, true, false},
        {"never ready", -1, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeBridge bridge;
        bridge.eeprom = Eeprom(0x8002, 0x0301, {{10, 20}, {30, 40}});
        if (c.change >= 0)
            bridge.eeprom[c.change] = static_cast<uint16_t>(bridge.eeprom[c.change] + c.value);
        // Other words have the value added to them; the signature is replaced outright, so the
        // table can give the word as it will be read.
        if (c.change == 17)
            bridge.eeprom[17] = c.value;
        bridge.eepromReady = c.ready;
        ChipAccess chip(bridge);
        EepromImage image;
        EXPECT_EQ(CheckEeprom(chip, image), c.valid);
        EXPECT_EQ(image.valid, c.valid);
    }
}

TEST(Eeprom, WordsAreWrittenInTheCommandSequence)
{
    FakeBridge bridge;
    ChipAccess chip(bridge);
    // The value 0x1234 goes out as 0x34 and then 0x12, after the address and between two runs of
    // command codes.
    EXPECT_TRUE(chip.WriteEepromWord(30, 0x1234));
    using W = FakeBridge::Entry;
    EXPECT_EQ(bridge.trace, (std::vector<W>{{0x8200, 6},
                                            {0x8200, 7},
                                            {0x8201, 30},
                                            {0x8202, 0x34},
                                            {0x8203, 0x12},
                                            {0x8200, 2},
                                            {0x8200, 3},
                                            {0x8200, 4},
                                            {0x8200, 5}}));
    bridge.failRead = 0x8207;
    EXPECT_FALSE(chip.WriteEepromWord(30, 0x1234));
}

TEST(Sensor, WritesCarryOnAfterAFailureAndReportIt)
{
    FakeBridge bridge;
    ChipAccess chip(bridge);
    EXPECT_EQ(chip.WriteSensor(9, 0x1032), StatusSuccess);
    using W = FakeBridge::Entry;
    EXPECT_EQ(bridge.trace, (std::vector<W>{{0x8801, 9}, {0x8805, 0x32}, {0x8800, 0x10}}));
    // Emptied so that the count below covers the second call alone.
    bridge.trace.clear();
    bridge.failWrite = 0x8805;
    EXPECT_EQ(chip.WriteSensor(9, 0x1032), StatusUnsuccessful);
    EXPECT_EQ(bridge.trace.size(), 3u);
    uint8_t first = 0, second = 0;
    bridge.failRead = 0x8802;
    EXPECT_FALSE(chip.ReadSensor(9, first, second));
}

TEST(Chip, InitialisationWritesTheSequenceForTheMode)
{
    FakeBridge bridge;
    ChipAccess chip(bridge);
    EepromImage none;
    std::vector<int> waits;
    ChipMode mode; // 352 x 288, row 1 of the mode table
    // The wait is a callback, so the test records the 100 ms pause instead of sleeping through it.
    EXPECT_EQ(InitialiseChip(chip, mode, none, [&](int ms) { waits.push_back(ms); }), 2);
    EXPECT_EQ(waits, std::vector<int>{100});
    using W = FakeBridge::Entry;
    std::vector<W> expected = {{0x865C, 2},    {0x8601, 8}, {0x8500, 16},   {0x8114, 0},   {0x8114, 0},
                               {0x8114, 0},    {0x8114, 1}, {0x8116, 4},    {0x8700, 7},   {0x8701, 3},
                               {0x8702, 1},    {0x8703, 1}, {0x8406, 211},  {0x8505, 0},   {0x8502, 2},
                               {0x8118, 0x11}, {0x8118, 1}, {0x8804, 0x92}, {0x8802, 0x10}};
    // Each row is a sensor register, then the high and the low byte of its value. The row {9,
    // 0x10, 0x56} becomes 0x8805 = 0x56, 0x8801 = 9, 0x8800 = 0x10, whereas WriteSensor sends the
    // register number first.
    const uint16_t sensor[][3] = {
        {7, 0x40, 0xAA},    {1, 0, 0x0E},    {2, 0, 0x0C},    {3, 1, 0x20},    {4, 1, 0x71},    {5, 0, 0x18},
        {6, 0, 6},          {0x20, 0x35, 4}, {0x27, 0, 0x2C}, {0x28, 0, 0x0B}, {9, 0x10, 0x56}, {0x2F, 0x11, 0},
        {0x31, 0x28, 0x20}, {0x35, 0, 0x1E}, {0x39, 0, 2},    {0x40, 0, 0x3C}, {0x41, 0, 0x40}};
    for (const auto &s : sensor) {
        expected.push_back({0x8805, s[2]});
        expected.push_back({0x8801, s[0]});
        expected.push_back({0x8800, s[1]});
    }
    for (W w : std::initializer_list<W>{{0x8602, 0},
                                        {0x865B, 8},
                                        {0x865F, 0},
                                        {0x865D, 0xB0},
                                        {0x865E, 0x90},
                                        {0x8660, 6},
                                        {0x8651, 0x40},
                                        {0x8652, 0x40},
                                        {0x8653, 0x40},
                                        {0x8654, 0x40},
                                        {0x8611, 0},
                                        {0x8612, 0},
                                        {0x8613, 0},
                                        {0x8614, 0},
                                        {0x8603, 0x80},
                                        {0x8604, 0},
                                        {0x8605, 0}})
        expected.push_back(w);
    EXPECT_EQ(bridge.trace, expected);
}

TEST(Chip, TheDefectListGoesToTheBridgeWithItsOffsets)
{
    FakeBridge bridge;
    ChipAccess chip(bridge);
    EepromImage image;
    // Bit 15 of 0x8002 is set and its low bits give the number of pairs, 2. In 0x0301 the high
    // byte is the column offset and the low byte the row offset.
    image.words = Eeprom(0x8002, 0x0301, {{10, 20}, {300, 700}});
    // Set by hand, because CheckEeprom is not run here.
    image.valid = true;
    ChipMode small;
    small.width = 176;
    InitialiseChip(chip, small, image, [](int) {});
    using W = FakeBridge::Entry;
    // One opening write to 0x8660, five writes for each of the two defects and one closing write
    // make 12.
    const std::vector<W> tail(bridge.trace.end() - 12, bridge.trace.end());
    // Columns raised by 3, rows by 1 - 1 at the small sizes.
    EXPECT_EQ(tail, (std::vector<W>{{0x8660, 0x16},
                                    {0x86B0, 0},
                                    {0x86B1, 13},
                                    {0x86B2, 0},
                                    {0x86B3, 20},
                                    {0x86B4, 0},
                                    {0x86B0, 1},
                                    {0x86B1, 303 & 0xFF},
                                    {0x86B2, 1},
                                    {0x86B3, 700 & 0xFF},
                                    {0x86B4, 2},
                                    {0x8660, 0x1E}}));
    // Bit 15 clear: the driver corrects instead.
    FakeBridge other;
    ChipAccess chip2(other);
    // The image is still marked valid, so the control word alone has to keep the list from being
    // sent.
    image.words = Eeprom(0x0001, 0x0301, {{10, 20}});
    InitialiseChip(chip2, small, image, [](int) {});
    EXPECT_EQ(other.trace.back(), (W{0x8605, 0}));
}

TEST(Defects, RawPixelsTakeTheirSameColourNeighbours)
{
    testing::TestArea t(32, 8);
    // The value tells the position, and the largest, 10 * 7 + 31 = 101, fits a byte without
    // wrapping.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            t.area.MosaicRow(y)[x] = static_cast<uint8_t>(10 * y + x);
    EepromImage image;
    // Same-colour neighbours lie two pixels away in the mosaic. Column 40 is outside the 32
    // columns, so the third entry has no pixel to correct.
    image.words = Eeprom(0x0003, 0, {{5, 4}, {0, 0}, {40, 1}});
    CorrectDefectsRaw(t.area, image);
    // (5, 4): left 43, up 25, right 47, down 65.
    EXPECT_EQ(t.area.MosaicRow(4)[5], (43 + 25 + 47 + 65) / 4);
    // (0, 0): only right (2) and down (20).
    EXPECT_EQ(t.area.MosaicRow(0)[0], (2 + 20) / 2);
}

TEST(Defects, RgbCasesCorrectTheirColourInBufferRows)
{
    const int w = 176, h = 144;
    std::vector<uint8_t> rgb(w * h * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>(i * 7);
    const std::vector<uint8_t> before = rgb;
    auto at = [&](const std::vector<uint8_t> &b, int row, int column, int k) { return b[(row * w + column) * 3 + k]; };
    EepromImage image;
    image.words = Eeprom(0x0002, 0, {{4, 1}, {3, 0}});
    CorrectDefectsRgb(rgb, w, h, image);
    // (4, 1): case A, red of rows 143 and 142, columns 2 and 3, in that
    // order, each from the values as corrected so far.
    std::vector<uint8_t> expected = before;
    // The sums read the picture being corrected, so the loop order matters: the last pixel, row
    // 142 column 3, uses row 142 column 2 and row 143 column 3, both replaced just before. The
    // fourth neighbour falls on row 144 or 145, below the buffer, so three values are averaged;
    // the first pixel goes from 200 to (179 + 232 + 242) / 3 = 217.
    for (int a : {0, -1})
        for (int b : {0, 1}) {
            int sum = 0, count = 0;
            for (auto [r, c] : {std::pair{143, 2 - b - 1}, {143 - a - 2, 2}, {143, 2 - b + 2}, {143 - a + 1, 2}})
                if (r >= 0 && r < h && c >= 0 && c < w) {
                    sum += at(expected, r, c, 2);
                    ++count;
                }
            expected[((143 + a) * w + 2 + b) * 3 + 2] = static_cast<uint8_t>(sum / count);
        }
    EXPECT_EQ(rgb, expected);
    // (3, 0): y - 1 is negative, no case; the rest of the picture is as before.
    int changed = 0;
    // One red byte for each of the four pixels. The count shows that the correction really altered
    // them, which equality with the expected picture does not show by itself.
    for (size_t i = 0; i < rgb.size(); ++i)
        changed += rgb[i] != before[i];
    EXPECT_EQ(changed, 4);
}

}
}
