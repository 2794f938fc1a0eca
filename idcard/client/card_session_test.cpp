/*
 * Drives a card session over a scripted reader and checks three things: the commands it sends, the
 * results it returns and the lines it logs. Each test queues answers with Script, and the
 * session's exchanges use them up in order. The session keeps its last status word and running
 * read total between calls, so several tests depend on what an earlier command left behind.
 * Chained reads are tested with complete files, failing pieces and answers that would otherwise
 * never end.
 */
#include "idcard/client/card_session.h"

#include "idcard/client/testing/fake_reader.h"
#include "idcard/contracts/krd45_settings.h"

#include <gtest/gtest.h>
#include <regex>

namespace krd45 {
namespace {

using test::Answer;
using test::Bytes;
using test::FileAnswers;

// An answer with no data, just the status word, high byte first: Sw(0x6A82) holds the bytes 6A 82.
Answer Sw(uint16_t word) { return {{uint8_t(word >> 8), uint8_t(word)}}; }

// Test data in which no value repeats within 256 bytes, since the step of 7 shares no factor with
// 256.
Bytes Sequence(std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = uint8_t(i * 7 + 1);
    return b;
}

// A card session over a scripted card, logging into a scratch folder.
class SessionFixture : public testing::Test {
protected:
    std::string Log() const { return dir.Read("QRTLog.txt"); }
    std::size_t LogLines() const
    {
        const std::string text = Log();
        return std::size_t(std::count(text.begin(), text.end(), '\n'));
    }
    std::string LastLogLine() const
    {
        const std::string text = Log();
        // The search starts at the second last character to step over the newline that ends the
        // log. For "a\nb\n" it starts at index 2, finds the newline at 1 and gives "b\n". An empty
        // log gives an empty string.
        const std::size_t start = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
        return text.substr(start == std::string::npos ? 0 : start + 1);
    }
    // Appends to the script, so answers an earlier command left unused are served first. Tests
    // that run several cases clear the script between them where a case may leave some over.
    void Script(std::deque<Answer> answers)
    {
        for (Answer &a : answers)
            reader.cardScript.push_back(std::move(a));
    }

