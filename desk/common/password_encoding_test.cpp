/*
 * Pins down the digit form with fixed strings, since values already stored depend on it character
 * for character, and checks how a typed password is matched against either stored form. Encoding
 * and matching run from case tables, where a new case is one more row. Decoding and the salted
 * hash have tests of their own, because a hash differs on each run and cannot be written down as
 * an expected string.
 */
#include "desk/common/password_encoding.h"

#include "platform/core/runtime_error.h"

#include <gtest/gtest.h>

namespace desk {
namespace {

struct EncodeCase {
    // Becomes the end of the test's name, so it must be unique in its table and hold only letters,
    // digits or underscores.
    const char *name;
    QString text;
    QString digits;
};

class EncodePasswordTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodePasswordTest, GivesTheDigitForm) { EXPECT_EQ(EncodePassword(GetParam().text), GetParam().digits); }

// In "abc" the third code is 99, stored as 297. The largest single-byte code, 255, gives 765, so a
// tripled code still fits in three digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodePasswordTest,
    ::testing::Values(EncodeCase{"ThirdCharacterTripled", QStringLiteral("abc"), QStringLiteral("097098297")},
                      EncodeCase{"NoThirdCharacter", QStringLiteral("ab"), QStringLiteral("097098")},
                      EncodeCase{"Empty", QString(), QString()},
                      EncodeCase{"EightCharacters", QStringLiteral("Secret12"),
                                 QStringLiteral("083101297114101116049050")},
                      EncodeCase{"LargestProduct", QStringLiteral("ab\u00ff"), QStringLiteral("097098765")},
                      EncodeCase{"CodeBelowTenGetsOneZeroOnly", QStringLiteral("\t"), QStringLiteral("09")},
                      EncodeCase{"ThirdBelowFour", QStringLiteral("ab\x01"), QStringLiteral("09709803")},
                      EncodeCase{"AnsiCodePage", QStringLiteral("\u20ac"), QStringLiteral("128")}),
    [](const auto &c) { return std::string(c.param.name); });

TEST(DecodePasswordTest, InvertsTheDigitForm)
{
    for (const QString &text :
         {QStringLiteral("abc"), QStringLiteral("ab"), QStringLiteral("Secret12"), QStringLiteral("\u20acuro")})
        EXPECT_EQ(DecodePassword(EncodePassword(text)), text);
}

TEST(DecodePasswordTest, ShortGroupsNoLongerDecodeToTheText)
{
    // The tab gives "09" and the "a" gives "097". Read in threes, "09097" splits into "090" and
    // "97", which are "Z" and "a".
    EXPECT_EQ(DecodePassword(EncodePassword(QStringLiteral("\ta"))), QStringLiteral("Za"));
}

TEST(DecodePasswordTest, AGroupThatIsNoNumberIsARunTimeError)
{
    try {
        DecodePassword(QStringLiteral("09x"));
        // Reached only when nothing was thrown; without it a silent success would pass the test.
        FAIL() << "no error";
    } catch (const core::RuntimeError &e) {
        EXPECT_EQ(e.Number(), core::errors::TypeMismatch);
    }
}

struct MatchCase {
    const char *name;
    QString typed;
    core::Value stored;
    bool matches;
};

class PasswordMatchesTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(PasswordMatchesTest, ComparesEitherForm)
{
    EXPECT_EQ(PasswordMatches(GetParam().typed, GetParam().stored), GetParam().matches);
}

// Both "$argon2id$broken" and a stored "abc" contain a character that is no digit, so they go to
// hash verification, which has to answer false and not throw.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordMatchesTest,
    ::testing::Values(MatchCase{"DigitFormExact", QStringLiteral("abc"), QStringLiteral("097098297"), true},
                      MatchCase{"DigitFormCaseMatters", QStringLiteral("aBc"), QStringLiteral("097098297"), false},
                      MatchCase{"DigitFormLengthMatters", QStringLiteral("ab"), QStringLiteral("097098297"), false},
                      MatchCase{"NullMatchesEmpty", QString(), core::Value(), true},
                      MatchCase{"NullMatchesNothingElse", QStringLiteral("x"), core::Value(), false},
                      MatchCase{"EmptyMatchesEmpty", QString(), QString(), true},
                      MatchCase{"MalformedHashNeverMatches", QStringLiteral("abc"), QStringLiteral("$argon2id$broken"),
                                false},
                      MatchCase{"PlainTextIsNoPassword", QStringLiteral("abc"), QStringLiteral("abc"), false}),
    [](const auto &c) { return std::string(c.param.name); });

TEST(PasswordMatchesTest, HashedFormMatchesOnlyItsPassword)
{
    const QString stored = HashPassword(QStringLiteral("Secret12"));
    EXPECT_TRUE(IsHashedForm(stored));
    EXPECT_FALSE(stored.at(0).isDigit());
    EXPECT_TRUE(PasswordMatches(QStringLiteral("Secret12"), stored));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("secret12"), stored));
    // The same password hashed again gives another string because the salt is new, so stored
    // hashes can be verified but not compared for equality.
    EXPECT_NE(HashPassword(QStringLiteral("Secret12")), stored);
}

} // namespace
} // namespace desk
