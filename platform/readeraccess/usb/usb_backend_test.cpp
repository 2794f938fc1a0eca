// The usb backend: the simulated reader plugged into the emulated bus and
// reached through the driver, one port or two at a time.

#include "platform/readeraccess/usb/usb_backend.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/readeraccess/qrtapi.h"
#include "platform/readeraccess/qrtapi_ext.h"
#include "platform/services/testing/machine_test.h"

namespace {

using namespace qrt;

// The path is joined from two string literals at compile time, so QRTAPI_PROFILE_DIR has to be a
// quoted literal from the build.
const std::string Profile = QRTAPI_PROFILE_DIR "/demo-card.ini";

// A machine with the reader's driver installed, as setup leaves it.
class UsbBackendTest : public services::testing::MachineTest {
protected:
    UsbBackendTest() : MachineTest({false, kernel::SchedulerMode::Worker})
    {
        InstallDriverService("Quendel", "Quendel");
    }

    // Fills in only the two fields the tests vary and calls the backend factory directly, so no
    // configuration file takes part. A null result means failure, with the reason in error.
    static std::unique_ptr<Backend> Make(const std::string &file, int32_t &error)
    {
        PortConfig config;
        config.backend = "usb";
        config.profile = file;
        return MakeUsbBackend(config, error);
    }
};

// A SELECT by name: the fifth byte, 0x0A, announces the ten identifier bytes that follow, so the
// command is 15 bytes long. It carries no expected length, so the card announces its answer by
// status instead of sending it.
const Bytes SelectIdentity = {0x00, 0xA4, 0x04, 0x00, 0x0A, 0xA0, 0x00, 0x00, 0x00, 0x74, 0x4A, 0x50, 0x4E, 0x00, 0x10};

TEST_F(UsbBackendTest, TheCardAndTheModuleAnswerThroughTheDriver)
{
    int32_t error = QR_OK;
    auto backend = Make(Profile, error);
    ASSERT_TRUE(backend) << error;
    auto card = backend->Open(Role::Card, error);
    auto sam = backend->Open(Role::Sam, error);
    ASSERT_TRUE(card && sam);

    uint8_t status = 0;
    EXPECT_EQ(card->CardStatus(status), QR_OK);
    EXPECT_EQ(status, QR_CARD_PRESENT);
    Bytes response;
    // A card that is present but not started has to refuse exchanges; the powered status is
    // checked only after Start.
    EXPECT_EQ(card->Transmit(SelectIdentity, response), QR_E_NO_SESSION) << "not powered yet";

    Bytes cardAtr, samAtr;
    ASSERT_EQ(card->Start(cardAtr), QR_OK);
    ASSERT_EQ(sam->Start(samAtr), QR_OK);
    EXPECT_EQ(cardAtr.size(), 13u) << "the card's own ATR";
    EXPECT_GE(samAtr.size(), 19u);
    EXPECT_EQ(card->CardStatus(status), QR_OK);
    EXPECT_EQ(status, QR_CARD_POWERED);

    ASSERT_EQ(card->Transmit(SelectIdentity, response), QR_OK);
    // Guards the index below: with fewer than two bytes, size() - 2 would wrap around.
    ASSERT_GE(response.size(), 2u);
    EXPECT_EQ(response[response.size() - 2], 0x61) << "more data for GET RESPONSE";
    // The last byte asks for 8 random bytes; with the two status bytes that makes the 10 expected
    // below.
    ASSERT_EQ(sam->Transmit(Bytes{0x80, 0x84, 0x00, 0x00, 0x08}, response), QR_OK);
    EXPECT_EQ(response.size(), 10u) << "a challenge and 9000";
    // Ending the session powers the card down but leaves the handle open, so the next Transmit
    // fails for want of a session.
    card->end();
    EXPECT_EQ(card->Transmit(SelectIdentity, response), QR_E_NO_SESSION);
}

TEST_F(UsbBackendTest, TwoPortsOpenAtOnceHaveAReaderEachAndAClosedPortsReaderStays)
{
    int32_t error = QR_OK;
    auto first = Make(Profile, error);
    auto second = Make(Profile, error);
    ASSERT_TRUE(first && second);
    auto a = first->Open(Role::Card, error);
    auto b = second->Open(Role::Card, error);
    ASSERT_TRUE(a && b);
    Bytes atr;
    EXPECT_EQ(a->Start(atr), QR_OK);
    Bytes response;
    // Only the card behind the first port was started. If both ports shared one reader, this
    // exchange would succeed.
    EXPECT_EQ(b->Transmit(SelectIdentity, response), QR_E_NO_SESSION) << "its own card, not powered";
    a.reset();
    first.reset();
    auto again = Make(Profile, error);
    ASSERT_TRUE(again);
    auto c = again->Open(Role::Card, error);
    // No Start comes before this exchange, so it can succeed only on the reader the first port
    // left behind. A newly plugged reader would answer QR_E_NO_SESSION.
    EXPECT_EQ(c->Transmit(SelectIdentity, response), QR_OK) << "the first port's reader, its card still powered";
}

TEST_F(UsbBackendTest, ABadProfileGivesTheBackendError)
{
    int32_t error = QR_OK;
    EXPECT_FALSE(Make("/nonexistent/card.ini", error));
    EXPECT_EQ(error, QR_E_BACKEND);
}

// A machine where the reader was never installed, or whose driver's image
// is not there.
class UsbBackendWithoutDriverTest : public services::testing::MachineTest {
protected:
    UsbBackendWithoutDriverTest() : MachineTest({false, kernel::SchedulerMode::Worker}) {}
};

TEST_F(UsbBackendWithoutDriverTest, AMissingDriverGivesTheBackendError)
{
    // The round without a driver has to come first, as the service installed in the second round
    // stays on the machine. That second round has a service entry whose image cannot be loaded,
    // and both must end in the same error.
    for (const bool installed : {false, true}) {
        if (installed)
            InstallDriverService("Quendel", "NoSuchQuendel");
        PortConfig config;
        config.backend = "usb";
        config.profile = Profile;
        int32_t error = QR_OK;
        EXPECT_FALSE(MakeUsbBackend(config, error)) << installed;
        EXPECT_EQ(error, QR_E_BACKEND);
    }
}

} // namespace
