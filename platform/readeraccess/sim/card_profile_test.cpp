/*
 * Checks LoadProfile in two ways: against the demo profile, whose values must appear at given
 * offsets of the file images, and against a table of small broken profiles, whose error text must
 * contain a given part. The expected offsets are written out as numbers instead of being taken
 * from CardLayout, so an accidental shift in the layout tables shows up here. The broken profiles
 * are written to the temporary directory, loaded from there and removed.
 */
#include "platform/readeraccess/sim/card_profile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace qrt::sim {
namespace {

const std::string DemoProfile = QRTAPI_PROFILE_DIR "/demo-card.ini";

// Reads a text field back without its zero padding. A text that fills the whole width has no zero
// byte, and then the full width is returned.
std::string Text(const Bytes &file, size_t offset, size_t width)
{
    std::string out(file.begin() + static_cast<std::ptrdiff_t>(offset),
                    file.begin() + static_cast<std::ptrdiff_t>(offset + width));
    return out.substr(0, out.find('\0'));
}

TEST(CardProfile, DemoPlacesValuesInCardLayout)
{
    std::string error;
    const auto profile = LoadProfile(DemoProfile, error);
    ASSERT_TRUE(profile) << error;
    ASSERT_EQ(profile->card.applications.size(), 3u);
    // Applications come in the order of the layout table: identity, licence, immigration.
    const Application &identity = profile->card.applications[0];
    const Bytes &personal = identity.files.at(1);
    ASSERT_EQ(personal.size(), 424u);
    EXPECT_EQ(Text(personal, 153, 80), "NURUL DEMO BINTI CONTOH");
    EXPECT_EQ(Text(personal, 273, 13), "800513990001");
    // The date is packed decimal, two digits to a byte, so its hex form reads as year, month and
    // day.
    EXPECT_EQ(ToHex(ByteView(personal).subspan(295, 4)), "19800513");
    EXPECT_EQ(Text(personal, 404, 20), "CONTOHLAND");
    const Bytes &address = identity.files.at(4);
    ASSERT_EQ(address.size(), 151u);
    EXPECT_EQ(ToHex(ByteView(address).subspan(93, 3)), "040480");
    EXPECT_EQ(Text(address, 121, 30), "SELANGOR");
    const Bytes &photo = identity.files.at(2);
    ASSERT_GT(photo.size(), 5u);
    // The two bytes after the leading 01 hold the JPEG length, high byte first, and must match
    // what follows the 3-byte header.
    EXPECT_EQ(photo.size() - 3, static_cast<size_t>(photo[1] << 8 | photo[2]));
    EXPECT_EQ(photo[3], 0xFF);
    EXPECT_EQ(photo[4], 0xD8) << "a JPEG";
    EXPECT_EQ(Text(profile->card.applications[1].files.at(1), 4, 12), "PDLCDLXXXPSV");
    EXPECT_EQ(profile->card.applications[2].files.at(1).size(), 22u);
    EXPECT_EQ(profile->card.purseBalance, 12345u);
}

// The client derives its keys from the demo key source texts: each reversed,
// then MD5; bytes 0-7 the Kc half, 8-15 the Kt half.
TEST(CardProfile, DemoSamHoldsKeysOfDemoKeySources)
{
    std::string error;
    const auto profile = LoadProfile(DemoProfile, error);
    ASSERT_TRUE(profile) << error;
    // Takes the text by value because it is reversed in place.
    const auto derive = [](std::string source) {
        std::reverse(source.begin(), source.end());
        return Md5(ToBytes(source));
    };
    const auto one = derive("Demo key source one");
    const auto two = derive("Demo key source two");
    const SamContents &sam = profile->sam;
    EXPECT_TRUE(std::equal(sam.leftKc.begin(), sam.leftKc.end(), one.begin()));
    EXPECT_TRUE(std::equal(sam.leftKt.begin(), sam.leftKt.end(), one.begin() + 8));
    EXPECT_TRUE(std::equal(sam.rightKc.begin(), sam.rightKc.end(), two.begin()));
    EXPECT_TRUE(std::equal(sam.rightKt.begin(), sam.rightKt.end(), two.begin() + 8));
    EXPECT_EQ(sam.issuerCode, ToBytes("DEMOISSU"));
    ASSERT_GE(sam.atr.size(), 19u);
    EXPECT_EQ(ToHex(ByteView(sam.atr).subspan(5, 3)), "410138");
}

// The body is appended to a valid [card] and [sam] header, so that the one mistake in it is what
// the loader reports.
struct BadCase {
    const char *name;
    std::string body;
    std::string errorPart;
};

// Lets GoogleTest print the case name instead of the raw bytes of the struct.
void PrintTo(const BadCase &c, std::ostream *os) { *os << c.name; }

class CardProfileErrors : public testing::TestWithParam<BadCase> {};

TEST_P(CardProfileErrors, AreReported)
{
    // The case name is part of the file name, so cases running side by side do not overwrite one
    // another's profile.
    const auto path = std::filesystem::temp_directory_path() / ("qrt-profile-" + std::string(GetParam().name) + ".ini");
    {
        // The inner scope closes the stream, which writes out the text before LoadProfile opens
        // the file.
        std::ofstream out(path);
        out << "[card]\natr = 3B 00\n[sam]\natr = 3B 00\n" << GetParam().body;
    }
    std::string error;
    EXPECT_FALSE(LoadProfile(path.string(), error));
    EXPECT_NE(error.find(GetParam().errorPart), std::string::npos) << error;
    std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CardProfileErrors,
    testing::Values(BadCase{"UnknownKey", "[identity]\naid = A0\nnmae = X\n", "unknown key identity.nmae"},
                    BadCase{"TextTooLong", "[immigration]\naid = A0\ntype = ABCD\n", "immigration.type"},
                    BadCase{"DateNotFourBytes", "[identity]\naid = A0\nbirth_date = 198005\n", "birth_date"},
                    BadCase{"BadHex", "[licence]\naid = A0Z0\n", "licence.aid"},
                    BadCase{"KeyTooShort", "left_kc = 0102\n", "sam.left_kc"},
                    BadCase{"MissingPhoto", "[identity]\naid = A0\nphoto = nowhere.jpg\n", "nowhere.jpg"},
                    BadCase{"EmptyPhoto", "[identity]\naid = A0\nphoto =\n", "identity.photo"},
                    BadCase{"FolderPhoto", "[identity]\naid = A0\nphoto = .\n", "identity.photo"},
                    // A photo is read from the profile's folder only.
                    BadCase{"PhotoAboveTheFolder", "[identity]\naid = A0\nphoto = ../etc/hostname\n",
                            "is not a file in the profile's folder"},
                    BadCase{"PhotoElsewhere", "[identity]\naid = A0\nphoto = /etc/hostname\n",
                            "is not a file in the profile's folder"},
                    BadCase{"BalanceTooLarge", "[purse]\nbalance = 16777216\n", "purse.balance"},
                    BadCase{"NotAKey", "just text\n", "line 5"}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace qrt::sim
