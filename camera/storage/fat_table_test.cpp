/*
 * Checks the 32-byte entry rules, the name-to-type mapping and the table counts against hand-built
 * bytes. A small builder lays out one entry at a time. The parameterised cases put each entry
 * through the file check, the folder check and the name text together, so acceptance and text are
 * judged separately. The type cases need no entry, only a path and a name. The count test strings
 * entries into one table and checks the sums over it.
 */
#include "camera/storage/fat_table.h"

#include "camera/storage/download_progress.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace storage {
namespace {

// A 32-byte entry from 11 name bytes, an attribute and a size.
std::array<uint8_t, 32> Entry(const char (&name)[12], uint8_t attr, uint32_t size)
{
    // The braces zero the whole entry, so bytes 12 to 27 are zero in each case and only name,
    // attribute and size vary.
    std::array<uint8_t, 32> e{};
    // Copies 11 of the 12 characters: the array reference takes the literal with its closing NUL,
    // which must not land on the attribute byte at 11.
    std::memcpy(e.data(), name, 11);
    e[11] = attr;
    // The size goes in low byte first at bytes 28 to 31: 513 is 0x201 and becomes 01 02 00 00.
    for (int i = 0; i < 4; ++i)
        e[28 + i] = uint8_t(size >> (8 * i));
    return e;
}

struct EntryCase {
    const char *label;
    // An array and not a pointer, so that NUL bytes inside a name survive and the field binds to
    // Entry's array reference.
    char name[12];
    uint8_t attr;
    uint32_t size;
    bool file, folder;
    const char *text;
};

class EntryTest : public ::testing::TestWithParam<EntryCase> {};

// An entry can be refused and still have a text, so the three results are checked independently
// for each case.
TEST_P(EntryTest, AcceptsOnlyListedEntriesAndNamesThem)
{
    const EntryCase &c = GetParam();
    const auto e = Entry(c.name, c.attr, c.size);
    EXPECT_EQ(IsListedFile(e.data()), c.file);
    EXPECT_EQ(IsListedFolder(e.data()), c.folder);
    // The expected folder result is also the folder argument. A refused folder entry such as "."
    // is therefore named as a file and gets no closing backslash.
    EXPECT_EQ(FatNameText(e.data(), c.folder), c.text);
}

// Labels become part of the test names, so they must stay unique and use only letters and digits.
// In a name, the character after a hex escape must not be a hex digit, or it would join the
// escape. The innerBlank case shows why the text can't stand in for the check: "PIC 01" is
// refused, yet its text reads "PIC01.JPG".
INSTANTIATE_TEST_SUITE_P(
    Entries, EntryTest,
    ::testing::Values(EntryCase{"file", "PIC0001 JPG", 0x20, 10, true, false, "PIC0001.JPG"},
                      EntryCase{"noExtension", "README     ", 0x20, 10, true, false, "README"},
                      EntryCase{"nulPadding", "AB\0\0\0\0\0\0WAV", 0x20, 10, true, false, "AB.WAV"},
                      EntryCase{"marks", "A$%'-@_~   ", 0x21, 1, true, false, "A$%'-@_~"},
                      EntryCase{"noArchiveBit", "PIC0001 JPG", 0x00, 10, false, false, "PIC0001.JPG"},
                      EntryCase{"emptyFile", "PIC0001 JPG", 0x20, 0, false, false, "PIC0001.JPG"},
                      EntryCase{"deleted", "\xE5IC0001 JPG", 0x20, 10, false, false, ""},
                      EntryCase{"deletedFolder", "\xE5OLDER    ", 0x10, 0, false, false, ""},
                      EntryCase{"folder", "QD120      ", 0x10, 0, false, true, "QD120\\"},
                      EntryCase{"dot", ".          ", 0x10, 0, false, false, "."},
                      EntryCase{"dotDot", "..         ", 0x10, 0, false, false, ".."},
                      EntryCase{"lowerCase", "pic0001 JPG", 0x20, 10, false, false, "pic0001.JPG"},
                      EntryCase{"backslash", "A\\B     JPG", 0x20, 10, false, false, "A\\B.JPG"},
                      EntryCase{"slashFolder", "..\\..     ", 0x10, 0, false, false, "..\\.."},
                      EntryCase{"innerBlank", "PIC 01  JPG", 0x20, 10, false, false, "PIC01.JPG"},
                      EntryCase{"control", "PIC\x01    JPG", 0x20, 10, false, false, "PIC\x01.JPG"},
                      EntryCase{"highByte", "PIC\xC3    JPG", 0x20, 10, false, false, "PIC\xC3.JPG"},
                      EntryCase{"blankName", "        JPG", 0x20, 10, false, false, ".JPG"},
                      EntryCase{"kanjiMark", "\x05IC0001 JPG", 0x20, 10, false, false, "\x05IC0001.JPG"}),
    [](const auto &test) { return std::string(test.param.label); });

TEST(FatTableTest, TypesGoByExactExtensionInThePictureFolderOnly)
{
    struct Case {
        const char *path, *name;
        uint16_t type;
    };
    // "PQDVQDB.JPG" holds both marks and expects LORES, so QDV wins over QDB, and a mark counts
    // even when it does not start the name.
    const Case cases[] = {
        {"0:\\QD120\\", "MOV0001.AVI", DSC_IMGTYPE_VDO_CLIP},
        {"0:\\QD120\\", "QDV00001.JPG", DSC_IMGTYPE_LORES},
        {"0:\\QD120\\", "QDB00001.JPG", DSC_IMGTYPE_QDB},
        {"0:\\QD120\\", "PQDVQDB.JPG", DSC_IMGTYPE_LORES},
        {"0:\\QD120\\", "PIC0001.JPG", DSC_IMGTYPE_HIRES},
        {"0:\\QD120\\", "RAW0001.RAW", DSC_IMGTYPE_RAWDATA},
        {"0:\\QD120\\", "SND0001.WAV", DSC_IMGTYPE_AUDIO},
        {"0:\\QD120\\", "NOTE.TXT", DSC_IMGTYPE_OTHER},
        {"0:\\QD120\\", "AVI", DSC_IMGTYPE_OTHER},
        // Containment is not enough: the extension is the whole last part.
        {"0:\\QD120\\", "X.JPGX", DSC_IMGTYPE_OTHER},
        {"0:\\QD120\\", "X.AVI.TXT", DSC_IMGTYPE_OTHER},
        {"0:\\QD120\\", "X.JP", DSC_IMGTYPE_OTHER},
        {"1:\\QD120\\", "PIC0001.JPG", DSC_IMGTYPE_HIRES},
        {"0:\\", "PIC0001.JPG", DSC_IMGTYPE_OTHER},
        {"0:\\QD120\\SUB\\", "PIC0001.JPG", DSC_IMGTYPE_OTHER},
        {"0:\\DCIM\\QD120\\", "PIC0001.JPG", DSC_IMGTYPE_OTHER},
        {"", "PIC0001.JPG", DSC_IMGTYPE_OTHER},
        {"0:", "PIC0001.JPG", DSC_IMGTYPE_OTHER},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClassifyFile(c.path, c.name), c.type) << c.path << c.name;
}

TEST(FatTableTest, CountsByKindAndRoundsSizesToBlocks)
{
    std::vector<uint8_t> table;
    auto add = [&](const std::array<uint8_t, 32> &e) { table.insert(table.end(), e.begin(), e.end()); };
    add(Entry(".          ", 0x10, 0));
    add(Entry("MOV0001 AVI", 0x20, 1));
    add(Entry("QDV00001JPG", 0x20, 512));
    add(Entry("QDB00001JPG", 0x20, 513));
    add(Entry("PIC0001 JPG", 0x20, 1000));
    add(Entry("RAW0001 RAW", 0x20, 2));
    add(Entry("SND0001 WAV", 0x20, 3));
    add(Entry("NOTE    TXT", 0x20, 4));
    // The next three entries must not count: one deleted, one in lower case, one without the
    // archive bit. Each size of 5000 would add 5120 to the total if it slipped through.
    add(Entry("\xE5OLD    JPG", 0x20, 5000));
    add(Entry("pic0002 JPG", 0x20, 5000));
    add(Entry("SKIPPED JPG", 0x00, 5000));
    // Eleven entries fill 352 bytes and the tail makes 369, so the entry count has to round down.
    table.resize(table.size() + 17, 0); // an odd tail is no entry

    const TableCounts counts = CountTable(table.data(), table.size());
    // Seven is 1 clip, 3 JPEGs, 1 RAW, 1 sound and 1 other. The qdv, qdb and otherJpeg counts
    // split the 3 JPEGs and are not added again.
    EXPECT_EQ(counts.valid, 7);
    EXPECT_EQ(counts.avi, 1u);
    EXPECT_EQ(counts.jpeg, 3u);
    EXPECT_EQ(counts.qdv, 1u);
    EXPECT_EQ(counts.qdb, 1u);
    EXPECT_EQ(counts.otherJpeg, 1u);
    EXPECT_EQ(counts.raw, 1u);
    EXPECT_EQ(counts.wav, 1u);
    EXPECT_EQ(counts.other, 1u);
    // In table order, sizes 1, 512, 513, 1000, 2, 3 and 4 round up to these terms, 4608 in all. An
    // exact 512 stays 512, while 513 takes a second block.
    EXPECT_EQ(counts.totalSize, 512u + 512 + 1024 + 1024 + 512 + 512 + 512);
}

} // namespace
} // namespace storage
