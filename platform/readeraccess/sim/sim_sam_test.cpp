/*
 * Drives SimSam with raw APDUs and checks data and status words. SamAuthentication scripts the
 * challenge, so the test can compute the terminal's side and compare the session proof.
 * SimSamCommands runs a table of single commands, each on a new module after its own preparing
 * commands. EncryptedIssuerCode reuses the authentication fixture with the option bit that seals
 * the issuer code, and the last test checks the cipher and hash against fixed values.
 */
#include "platform/readeraccess/sim/apdu.h"
#include "platform/readeraccess/sim/sim_sam.h"

#include <gtest/gtest.h>

namespace qrt::sim {
namespace {

const Block LeftKc{1, 2, 3, 4, 5, 6, 7, 8}, RightKc{9, 10, 11, 12, 13, 14, 15, 16};
const Block LeftKt{0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28};
const Block RightKt{0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38};
const Block Rndc{0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7};
const Block Rndt{0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77};

// option1 lands in options[1], the byte SubmitCode tests: 0 lets the issuer code travel plain,
// 0x80 demands it sealed.
SamContents Keys(uint8_t option1 = 0)
{
    SamContents s;
    s.atr = *ParseHex("3B 8F 80 01 51 41 01 38");
    s.options = {0x02, option1, 0, 0};
    s.issuerCode = ToBytes("ISSUER01");
    s.leftKc = LeftKc;
    s.rightKc = RightKc;
    s.leftKt = LeftKt;
    s.rightKt = RightKt;
    return s;
}

// Needs at least the two status bytes; 61 08 at the end gives 0x6108.
uint16_t SwOf(const Bytes &r) { return static_cast<uint16_t>(r[r.size() - 2] << 8 | r.back()); }
Bytes DataOf(const Bytes &r) { return Bytes(r.begin(), r.end() - 2); }
// The parse result is dereferenced unchecked, so hex must be well formed.
Bytes Send(Chip &chip, const std::string &hex) { return chip.Transmit(*ParseHex(hex)); }

// Lc 0x10 covers both blocks: X in bytes 0 to 7 of the data, the terminal's random number in bytes
// 8 to 15.
Bytes AuthenticateCommand(const Block &x, const Block &t)
{
    Bytes c{0x80, 0x82, 0x00, 0x00, 0x10};
    c.insert(c.end(), x.begin(), x.end());
    c.insert(c.end(), t.begin(), t.end());
    return c;
}

// The module under a scripted challenge, so the terminal's side is known.
class SamAuthentication : public testing::Test {
protected:
    explicit SamAuthentication(uint8_t option1 = 0) : sam(Keys(option1), [](Block &b) { b = Rndc; }) {}

    Bytes Challenge() { return Send(sam, "80 84 00 00 08"); }

    Block TerminalX() const { return TripleDes(Rndc, LeftKt, RightKt); }

    // Derives the session key from the test's own constants instead of asking the module, so a
    // swapped key half or a wrong order in Authenticate shows up as a different Y.
    static Block ExpectedY()
    {
        const Block leftKs = TripleDes(TripleDes(Rndc, LeftKc, RightKc), LeftKt, RightKt);
        const Block rightKs = TripleDes(Rndt, RightKt, LeftKt);
        return TripleDes(Rndt, leftKs, rightKs);
    }

