// The six functions over the simulated backend with the demo profile.

#include "platform/readeraccess/qrtapi.h"
#include "platform/readeraccess/qrtapi_ext.h"
#include "platform/readeraccess/qrtapi_test_support.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace qrt::test;

// QR_Open ignores its reader type argument, so the value passed here has no effect.
constexpr int32_t AnyType = 0xFF;
// Has to match the "[port.15]" section name in the configurations below.
constexpr int32_t Port = 15;

// Built during static initialization. DemoProfilePath() only returns joined literals, so the
// initialization order of the two source files does not matter.
const std::string DemoConfig = "[port.15]\nbackend = simulated\nprofile = " + DemoProfilePath() + "\n";

// The handle table lives as long as the process, so a handle left open by one test would shift the
// numbers the next one expects. The destructor body runs before config is destroyed, so the
// handles close while the configuration is still set.
class SimulatedReader : public testing::Test {
protected:
    ~SimulatedReader() override
    {
        // Covers more than the 16 handles of the table; closing a number that is not open only
        // returns QR_E_HANDLE. This also cleans up after a failed ASSERT that left the test early.
        for (int32_t h = 0; h < 32; ++h)
            QR_Close(h);
    }

    // Set before the test body runs, because the configuration is read when a port's first handle
    // opens.
    ScopedConfig config{DemoConfig};
};

TEST_F(SimulatedReader, OpensCardThenSecurityModuleAsHandlesZeroAndOne)
{
    const int32_t card = QR_Open(AnyType, Port);
    const int32_t sam = QR_Open(AnyType, Port);
    ASSERT_EQ(card, 0);
    ASSERT_EQ(sam, 1);

    CardSessionRecord session{};
    session.CardType = 0x10;
    session.Option = 0x5A;
    ASSERT_EQ(QR_StartSession(sam, &session), QR_OK);
    EXPECT_EQ(session.CardType, 0x10) << "the caller's bytes stay";
    EXPECT_EQ(session.Option, 0x5A);
    // At least 19 filled bytes also means that indices 5 to 7 below lie inside the ATR.
    ASSERT_GE(session.AtrLength, 19);
    EXPECT_EQ(session.Atr[5], 0x41);
    EXPECT_EQ(session.Atr[6], 0x01);
    EXPECT_EQ(session.Atr[7], 0x38);

    ASSERT_EQ(QR_StartSession(card, &session), QR_OK);
    // 13 against at least 19 for the security module: the length tells the two chips apart.
    EXPECT_EQ(session.AtrLength, 13) << "the card's own ATR";

    // With both closed the next pair starts again at 0 with the card.
    EXPECT_EQ(QR_Close(sam), QR_OK);
    // Closing the port's last handle drops its entry together with the turn it had reached, so the
    // next open is the card again.
    EXPECT_EQ(QR_Close(card), QR_OK);
    EXPECT_EQ(QR_Open(AnyType, Port), 0);
    ASSERT_EQ(QR_StartSession(0, &session), QR_OK);
    EXPECT_EQ(session.AtrLength, 13);
}

TEST_F(SimulatedReader, LowestFreeHandleIsReused)
{
    ASSERT_EQ(QR_Open(AnyType, Port), 0);
    ASSERT_EQ(QR_Open(AnyType, Port), 1);
    ASSERT_EQ(QR_Open(AnyType, Port), 2);
    EXPECT_EQ(QR_Close(0), QR_OK);
    // Handles 1 and 2 keep the port alive, so the turn goes on: after card, security module, card,
    // the new handle 0 is a security module. A handle's number does not tell which chip it is.
    EXPECT_EQ(QR_Open(AnyType, Port), 0);
}

TEST_F(SimulatedReader, HandlesRunOut)
{
    int32_t last = 0;
    // Fills the table from a single port, alternating card and security module over handles 0 to
    // 15.
    for (int i = 0; i < 16; ++i)
        last = QR_Open(AnyType, Port);
    EXPECT_EQ(last, 15);
    // The full table is noticed before the port is looked up.
    EXPECT_EQ(QR_Open(AnyType, Port), QR_E_HANDLES);
}

