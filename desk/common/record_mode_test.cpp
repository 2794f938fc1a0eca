/*
 * Checks the mode words in both directions, the entry classification, and the lookup in a mode
 * table. A mode added to the enumeration needs a row in the first test by hand, since nothing here
 * walks the enumeration itself.
 */
#include "desk/common/record_mode.h"

#include <gtest/gtest.h>

namespace desk {
namespace {

TEST(RecordMode, EveryModeHasItsWordAndBack)
{
    // Each row carries a mode, its word and whether IsEntry holds for it; only New, Edit, Del and
    // RegOut expect true.
    const struct {
        RecordMode mode;
        const char *word;
        bool entry;
    } cases[] = {
        {RecordMode::Normal, "NORMAL", false}, {RecordMode::New, "NEW", true},        {RecordMode::Edit, "EDIT", true},
        {RecordMode::Del, "DEL", true},        {RecordMode::RegOut, "REGOUT", true},  {RecordMode::Save, "SAVE", false},
        {RecordMode::Cancel, "CANCEL", false}, {RecordMode::Search, "SEARCH", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ModeWord(c.mode), QLatin1String(c.word));
        EXPECT_EQ(ModeFromWord(QLatin1String(c.word)), c.mode) << c.word;
        EXPECT_EQ(IsEntry(c.mode), c.entry) << c.word;
    }
    // The words are the windows' own: no other spelling is a mode.
    EXPECT_FALSE(ModeFromWord(QStringLiteral("new")));
    EXPECT_FALSE(ModeFromWord(QStringLiteral("DELETE")));
}

TEST(ModeTable, FindsEachModesRowAndNothingForUnlistedModes)
{
    struct States {
        bool fields;
    };
    const ModeTable<States> table{
        {{RecordMode::New, RecordMode::Edit}, {true}},
        {{RecordMode::Save, RecordMode::Normal}, {false}},
    };
    // The assertion ends the test on a null result, before the next line would dereference it.
    ASSERT_TRUE(table.Find(RecordMode::Edit));
    EXPECT_TRUE(table.Find(RecordMode::Edit)->fields);
    ASSERT_TRUE(table.Find(RecordMode::Normal));
    EXPECT_FALSE(table.Find(RecordMode::Normal)->fields);
    // Search is in neither row, so Find gives null, which callers read as "change nothing".
    EXPECT_EQ(table.Find(RecordMode::Search), nullptr);
}

} // namespace
} // namespace desk
