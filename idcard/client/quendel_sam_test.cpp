/*
 * Drives the authentication against a simulated reader and module, covering its result codes, the
 * handles left open and the terminal random sent. The fixture gives the module the same key texts
 * as the demo provisioning file, so authentication succeeds unless a test changes one side. Seeds
 * are injected, which makes the random blocks repeatable where a test needs it.
 */
#include "idcard/client/quendel_sam.h"

#include "idcard/client/testing/fake_reader.h"

#include <gtest/gtest.h>

namespace krd45 {
namespace {

using test::FakeReader;
using test::FakeSam;

// A reader with a security module personalised from the demo provisioning.
class SamFixture : public testing::Test {
protected:
    std::optional<Provisioning> StoredProvisioning() const { return ReadProvisioning(provisioningPath); }
    CQuendelSam MakeSam(CQuendelSam::SeedSource seed = [] { return 4357u; })
    {
        // The lambda holds the fixture's address and reads the file again at each Open, so the
        // object must not outlive the fixture.
        return CQuendelSam(reader, std::move(seed), [this] { return StoredProvisioning(); });
    }

    // Declaration order matters below: the path needs the folder, and the reader needs the module.
    test::TempFolder dir;
    std::string provisioningPath = dir.DemoProvisioning();
    FakeSam sam{"Demo key source one", "Demo key source two"};
    FakeReader reader{&sam};
};

TEST_F(SamFixture, AuthenticatesAndReturnsTheCardHandle)
{
    CQuendelSam q = MakeSam();
    // The 0 here is the card's handle, the first one opened, not a general success code.
    EXPECT_EQ(q.MutualAuthenticate(2), 0);
    EXPECT_EQ(reader.openHandles, (std::vector<int32_t>{0, 1}));
}

struct AuthCase {
    const char *name;
    // Runs before the reader is built on the module, so the change is in place for the whole
    // authentication.
    std::function<void(FakeSam &)> arrange;
    int32_t expected;
};

TEST_F(SamFixture, AuthenticationOutcomes)
{
    // The cases follow the order of the checks. An 18-byte ATR is one below the minimum of 19, and
    // 0xE4A3 is -7005 in 16 bits. A refused challenge passes its status word through, while a
    // short and a wrong answer give -1 and -2.
    const AuthCase cases[] = {
        {"18-byte ATR", [](FakeSam &s) { s.atr.resize(18); }, 0xE4A3},
        {"ATR byte 5", [](FakeSam &s) { s.atr[5] = 0x42; }, 0xE4A3},
        {"ATR byte 6", [](FakeSam &s) { s.atr[6] = 0x02; }, 0xE4A3},
        {"ATR byte 7 below 38", [](FakeSam &s) { s.atr[7] = 0x37; }, 0xE4A3},
        {"ATR byte 7 above 38", [](FakeSam &s) { s.atr[7] = 0x39; }, 0},
        {"challenge refused", [](FakeSam &s) { s.challengeSw = 0x6D00; }, 0x6D00},
        {"7-byte answer", [](FakeSam &s) { s.answerLength = 7; }, -1},
        {"wrong answer", [](FakeSam &s) { s.corruptAnswer = true; }, -2},
    };
    for (const AuthCase &c : cases) {
        // A new module and reader for each case keep one case's changes and handles out of the
        // next.
        FakeSam s("Demo key source one", "Demo key source two");
        c.arrange(s);
        FakeReader r(&s);
        CQuendelSam q(
            r, [] { return 1u; }, [this] { return StoredProvisioning(); });
        EXPECT_EQ(q.MutualAuthenticate(2), c.expected) << c.name;
    }
}

TEST_F(SamFixture, WrongKeysFailTheAnswer)
{
    // Only the first key text differs, so just the left key halves are wrong. The answer still has
    // 8 bytes, and the mismatch shows up in the comparison as -2.
    FakeSam other("Another key", "Demo key source two");
    FakeReader r(&other);
    CQuendelSam q(
        r, [] { return 1u; }, [this] { return StoredProvisioning(); });
    EXPECT_EQ(q.MutualAuthenticate(2), -2);
}

TEST_F(SamFixture, FailedSessionClosesTheSamHandle)
{
    FakeReader noSam; // the module never starts a session
    CQuendelSam q(
        noSam, [] { return 1u; }, [this] { return StoredProvisioning(); });
    EXPECT_EQ(q.MutualAuthenticate(2), 0xE4A4);
    // Handle 1, the module's, is released at once; the card's handle 0 stays open until the object
    // is destroyed.
    EXPECT_EQ(noSam.openHandles, (std::vector<int32_t>{0}));
}

TEST_F(SamFixture, NoProvisioningNoSession)
{
    CQuendelSam q(
        reader, [] { return 1u; }, [] { return std::optional<Provisioning>{}; });
    EXPECT_EQ(q.MutualAuthenticate(2), 0xE4A4);
    // The attempt ends before any command goes out, so the module has seen no terminal random.
    EXPECT_TRUE(sam.terminalRandoms.empty());
}

TEST_F(SamFixture, PortTwentyIsRefusedBeforeOpening)
{
    CQuendelSam q = MakeSam();
    EXPECT_EQ(q.Open(0xFF, 20), -7001);
    EXPECT_TRUE(reader.openHandles.empty());
}

TEST_F(SamFixture, FixedSeedRepeatsTheTerminalRandom)
{
    CQuendelSam q = MakeSam([] { return 4357u; });
    // Each authentication opens again and seeds a new generator, so the same seed must give the
    // same block twice.
    ASSERT_EQ(q.MutualAuthenticate(2), 0);
    ASSERT_EQ(q.MutualAuthenticate(2), 0);
    ASSERT_EQ(sam.terminalRandoms.size(), 2u);
    EXPECT_EQ(sam.terminalRandoms[0], sam.terminalRandoms[1]);
    // The first two outputs for seed 4357 (2867219139, 1585203162), most
    // significant byte first.
    EXPECT_EQ(sam.terminalRandoms[0], (Block{0xAA, 0xE6, 0x4A, 0xC3, 0x5E, 0x7C, 0x47, 0xDA}));
}

TEST_F(SamFixture, OsSeedingDrawsAFreshTerminalRandom)
{
    CQuendelSam q = MakeSam(OsRandomSeed);
    ASSERT_EQ(q.MutualAuthenticate(2), 0);
    ASSERT_EQ(q.MutualAuthenticate(2), 0);
    // The generator takes a 32-bit seed, so two draws agree by chance only about once in 4 billion
    // runs.
    EXPECT_NE(sam.terminalRandoms[0], sam.terminalRandoms[1]);
}

TEST_F(SamFixture, ReauthenticationReleasesTheEarlierHandles)
{
    CQuendelSam q = MakeSam();
    ASSERT_EQ(q.MutualAuthenticate(2), 0);
    ASSERT_EQ(q.MutualAuthenticate(2), 0);
    // The second authentication closes both old handles before opening, so the numbers are 0 and 1
    // again instead of growing.
    EXPECT_EQ(reader.openHandles, (std::vector<int32_t>{0, 1}));
    q.CardClosed();
    // The card's handle remains listed because CardClosed leaves closing it to the caller, and
    // this test does not do so.
    EXPECT_EQ(reader.openHandles, (std::vector<int32_t>{0}));
}

TEST_F(SamFixture, DestructorClosesSamThenCard)
{
    {
        // The inner block ends the object's life before the check, while the reader's record of
        // closed handles lives on.
        CQuendelSam q = MakeSam();
        ASSERT_EQ(q.MutualAuthenticate(2), 0);
    }
    EXPECT_EQ(reader.closed, (std::vector<int32_t>{1, 0}));
}

TEST_F(SamFixture, SubmitCodeSendsTheIssuerCodeOnlyForReferenceSeven)
{
    CQuendelSam q = MakeSam();
    // Authentication also loads the provisioning, without which reference 7 would give 0xFFFF as
    // well.
    ASSERT_EQ(q.MutualAuthenticate(2), 0);
    EXPECT_EQ(q.SubmitCode(3, nullptr, 8), 0xFFFF);
    // The fake module does not know VERIFY: any answer shows the command went out.
    EXPECT_EQ(q.SubmitCode(7, nullptr, 8), 0x6D00);
}

} // namespace
} // namespace krd45