    // The order of these members matters: the log folder variable needs the folder's path, and the
    // session keeps references to the reader and the handle, so it comes last and is destroyed
    // first.
    test::TempFolder dir;
    test::ScopedEnv logDir{krd45::settings::LogFolder, dir.Path()};
    test::FakeReader reader;
    int32_t handle = 0;
    CCardSession session{reader, handle};
};

TEST_F(SessionFixture, SelectFallsBackToTheAlternateIdentifier)
{
    Script({Sw(0x6A82), Sw(0x9000)});
    EXPECT_EQ(session.SelectApp(CardApp::Identity), 0);
    ASSERT_EQ(reader.cardCommands.size(), 2u);
    const Aid &alternate = AlternateAidOf(CardApp::Identity);
    EXPECT_TRUE(std::equal(alternate.begin(), alternate.end(), reader.cardCommands[1].Data));
    EXPECT_EQ(reader.cardCommands[0].P1, 0x04);
    // One line is logged, for the refused first select; the accepted alternate has no message. The
    // last part of the time may have two or three digits.
    EXPECT_TRUE(std::regex_match(Log(), std::regex("\\d\\d:\\d\\d:\\d\\d:\\d{2,3}\tFile Not Found\n")));
}

TEST_F(SessionFixture, SelectRefusedTwiceLogsTwice)
{
    Script({Sw(0x6A82), Sw(0x6999)});
    EXPECT_EQ(session.SelectApp(CardApp::DrivingLicence), 1);
    EXPECT_EQ(LogLines(), 2u);
}

TEST_F(SessionFixture, SelectAcceptsMoreDataWaiting)
{
    // 61 12 counts as accepted, so the alternate identifier is not tried and nothing is logged.
    Script({Sw(0x6112)});
    EXPECT_EQ(session.SelectApp(CardApp::Immigration), 0);
    EXPECT_EQ(reader.cardCommands.size(), 1u);
    EXPECT_TRUE(Log().empty());
}

TEST_F(SessionFixture, FailedExchangeFailsTheCommand)
{
    const std::function<int()> commands[] = {
        [&] { return session.SelectApp(CardApp::Identity); },
        [&] { return session.SCRReadDF(JpnPersonalRow); },
        [&] { return session.SCRPresentParam(JpnPersonalRow); },
    };
    // Each round makes two exchanges, GetResp and the command under test, which gives the six
    // commands counted at the end.
    for (const auto &command : commands) {
        // GetResp uses the 9000 and the command gets the failed exchange. The two file commands
        // then judge the stored 9000, which passes, so the result of 1 must come from the failed
        // exchange itself.
        Script({Sw(0x9000), {{}, -5}});
        ASSERT_EQ(session.GetResp(), 0); // leaves 9000 as the last status word
        EXPECT_EQ(command(), 1);
    }
    // A select whose exchange failed tries no alternate.
    EXPECT_EQ(reader.cardCommands.size(), 6u);
}

TEST_F(SessionFixture, FileCommandsCarryTheFileIndexRows)
{
    Script({Sw(0x9000), Sw(0x9000)});
    session.SCRReadDF(JpnPhotoRow);
    session.SCRPresentParam(JpnPersonalRow);
    const ApduRecord &readDf = reader.cardCommands[0];
    // The photo row is 4003 bytes long, 0x0FA3, sent low byte first as A3 0F.
    EXPECT_EQ(Bytes(readDf.Data, readDf.Data + readDf.Lc), (Bytes{0x08, 0x00, 0x00, 0xA3, 0x0F}));
    EXPECT_EQ(readDf.CLA, 0xC8);
    EXPECT_EQ(readDf.INS, 0x32);
    const ApduRecord &present = reader.cardCommands[1];
    // File 1, the fixed 01 00, offset 0, then length 424, which is 0x01A8 and goes out as A8 01.
    EXPECT_EQ(Bytes(present.Data, present.Data + present.Lc), (Bytes{0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0xA8, 0x01}));
    EXPECT_EQ(present.CLA, 0xCC);
}

TEST_F(SessionFixture, ChainedReadAssemblesEveryPiece)
{
    const Bytes file = Sequence(424);
    auto answers = FileAnswers(file, 100);
    // The first four answers serve the select, the fetch, the length read and the range command.
    // SCRGetData sends none of these, so they have to go.
    answers.erase(answers.begin(), answers.begin() + 4); // only the pieces
    Script(answers);
    EXPECT_EQ(session.SCRGetData(100), 0);
    ASSERT_EQ(reader.cardCommands.size(), 5u);
    // 424 bytes make four pieces of 100 and one of 24. The fifth command asks for 24 because the
    // fourth piece announced that length in its SW2.
    EXPECT_EQ(reader.cardCommands[4].Le, 24);
    EXPECT_EQ(reader.cardCommands[0].INS, 0x06);
}

TEST_F(SessionFixture, ChainedReadReportsAFailingLaterPiece)
{
    const Bytes piece = Sequence(100);
    Answer first{piece};
    // 61 40 after the data announces 64 more bytes, so the chain goes on to the failing answer.
    first.bytes.insert(first.bytes.end(), {0x61, 0x40});
    const std::deque<Answer> failures[] = {
        {first, Sw(0x6F00)}, // refused
        {first, {{}, -3}},   // exchange failed: its result is passed on
    };
    const int expected[] = {1, -3};
    // SCRGetData does not rewind the running total, so the second case stores its piece behind the
    // 100 bytes of the first. Both fit the 1500-byte buffer.
    for (int i = 0; i < 2; ++i) {
        Script(failures[i]);
        EXPECT_EQ(session.SCRGetData(100), expected[i]) << i;
    }
}

// Answers that would never end a chain, or end it past the buffer: each ends
// the read as a failure after the piece that shows it.
TEST_F(SessionFixture, ChainedReadThatCannotEndFails)
{
    Answer announcesMore = Sw(0x6110); // "16 more bytes", and none of them
    Answer piece{Sequence(100)};
    piece.bytes.insert(piece.bytes.end(), {0x61, 0x40});
    // Seven pieces of 200 fill 1400 bytes and the eighth would reach 1600, so the read stops at
    // the eighth exchange, before copying it.
    auto pieces = FileAnswers(Sequence(1600), 200); // more than the 1500-byte data buffer
    pieces.erase(pieces.begin(), pieces.begin() + 4);
    struct Case {
        const char *name;
        std::deque<Answer> answers;
        std::size_t exchanges;
        const char *logged;
    };
    const Case cases[] = {
        {"every piece empty", std::deque<Answer>(1000, announcesMore), 1, "empty"},
        {"data, then empty pieces",
         [&] {
             std::deque<Answer> a(1000, announcesMore);
             a.push_front(piece);
             return a;
         }(),
         2, "empty"},
        {"empty last piece", {piece, Sw(0x9000)}, 2, "empty"},
        {"longer than the buffer", pieces, 8, "exceeds"},
    };
    for (const Case &c : cases) {
        reader.cardScript.clear();
        reader.cardCommands.clear();
        Script(c.answers);
        // The running total outlives a failed read, so with a shared session the bytes of earlier
        // cases would change where the buffer overflows.
        CCardSession fresh{reader, handle}; // an empty buffer for each case
        EXPECT_EQ(fresh.SCRGetData(100), 1) << c.name;
        EXPECT_EQ(reader.cardCommands.size(), c.exchanges) << c.name;
        EXPECT_NE(LastLogLine().find(c.logged), std::string::npos) << c.name;
    }
}

TEST_F(SessionFixture, ImmigrationGroupsEachStartAtTheBufferStart)
{
    Bytes group(22, 0);
    group[3] = 'P';
    for (int g = 0; g < 3; ++g)
        Script(FileAnswers(group, 200));
    IMMCardInfo info{};
    for (int g = 1; g <= 3; ++g)
        ASSERT_EQ(session.SCRReadIMMData(g, info), 0);
    for (const IMMGroup &g : info.Group)
        EXPECT_STREQ(g.Number, "P");
}

TEST_F(SessionFixture, PurseBalance)
{
    // The first two cases are refused at the first and the second command. In the third, 91 00 and
    // 9F 00 pass as well as 90 00, and the balance is the first three bytes, high byte first: 1 *
    // 65536 + 2 * 256 + 3 = 66051.
    struct PurseCase {
        std::deque<Answer> answers;
        int result;
        double balance;
    };
    const PurseCase cases[] = {
        {{Sw(0x6A82)}, 4, 0},
        {{Sw(0x9000), Sw(0x6982)}, 4, 0},
        {{Sw(0x9100), {{1, 2, 3, 4, 5, 6, 7, 8, 0x90, 0x00}}, {{0x01, 0x02, 0x03, 0, 0, 0x9F, 0x00}}}, 0, 66051},
    };
    for (const PurseCase &c : cases) {
        Script(c.answers);
        // Starts at -1 so that the 0 expected after a refusal shows that the read wrote it.
        double balance = -1;
        EXPECT_EQ(session.SCRReadMepsBalance(balance), c.result);
        EXPECT_EQ(balance, c.balance);
        reader.cardScript.clear();
    }
    // Fields a purse command does not set keep the previous command's values.
    const ApduRecord &third = reader.cardCommands.back();
    EXPECT_EQ(third.CLA, 0xE1);
    EXPECT_EQ(third.Lc, 2);
    EXPECT_EQ(third.Le, 5);
}

} // namespace
} // namespace krd45