TEST_F(SimulatedReader, StateAndHandleErrors)
{
    ApduRecord select = Command(0x00, 0xA4, 0x04, 0x00, {0xA0, 0x00, 0x00, 0x00, 0x74, 0x4A, 0x50, 0x4E, 0x00, 0x10});
    CardSessionRecord session{};
    ReaderInfoRecord info{};
    // The record is encoded before the handle is looked up, so it must be well formed for
    // QR_E_HANDLE to show.
    EXPECT_EQ(QR_ExchangeAPDU(0, &select), QR_E_HANDLE) << "nothing open";
    EXPECT_EQ(QR_Close(7), QR_E_HANDLE);
    EXPECT_EQ(QR_Close(-1), QR_E_HANDLE);
    EXPECT_EQ(QR_StartSession(3, &session), QR_E_HANDLE);
    EXPECT_EQ(QR_GetInfo(3, &info), QR_E_HANDLE);

    const int32_t card = QR_Open(AnyType, Port);
    EXPECT_EQ(QR_ExchangeAPDU(card, &select), QR_E_NO_SESSION);
    EXPECT_EQ(QR_GetInfo(card, &info), QR_OK);
    EXPECT_EQ(info.CardStatus, QR_CARD_PRESENT);
    ASSERT_EQ(QR_StartSession(card, &session), QR_OK);
    EXPECT_EQ(QR_GetInfo(card, &info), QR_OK);
    EXPECT_EQ(info.CardStatus, QR_CARD_POWERED);
    EXPECT_EQ(QR_ExchangeAPDU(card, &select), QR_OK);
    // Ending the session keeps the handle open, so the next exchange reports the missing session
    // and not a bad handle.
    EXPECT_EQ(QR_EndSession(card), QR_OK);
    EXPECT_EQ(QR_ExchangeAPDU(card, &select), QR_E_NO_SESSION);

    EXPECT_EQ(QR_StartSession(card, nullptr), QR_E_ARGUMENT);
    EXPECT_EQ(QR_ExchangeAPDU(card, nullptr), QR_E_ARGUMENT);
    EXPECT_EQ(QR_GetInfo(card, nullptr), QR_E_ARGUMENT);
    ASSERT_EQ(QR_StartSession(card, &session), QR_OK);
    // Lc is one byte on the wire, so 256 is the first value too large; Le may be 256, sent as 00,
    // so 257 is. Each pair breaks one length and leaves the other at 0.
    for (const auto &[lc, le] : {std::pair{256, 0}, {-1, 0}, {0, 257}, {0, -1}}) {
        ApduRecord bad = Command(0x00, 0xC0, 0, 0);
        bad.Lc = lc;
        bad.Le = le;
        EXPECT_EQ(QR_ExchangeAPDU(card, &bad), QR_E_ARGUMENT) << lc << " " << le;
    }
    EXPECT_EQ(QR_Close(card), QR_OK);
    EXPECT_EQ(QR_Close(card), QR_E_HANDLE) << "closed twice";
}

// The blocks can share port 15 because a failed first open leaves no backend behind, so each new
// open reads the configuration of its own block.
TEST(QrOpen, FailsWithoutUsableConfiguration)
{
    ::unsetenv("QRTAPI_CONFIG");
    EXPECT_EQ(QR_Open(AnyType, Port), QR_E_CONFIG);
    {
        ScopedConfig other("[port.3]\nbackend = simulated\nprofile = x.ini\n");
        EXPECT_EQ(QR_Open(AnyType, Port), QR_E_CONFIG) << "port not configured";
    }
    {
        ScopedConfig unknown("[port.15]\nbackend = parallel\n");
        EXPECT_EQ(QR_Open(AnyType, Port), QR_E_CONFIG);
    }
    {
        // The section is usable but its backend cannot start, which gives QR_E_BACKEND and not
        // QR_E_CONFIG.
        ScopedConfig missing("[port.15]\nbackend = simulated\nprofile = /nonexistent/profile.ini\n");
        EXPECT_EQ(QR_Open(AnyType, Port), QR_E_BACKEND);
    }
    {
        ScopedConfig NoReaders("[port.15]\nbackend = pcsc\ncard_reader = 0\n");
        EXPECT_EQ(QR_Open(AnyType, Port), QR_E_CONFIG) << "both readers must be named";
    }
}

// A photo named by the profile that is no file (an empty name, a folder)
// fails the open with the backend's code instead of throwing out of it.
TEST(QrOpen, RefusesAProfileWhosePhotoIsNoFile)
{
    // The process id keeps test processes running side by side from overwriting each other's
    // profile.
    const auto profile = std::filesystem::temp_directory_path() /
                         ("qrtapi-photo-" + std::to_string(::getpid()) + ".ini");
    for (const char *photo : {"", ".", "/"}) {
        // The temporary stream is destroyed at the end of the statement, so the profile is flushed
        // and closed before QR_Open reads it.
        std::ofstream(profile) << "[card]\natr = 3B 00\n[sam]\natr = 3B 00\n[identity]\naid = A0\nphoto = " << photo
                               << "\n";
        const ScopedConfig config("[port.15]\nbackend = simulated\nprofile = " + profile.string() + "\n");
        // EXPECT lets the loop go on after a failure, so the file is still removed below.
        EXPECT_EQ(QR_Open(AnyType, Port), QR_E_BACKEND) << "photo = " << photo;
    }
    std::filesystem::remove(profile);
}

