// The PC/SC backend against a real PC/SC service with the virtual card.

#include "platform/readeraccess/qrtapi.h"
#include "platform/readeraccess/qrtapi_ext.h"
#include "platform/readeraccess/qrtapi_test_support.h"
#include "platform/readeraccess/virtual_pcsc.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace {

using namespace qrt::test;
namespace fs = std::filesystem;

std::vector<uint8_t> DemoPhoto()
{
    std::ifstream in(fs::path(DemoProfilePath()).parent_path() / "demo-photo.jpg", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PcscReader : public testing::Test {
protected:
    void SetUp() override
    {
        service_ = std::make_unique<VirtualPcsc>(CALVANE_VCARD);
        if (!service_->SkipReason().empty())
            GTEST_SKIP() << service_->SkipReason();
        ASSERT_TRUE(service_->Ready()) << "see the logs in " << service_->LogFolder();
        config_ = std::make_unique<ScopedConfig>(
            "[port.15]\nbackend = pcsc\ncard_reader = Virtual PCD 00 00\nsam_reader = 1\n");
    }

    void TearDown() override
    {
        for (int32_t h = 0; h < 16; ++h)
            QR_Close(h);
        config_.reset();
        if (service_)
            service_->KeepLogs(HasFailure());
        service_.reset();
    }

    std::unique_ptr<VirtualPcsc> service_;
    std::unique_ptr<ScopedConfig> config_;
};

TEST_F(PcscReader, ReadsCardAndAuthenticatesSecurityModule)
{
    const int32_t card = QR_Open(0xFF, 15);
    const int32_t sam = QR_Open(0xFF, 15);
    ASSERT_EQ(card, 0);
    ASSERT_EQ(sam, 1);

    ReaderInfoRecord info{};
    ASSERT_EQ(QR_GetInfo(card, &info), QR_OK);
    EXPECT_EQ(info.CardStatus, QR_CARD_PRESENT);

    CardSessionRecord session{};
    session.CardType = 0x10;
    ASSERT_EQ(QR_StartSession(sam, &session), QR_OK);
    ASSERT_EQ(session.AtrLength, 20);
    EXPECT_EQ(session.Atr[5], 0x41);
    EXPECT_EQ(session.CardType, 0x10);
    EXPECT_TRUE(AuthenticateDemoSam(sam));

    ASSERT_EQ(QR_StartSession(card, &session), QR_OK);
    EXPECT_EQ(session.AtrLength, 13);
    ASSERT_EQ(QR_GetInfo(card, &info), QR_OK);
    EXPECT_EQ(info.CardStatus, QR_CARD_POWERED);

    EXPECT_EQ(SelectIdentity(card), 0x610E) << "61xx reaches the client unchanged";
    ApduRecord r = Command(0x00, 0xC0, 0, 0, {0, 0, 0, 0, 0});
    ASSERT_EQ(QR_ExchangeAPDU(card, &r), QR_OK);
    EXPECT_EQ(r.SW, 0x9000);
    EXPECT_EQ(r.Le, 14);

    int exchanges = 0;
    const auto personal = ReadRegion(card, 1, 0, 424, &exchanges);
    ASSERT_EQ(personal.size(), 424u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&personal[273])), "800513990001");
    const auto photo = ReadRegion(card, 2, 3, 4003, &exchanges);
    EXPECT_EQ(photo, DemoPhoto());

    // A reset is a new session: the selection is gone.
    ASSERT_EQ(QR_StartSession(card, &session), QR_OK);
    r = Command(0xCC, 0x00, 0, 0, {1, 0, 1, 0, 0, 0, 8, 0});
    ASSERT_EQ(QR_ExchangeAPDU(card, &r), QR_OK);
    EXPECT_EQ(r.SW, 0x6985);

    EXPECT_EQ(QR_EndSession(card), QR_OK);
    EXPECT_EQ(QR_ExchangeAPDU(card, &r), QR_E_NO_SESSION);
    EXPECT_EQ(QR_EndSession(sam), QR_OK);
    EXPECT_EQ(QR_Close(sam), QR_OK);
    EXPECT_EQ(QR_Close(card), QR_OK);
}

TEST_F(PcscReader, UnknownReaderFailsOpen)
{
    for (const char *reader : {"No Such Reader", "2", "99999999999999999999999"}) {
        const ScopedConfig wrong("[port.15]\nbackend = pcsc\ncard_reader = " + std::string(reader) +
                                 "\nsam_reader = 1\n");
        EXPECT_EQ(QR_Open(0xFF, 15), QR_E_BACKEND) << reader;
    }
}

} // namespace
