/*
 * Covers the key filter and the text search with tables of cases. Each key case runs as a test of
 * its own through the parameterised fixture, while the search cases share one loop.
 */
#include "desk/common/input_filters.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase {
    int mode;
    int key;
    bool passes;
};

class FilterKeyAsciiTest : public testing::TestWithParam<KeyCase> {};

TEST_P(FilterKeyAsciiTest, SwallowsWhatTheModeRefuses)
{
    const KeyCase c = GetParam();
    // The filter changes its argument in place, so it works on a copy and the case keeps the key
    // for comparison.
    int key = c.key;
    desk::FilterKeyAscii(c.mode, key);
    EXPECT_EQ(key, c.passes ? c.key : 0);
}

// The refused characters include the direct neighbours of the ranges: '/' and ':' enclose '0' to
// '9', '@' and '[' enclose 'A' to 'Z'. Mode 3 is no known mode, so it refuses a digit yet lets
// Backspace through.
INSTANTIATE_TEST_SUITE_P(Keys, FilterKeyAsciiTest,
                         testing::Values(KeyCase{desk::DigitsOnly, '7', true}, KeyCase{desk::DigitsOnly, '0', true},
                                         KeyCase{desk::DigitsOnly, '9', true}, KeyCase{desk::DigitsOnly, 8, true},
                                         KeyCase{desk::DigitsOnly, 'a', false}, KeyCase{desk::DigitsOnly, '.', false},
                                         KeyCase{desk::DigitsOnly, 13, false}, KeyCase{desk::DigitsOnly, '/', false},
                                         KeyCase{desk::DigitsOnly, ':', false}, KeyCase{desk::LettersOnly, 'q', true},
                                         KeyCase{desk::LettersOnly, 'Q', true}, KeyCase{desk::LettersOnly, 'z', true},
                                         KeyCase{desk::LettersOnly, 8, true}, KeyCase{desk::LettersOnly, '7', false},
                                         KeyCase{desk::LettersOnly, '@', false}, KeyCase{desk::LettersOnly, '[', false},
                                         KeyCase{desk::LettersOnly, 9, false}, KeyCase{desk::LettersOnly, 27, false},
                                         KeyCase{3, '7', false}, KeyCase{3, 8, true}));

struct ContainsCase {
    core::Value text;
    const char *search;
    bool expected;
};

TEST(ContainsText, TableOfCases)
{
    // An empty search tells the blank check apart: it matches "Tan" but not "".
    const ContainsCase cases[] = {
        {core::Value(), "'", false}, {"   ", "'", false}, {"", "", false},     {"O'Brien", "'", true},
        {"Tan Ah Kow", "'", false},  {"Tan", "", true},   {"abc", "B", false}, // exact case
        {" ' ", "'", true},                                                    // blanks around are searched too
    };
    for (const ContainsCase &c : cases)
        EXPECT_EQ(desk::ContainsText(c.text, c.search), c.expected)
            << c.text.ToString().toStdString() << "|" << c.search;
}

} // namespace