// The client's identity read: select, get response, read length, announce
// the personal-data file, then the chained pieces, each announced in the
// SW2 of the answer before.
TEST_F(SimulatedReader, ChainedIdentityReadPassesMoreDataWordsUp)
{
    const int32_t card = QR_Open(AnyType, Port);
    CardSessionRecord session{};
    ASSERT_EQ(QR_StartSession(card, &session), QR_OK);
    // Only exchanges count; the reset fixes the starting point for the total checked at the end.
    QRX_ResetCommandCount();

    ApduRecord r = Command(0x00, 0xA4, 0x04, 0x00, {0xA0, 0x00, 0x00, 0x00, 0x74, 0x4A, 0x50, 0x4E, 0x00, 0x10});
    ASSERT_EQ(QR_ExchangeAPDU(card, &r), QR_OK);
    EXPECT_EQ(r.SW >> 8, 0x61);
    // The record is reused, so the fields not set here, Le among them, keep what the SELECT
    // exchange left in them.
    r.CLA = 0x00;
    r.INS = 0xC0;
    r.P1 = r.P2 = 0;
    r.Lc = 5;
    std::memset(r.Data, 0, 5);
    ASSERT_EQ(QR_ExchangeAPDU(card, &r), QR_OK);
    EXPECT_EQ(r.Response[0], 0x6F);
    r = Command(0xC8, 0x32, 0, 0, {0x08, 0x00, 0x00, 0xA8, 0x01});
    ASSERT_EQ(QR_ExchangeAPDU(card, &r), QR_OK);
    EXPECT_EQ(r.SW, 0x9000);
    // Little-endian pairs as in ReadRegion: file 1, then 01 00, offset 0 and length A8 01, which
    // is 0x01A8 or 424 bytes.
    r = Command(0xCC, 0x00, 0, 0, {0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0xA8, 0x01});
    ASSERT_EQ(QR_ExchangeAPDU(card, &r), QR_OK);
    // 424 bytes wait, but SW2 is one byte, so the count is capped at FF.
    ASSERT_EQ(r.SW, 0x61FF);

    std::vector<uint8_t> personal;
    // The first pass fetches 255 bytes and leaves 169, announced as 61A9; the second fetches those
    // and gets 9000, which ends the loop.
    while ((r.SW >> 8) == 0x61) {
        const int32_t next = r.SW & 0xFF;
        r = Command(0xCC, 0x06, 0, 0, {}, next);
        ASSERT_EQ(QR_ExchangeAPDU(card, &r), QR_OK);
        ASSERT_EQ(r.Le, next);
        personal.insert(personal.end(), r.Response, r.Response + r.Le);
    }
    EXPECT_EQ(r.SW, 0x9000);
    ASSERT_EQ(personal.size(), 424u);
    // The name starts at byte 153 and is read up to the first zero byte, so the file has to hold
    // one after it.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&personal[153])), "NURUL DEMO BINTI CONTOH");
    // Four commands up to the announcement and two pieces, 255 + 169 bytes.
    EXPECT_EQ(QRX_CommandCount(), 6u);
}

// The security module's side of the mutual authentication, with the demo
// keys the client derives from its demo key source texts.
TEST_F(SimulatedReader, SecurityModuleAuthenticatesWithDemoKeys)
{
    // Opened only to take the card's turn, so that the next open is the security module; the
    // fixture closes it.
    QR_Open(AnyType, Port);
    const int32_t sam = QR_Open(AnyType, Port);
    CardSessionRecord session{};
    ASSERT_EQ(QR_StartSession(sam, &session), QR_OK);

    ApduRecord r = Command(0x80, 0xA4, 0, 0, {0xFF, 0x02});
    ASSERT_EQ(QR_ExchangeAPDU(sam, &r), QR_OK);
    EXPECT_EQ(r.SW, 0x9000);
    r = Command(0x80, 0xB2, 0, 0, {}, 4);
    ASSERT_EQ(QR_ExchangeAPDU(sam, &r), QR_OK);
    EXPECT_EQ(r.SW, 0x9000);
    EXPECT_EQ(r.Le, 4);

    EXPECT_TRUE(AuthenticateDemoSam(sam));

    r = Command(0x80, 0x20, 0x07, 0x00, {'D', 'E', 'M', 'O', 'I', 'S', 'S', 'U'});
    ASSERT_EQ(QR_ExchangeAPDU(sam, &r), QR_OK);
    EXPECT_EQ(r.SW, 0x9000) << "demo issuer code";
}

} // namespace

namespace {

// The shipped demo configuration names its profile relative to itself.
TEST(DemoConfiguration, OpensSimulatedDemoCard)
{
    ::setenv("QRTAPI_CONFIG", QRTAPI_PROFILE_DIR "/demo-qrtapi.ini", 1);
    const int32_t card = QR_Open(0xFF, 15);
    // Handle 0 also shows that the tests before this one left nothing open.
    ASSERT_EQ(card, 0);
    CardSessionRecord session{};
    ASSERT_EQ(QR_StartSession(card, &session), QR_OK);
    // 0x0E announces 14 bytes waiting; a failed exchange would give 0 instead.
    EXPECT_EQ(SelectIdentity(card), 0x610E);
    // No fixture closes handles here, so the test does it itself.
    EXPECT_EQ(QR_Close(card), QR_OK);
    ::unsetenv("QRTAPI_CONFIG");
}

} // namespace
