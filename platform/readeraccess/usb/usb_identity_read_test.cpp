// The whole identity read through the reader's USB driver: the card client
// over the reader access library, whose port 15 is the usb backend.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "idcard/contracts/krd45_exports.h"
#include "platform/readeraccess/qrtapi.h"
#include "platform/readeraccess/qrtapi_ext.h"
#include "platform/readeraccess/qrtapi_test_support.h"
#include "platform/services/testing/machine_test.h"

namespace {

namespace fs = std::filesystem;
using qrt::test::ScopedConfig;

// One section for port 15, the number the tests pass to QR_Open; the comparison below swaps only
// the backend line.
const std::string UsbConfig = "[port.15]\nbackend = usb\nprofile = " + qrt::test::DemoProfilePath() + "\n";

// A machine with the reader's driver installed, as setup leaves it.
class UsbIdentityRead : public services::testing::MachineTest {
protected:
    UsbIdentityRead() : MachineTest({false, kernel::SchedulerMode::Worker})
    {
        InstallDriverService("Quendel", "Quendel");
    }
};

TEST_F(UsbIdentityRead, TheSecurityModuleAuthenticatesAndTheCardIsRead)
{
    // Has to come before the first QR_Open, which looks up port 15 in this configuration.
    const ScopedConfig config(UsbConfig);
    // Both calls have the same arguments, so the order of opening alone decides the role: the
    // first handle, 0, is the card and the second, 1, the security module.
    const int32_t card = QR_Open(0xFF, 15);
    const int32_t sam = QR_Open(0xFF, 15);
    ASSERT_EQ(card, 0);
    ASSERT_EQ(sam, 1);
    CardSessionRecord session{};
    // Both starts fill the same record. The card goes last so that the length checked below is
    // that of its own 13-byte ATR.
    ASSERT_EQ(QR_StartSession(sam, &session), QR_OK);
    ASSERT_EQ(QR_StartSession(card, &session), QR_OK);
    EXPECT_EQ(session.AtrLength, 13);
    EXPECT_TRUE(qrt::test::AuthenticateDemoSam(sam));
    // The shift leaves the first status byte: 0x6110, for example, becomes 0x61, more data
    // waiting.
    EXPECT_EQ(qrt::test::SelectIdentity(card) >> 8, 0x61);
    int exchanges = 0;
    EXPECT_EQ(qrt::test::ReadRegion(card, 0x0001, 0, 40, &exchanges).size(), 40u);
    ReaderInfoRecord info{};
    EXPECT_EQ(QR_GetInfo(card, &info), QR_OK);
    EXPECT_EQ(info.CardStatus, QR_CARD_POWERED);
    QR_EndSession(card);
    EXPECT_EQ(QR_Close(sam), QR_OK);
    EXPECT_EQ(QR_Close(card), QR_OK);
}

// What one run gives, for comparison between backends. The records start zeroed, so fields the
// client leaves alone are equal in both runs.
struct Read {
    JPNCardInfo info{};
    PhotoImage photo{};
    uint64_t commands = 0;
};

// The automation class's order: open (init, reset), identity data, photo, close.
Read ReadThrough(const std::string &config)
{
    const ScopedConfig scoped(config);
    Read read;
    // The counter is shared by the whole process, so it is cleared here to count this run alone.
    QRX_ResetCommandCount();
    EXPECT_EQ(SCRInit(0, 0), 0);
    EXPECT_EQ(SCRResetCard(0), 0);
    EXPECT_EQ(SCRGetJPNCardInfo(0, &read.info), 0);
    EXPECT_EQ(SCRGetPhotoImage(0, &read.photo), 0);
    SCRClose(0);
    // Read after SCRClose, so commands sent while closing count too.
    read.commands = QRX_CommandCount();
    return read;
}

TEST_F(UsbIdentityRead, TheClientReadsWhatTheSimulatedReaderGives)
{
    // The client takes its provisioning only from an owner-only file.
    const fs::path provisioning = fs::temp_directory_path() /
                                  ("usb-read-" + std::to_string(::getpid()) + ".provisioning");
    fs::copy_file(DEMO_PROVISIONING, provisioning, fs::copy_options::overwrite_existing);
    ::chmod(provisioning.c_str(), 0600);
    ::setenv("KRD45_PROVISIONING", provisioning.c_str(), 1);

    // Both runs use the same profile and differ only in the backend, so a difference in the
    // results comes from the path through the driver.
    const Read usb = ReadThrough(UsbConfig);
    const Read simulated = ReadThrough("[port.15]\nbackend = simulated\nprofile = " + qrt::test::DemoProfilePath() +
                                       "\n");
    EXPECT_EQ(usb.commands, simulated.commands);
    // Two runs that both failed early would also compare equal; the minimum count and the photo's
    // first bytes rule that out.
    EXPECT_GT(usb.commands, 20u);
    EXPECT_EQ(std::memcmp(&usb.info, &simulated.info, sizeof usb.info), 0);
    EXPECT_EQ(std::memcmp(&usb.photo, &simulated.photo, sizeof usb.photo), 0);
    // FF D8 is the marker that starts a JPEG image.
    EXPECT_EQ(usb.photo.Photo[0], 0xFF);
    EXPECT_EQ(usb.photo.Photo[1], 0xD8);

    ::unsetenv("KRD45_PROVISIONING");
    fs::remove(provisioning);
}

} // namespace
