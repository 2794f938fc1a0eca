// The PC/SC backend against a real PC/SC service with the virtual card.

#include "platform/readeraccess/qrtapi.h"
#include "platform/readeraccess/qrtapi_ext.h"
#include "platform/readeraccess/qrtapi_test_support.h"
#include "platform/readeraccess/virtual_pcsc.h"

#include "platform/core/socket_watch.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <set>
#include <vector>

namespace {

using namespace qrt::test;
namespace fs = std::filesystem;

// The bytes expected from the card, from the picture beside the demo profile. A file that cannot
// be opened gives an empty vector.
std::vector<uint8_t> DemoPhoto()
{
    std::ifstream in(fs::path(DemoProfilePath()).parent_path() / "demo-photo.jpg", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starts a service for each test and configures port 15 with the card's reader by name and the
// security module's by index, so both ways of naming a reader are used.
class PcscReader : public testing::Test {
protected:
    void SetUp() override
    {
        service_ = std::make_unique<VirtualPcsc>(CALVANE_VCARD);
        // A skip or a failed assertion here leaves out the test body, but TearDown still runs,
        // then with config_ empty.
        if (!service_->SkipReason().empty())
            GTEST_SKIP() << service_->SkipReason();
        ASSERT_TRUE(service_->Ready()) << "see the logs in " << service_->LogFolder();
        config_ = std::make_unique<ScopedConfig>(
            "[port.15]\nbackend = pcsc\ncard_reader = Virtual PCD 00 00\nsam_reader = 1\n");
    }

    void TearDown() override
    {
        // An assertion can end a test with handles open. They are closed while the service still
        // runs, so their disconnects and releases get an answer.
        for (int32_t h = 0; h < 16; ++h)
            QR_Close(h);
        config_.reset();
        // Whether to keep the logs must be settled before the service object goes.
        if (service_)
            service_->KeepLogs(HasFailure());
        service_.reset();
    }

    std::unique_ptr<VirtualPcsc> service_;
    std::unique_ptr<ScopedConfig> config_;
};

// One pass through a real session. The first open gives the card as handle 0, the second the
// security module as handle 1. The card is reported present before its session starts and powered
// after.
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
    // 0x610E announces 0x0E, that is 14, waiting bytes; GET RESPONSE (INS C0) fetches them, hence
    // the 14 in Le below.
    ApduRecord r = Command(0x00, 0xC0, 0, 0, {0, 0, 0, 0, 0});
    ASSERT_EQ(QR_ExchangeAPDU(card, &r), QR_OK);
    EXPECT_EQ(r.SW, 0x9000);
    EXPECT_EQ(r.Le, 14);

    int exchanges = 0;
    const auto personal = ReadRegion(card, 1, 0, 424, &exchanges);
    ASSERT_EQ(personal.size(), 424u);
    // Compares up to the first zero byte after offset 273; the size assertion above keeps the
    // index within the region.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&personal[273])), "800513990001");
    const auto photo = ReadRegion(card, 2, 3, 4003, &exchanges);
    EXPECT_EQ(photo, DemoPhoto());

    // A reset is a new session: the selection is gone.
    ASSERT_EQ(QR_StartSession(card, &session), QR_OK);
    r = Command(0xCC, 0x00, 0, 0, {1, 0, 1, 0, 0, 0, 8, 0});
    ASSERT_EQ(QR_ExchangeAPDU(card, &r), QR_OK);
    // A refusal by the card is still a completed exchange: the call returns QR_OK and the refusal
    // is in SW.
    EXPECT_EQ(r.SW, 0x6985);

    EXPECT_EQ(QR_EndSession(card), QR_OK);
    EXPECT_EQ(QR_ExchangeAPDU(card, &r), QR_E_NO_SESSION);
    EXPECT_EQ(QR_EndSession(sam), QR_OK);
    EXPECT_EQ(QR_Close(sam), QR_OK);
    EXPECT_EQ(QR_Close(card), QR_OK);
}

// The rows fail in three ways: a name that matches nothing, an index just past the two readers,
// and a number with too many digits for an index.
TEST_F(PcscReader, UnknownReaderFailsOpen)
{
    for (const char *reader : {"No Such Reader", "2", "99999999999999999999999"}) {
        const ScopedConfig wrong("[port.15]\nbackend = pcsc\ncard_reader = " + std::string(reader) +
                                 "\nsam_reader = 1\n");
        EXPECT_EQ(QR_Open(0xFF, 15), QR_E_BACKEND) << reader;
    }
}

// The library's functions, as its header declares them.
std::set<std::string> DeclaredFunctions()
{
    std::ifstream in(QRTAPI_HEADER);
    const std::string header{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A plain text match: any name starting with QR_ and followed by a parenthesis counts, so
    // QR_Open( is taken and a bare QR_OK is not. The set folds repeats.
    const std::regex declaration(R"(\b(QR_\w+)\s*\()");
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(header.begin(), header.end(), declaration); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

// How far a step goes before the service falls silent.
enum class Before { Nothing, Open, Session };

// One row of the table below: the state to reach while the service still answers, the call to make
// once it is silent, and its result. The handle passed is -1 when nothing was opened.
struct SilentCall {
    const char *function;
    const char *what;
    Before before;
    std::function<int32_t(int32_t card)> call;
    int32_t expected;
};

// Every function of the library with the service hanging at its call: the
// call ends once the answer timeout has passed, not before and not long
// after, and once the service answers again the next handles read the card,
// with no socket left behind.
TEST_F(PcscReader, EveryCallToAServiceThatHangsEndsAtTheAnswerTimeout)
{
    const ScopedConfig oneSecond(
        "[port.15]\nbackend = pcsc\ncard_reader = Virtual PCD 00 00\nsam_reader = 1\nanswer_timeout = 1\n");
    const SilentCall calls[] = {
        {"QR_Open", "the first open", Before::Nothing, [](int32_t) { return QR_Open(0xFF, 15); }, QR_E_BACKEND},
        {"QR_StartSession", "powering the card", Before::Open,
         [](int32_t card) {
             CardSessionRecord session{};
             return QR_StartSession(card, &session);
         },
         QR_E_TRANSMIT},
        {"QR_StartSession", "resetting the card", Before::Session,
         [](int32_t card) {
             CardSessionRecord session{};
             return QR_StartSession(card, &session);
         },
         QR_E_TRANSMIT},
        {"QR_ExchangeAPDU", "a command", Before::Session,
         [](int32_t card) {
             ApduRecord r = Command(0x00, 0xA4, 0x04, 0x00, {0xA0, 0, 0, 0, 0x74, 0x4A, 0x50, 0x4E, 0});
             return QR_ExchangeAPDU(card, &r);
         },
         QR_E_TRANSMIT},
        {"QR_GetInfo", "the reader's state", Before::Open,
         [](int32_t card) {
             ReaderInfoRecord info{};
             return QR_GetInfo(card, &info);
         },
         QR_E_TRANSMIT},
        {"QR_GetInfo", "the card's state", Before::Session,
         [](int32_t card) {
             ReaderInfoRecord info{};
             return QR_GetInfo(card, &info);
         },
         QR_E_TRANSMIT},
        {"QR_EndSession", "leaving the card", Before::Session, [](int32_t card) { return QR_EndSession(card); }, QR_OK},
        {"QR_Close", "the release", Before::Open, [](int32_t card) { return QR_Close(card); }, QR_OK},
    };
    std::set<std::string> covered;
    for (const SilentCall &c : calls)
        covered.insert(c.function);
    // Ties the table to the header: a function newly declared there fails the test until it has a
    // row.
    EXPECT_EQ(covered, DeclaredFunctions()) << "every function of the library needs a row";

    // Counted with no handle open, as the level each round must return to.
    const size_t socketsBefore = core::OpenSockets().size();
    for (const SilentCall &c : calls) {
        SCOPED_TRACE(std::string(c.function) + ", " + c.what);
        int32_t card = -1;
        if (c.before != Before::Nothing) {
            card = QR_Open(0xFF, 15);
            ASSERT_EQ(card, 0);
        }
        if (c.before == Before::Session) {
            CardSessionRecord session{};
            ASSERT_EQ(QR_StartSession(card, &session), QR_OK);
        }
        service_->Silence();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(c.call(card), c.expected);
        // Taken before Resume, so waking the service is not part of the measured time.
        const auto took = std::chrono::steady_clock::now() - start;
        service_->Resume();
        // The time-out is one second; 900 ms allows for timer inaccuracy. The upper limit leaves
        // room for a slow machine but fails a call that waits out the time-out four times.
        EXPECT_GE(took, std::chrono::milliseconds(900)) << "the call never waited for the service";
        EXPECT_LT(took, std::chrono::seconds(4));
        // The timed-out context stays unusable after Resume, so its handle has to go. Closing all
        // of them also frees number 0, which the next open is expected to get.
        for (int32_t h = 0; h < 16; ++h)
            QR_Close(h);

        const int32_t again = QR_Open(0xFF, 15);
        ASSERT_EQ(again, 0);
        CardSessionRecord session{};
        ASSERT_EQ(QR_StartSession(again, &session), QR_OK);
        EXPECT_EQ(SelectIdentity(again), 0x610E);
        EXPECT_EQ(QR_Close(again), QR_OK);
        // Checked after the close, so it covers the timed-out connection as well as the one just
        // used.
        EXPECT_EQ(core::OpenSockets().size(), socketsBefore) << "a socket to the service was left open";
    }
}

TEST_F(PcscReader, AnAnswerTimeoutOutsideItsRangeIsAConfigurationError)
{
    // 0 and 601 lie just outside the range of 1 to 600 and -1 is below it; "10s" has text after
    // the number, the empty value has no digits, and the last does not fit an int. None may fall
    // back to the default of ten seconds.
    for (const char *timeout : {"0", "601", "-1", "10s", "", "99999999999999999999"}) {
        const ScopedConfig wrong("[port.15]\nbackend = pcsc\ncard_reader = 0\nsam_reader = 1\nanswer_timeout = " +
                                 std::string(timeout) + "\n");
        EXPECT_EQ(QR_Open(0xFF, 15), QR_E_CONFIG) << timeout;
    }
}

} // namespace
