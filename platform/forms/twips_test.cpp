/*
 * Checks ToPixels on both sides of half a pixel, for positive and negative twips, and ToTwips on
 * one value.
 */
#include "platform/forms/twips.h"

#include <gtest/gtest.h>

namespace forms {
namespace {

TEST(Twips, FifteenTwipsMakeOnePixelRoundedToTheNearest)
{
    struct Case {
        int twips;
        int pixels;
    };
    for (const Case c : {Case{0, 0}, Case{15, 1}, Case{7, 0}, Case{8, 1}, Case{10980, 732}, Case{8346, 556},
                         Case{-8, -1}, Case{-7, 0}})
        EXPECT_EQ(ToPixels(c.twips), c.pixels) << c.twips;
    // 8346 twips became 556 pixels above, which read back as 8340.
    EXPECT_EQ(ToTwips(556), 8340);
}

} // namespace
} // namespace forms