    SimSam sam;
};

TEST_F(SamAuthentication, RightTerminalGetsSessionProof)
{
    EXPECT_EQ(Challenge(), Answer(sw::Ok, Rndc));
    EXPECT_EQ(SwOf(sam.Transmit(AuthenticateCommand(TerminalX(), Rndt))), 0x6108);
    const Block y = ExpectedY();
    EXPECT_EQ(Send(sam, "80 C0 00 00 08"), Answer(sw::Ok, y));
    // The first GET RESPONSE emptied the pending proof, so the same command now finds nothing.
    EXPECT_EQ(SwOf(Send(sam, "80 C0 00 00 08")), sw::NoDataWaiting);
}

TEST_F(SamAuthentication, WrongXIsRefusedAndChallengeSpent)
{
    Challenge();
    Block x = TerminalX();
    // One flipped bit is enough, as the whole block is compared.
    x[0] ^= 1;
    EXPECT_EQ(SwOf(sam.Transmit(AuthenticateCommand(x, Rndt))), sw::ChallengeFailed);
    EXPECT_EQ(SwOf(Send(sam, "80 C0 00 00 08")), sw::NoDataWaiting);
    // A correct answer to the spent challenge is refused too: no replay.
    EXPECT_EQ(SwOf(sam.Transmit(AuthenticateCommand(TerminalX(), Rndt))), sw::NoChallengeExpected);
}

TEST_F(SamAuthentication, AuthenticateWithoutChallenge)
{
    EXPECT_EQ(SwOf(sam.Transmit(AuthenticateCommand(TerminalX(), Rndt))), sw::NoChallengeExpected);
}

TEST(SimSam, ChallengesComeFreshFromSystemRandom)
{
    SimSam sam(Keys());
    const Bytes first = DataOf(Send(sam, "80 84 00 00 08"));
    const Bytes second = DataOf(Send(sam, "80 84 00 00 08"));
    EXPECT_EQ(first.size(), 8u);
    // Two random eight-byte challenges are equal by chance once in 2^64 runs.
    EXPECT_NE(first, second);
}

// The answers to the commands in before are not checked, so a preparing step that fails shows only
// through the final answer.
struct Case {
    const char *name;
    std::vector<std::string> before;
    std::string command;
    std::string expected;
};

// GoogleTest finds this by name and prints the case's name when a test fails.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class SimSamCommands : public testing::TestWithParam<Case> {};

TEST_P(SimSamCommands, Answers)
{
    SimSam sam(Keys());
    for (const auto &c : GetParam().before)
        Send(sam, c);
    EXPECT_EQ(ToHex(Send(sam, GetParam().command)), GetParam().expected);
}

// Reference 07 in P1, length 08, then ISSUER01 in ASCII, matching Keys().
const std::string IssuerCode = "80 20 07 00 08 49 53 53 55 45 52 30 31";

// Expected strings hold the data followed by the status word: 02000000 and 9000 for the option
// registers. In the blocked case three wrong codes take the counter from 3 to 0, so the right code
// then gets 6983. Names become part of the test names, so they have to be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, SimSamCommands,
    testing::Values(
        Case{"OptionRegisters", {"80 A4 00 00 02 FF 02"}, "80 B2 00 00 04", "020000009000"},
        Case{"OptionRecordWrongLength", {"80 A4 00 00 02 FF 02"}, "80 B2 00 00 08", "6C04"},
        Case{"ReadWithoutSelect", {}, "80 B2 00 00 04", "6985"},
        Case{"KeysAreNotReadable", {"80 A4 00 00 02 FF 03"}, "80 B2 02 00 08", "6982"},
        Case{"SelectUnknownFile", {}, "80 A4 00 00 02 3F 00", "6A82"}, Case{"UnknownIns", {}, "80 12 00 00", "6D00"},
        Case{"WrongCla", {}, "00 84 00 00 08", "6E00"}, Case{"UnknownInsUnderForeignCla", {}, "00 12 00 00", "6D00"},
        Case{"MalformedLength", {}, "80 A4 00 00 02 FF", "6700"},
        Case{"ChallengeWrongLe", {}, "80 84 00 00 04", "6C08"},
        Case{"ChallengeWrongP1P2", {}, "80 84 01 00 08", "6B00"}, Case{"IssuerCodeAccepted", {}, IssuerCode, "9000"},
        Case{"IssuerCodeWrong", {}, "80 20 07 00 08 49 53 53 55 45 52 30 32", "63C2"},
        Case{"IssuerCodeBlockedAfterThreeWrong",
             {"80 20 07 00 08 00 00 00 00 00 00 00 00", "80 20 07 00 08 00 00 00 00 00 00 00 00",
              "80 20 07 00 08 00 00 00 00 00 00 00 00"},
             IssuerCode,
             "6983"},
        Case{"OtherCodeReference", {}, "80 20 01 00 08 49 53 53 55 45 52 30 31", "6A88"},
        Case{"WriteKeyNeedsIssuerCode", {"80 A4 00 00 02 FF 03"}, "80 D2 02 00 08 00 00 00 00 00 00 00 00", "6982"},
        Case{"WriteKeyAfterIssuerCode",
             {"80 A4 00 00 02 FF 03", IssuerCode},
             "80 D2 02 00 08 00 00 00 00 00 00 00 00",
             "9000"},
        Case{"WriteUnknownRecord",
             {"80 A4 00 00 02 FF 03", IssuerCode},
             "80 D2 04 00 08 00 00 00 00 00 00 00 00",
             "6A83"}),
    [](const auto &row) { return std::string(row.param.name); });

class EncryptedIssuerCode : public SamAuthentication {
protected:
    EncryptedIssuerCode() : SamAuthentication(0x80) {}
};

TEST_F(EncryptedIssuerCode, TravelsUnderSessionKey)
{
    // Refused before the comparison, so no try is spent; that is why the plain code below still
    // leaves two tries, 63C2, and not one.
    EXPECT_EQ(SwOf(Send(sam, IssuerCode)), sw::ConditionsNotSatisfied) << "no session key yet";
    Challenge();
    // The session key holds from here on; Y need not be fetched first.
    sam.Transmit(AuthenticateCommand(TerminalX(), Rndt));
    EXPECT_EQ(SwOf(Send(sam, IssuerCode)), 0x63C2) << "plain code refused";
    const Block leftKs = TripleDes(TripleDes(Rndc, LeftKc, RightKc), LeftKt, RightKt);
    const Block rightKs = TripleDes(Rndt, RightKt, LeftKt);
    const Block sealed = TripleDes(Block{'I', 'S', 'S', 'U', 'E', 'R', '0', '1'}, leftKs, rightKs);
    Bytes command{0x80, 0x20, 0x07, 0x00, 0x08};
    command.insert(command.end(), sealed.begin(), sealed.end());
    // The right code is accepted after one wrong try, as the counter had not reached zero.
    EXPECT_EQ(SwOf(sam.Transmit(command)), sw::Ok);
}

TEST(TripleDes, KnownAnswers)
{
    // Equal halves reduce to single DES: the classic worked example.
    const Block key{0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
    // With equal halves the middle decryption undoes the first encryption, which leaves one plain
    // DES encryption.
    EXPECT_EQ(ToHex(TripleDes({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, key, key)), "85E813540F0AB405");
    EXPECT_EQ(ToHex(Md5(ToBytes("abc"))), "900150983CD24FB0D6963F7D28E17F72");
}

} // namespace
} // namespace qrt::sim
