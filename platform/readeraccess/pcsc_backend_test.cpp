// The PC/SC backend against a real PC/SC service: the test starts its own
// pcscd with the virtual reader driver and the virtual card program behind
// it, and stops both when it ends, however it ends.

#include <PCSC/winscard.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "qrtapi.h"
#include "qrtapi_ext.h"
#include "qrtapi_test_support.h"

namespace {

using namespace qrt::test;
namespace fs = std::filesystem;

const fs::path pcscd = "/usr/sbin/pcscd";
const fs::path vpcdDriver = "/usr/lib/pcsc/drivers/serial/libifdvpcd.so";

// A child process that ends with the test: SIGTERM at scope exit, and at the
// test process's own death too, so no service outlives a crashed test.
class Child {
public:
    Child(std::vector<std::string> argv, const fs::path &log)
    {
        m_pid = ::fork();
        if (m_pid != 0)
            return;
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        std::vector<char *> args;
        for (auto &a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }

    ~Child()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        for (int i = 0; i < 50; ++i) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }

    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

private:
    pid_t m_pid = -1;
};

bool otherPcscdRunning()
{
    std::ifstream pidFile("/run/pcscd/pcscd.pid");
    pid_t pid = 0;
    return pidFile >> pid && pid > 0 && ::kill(pid, 0) == 0;
}

// Both virtual readers listed with a card in them.
bool readersReady(std::chrono::seconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
        SCARDCONTEXT context = 0;
        if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) == SCARD_S_SUCCESS) {
            SCARD_READERSTATE states[2] = {};
            states[0].szReader = "Virtual PCD 00 00";
            states[1].szReader = "Virtual PCD 00 01";
            const bool present = SCardGetStatusChange(context, 0, states, 2) == SCARD_S_SUCCESS
                                 && (states[0].dwEventState & SCARD_STATE_PRESENT)
                                 && (states[1].dwEventState & SCARD_STATE_PRESENT);
            SCardReleaseContext(context);
            if (present)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

std::vector<uint8_t> demoPhoto()
{
    std::ifstream in(fs::path(demoProfilePath()).parent_path() / "demo-photo.jpg", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PcscReader : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(pcscd) || !fs::exists(vpcdDriver))
            GTEST_SKIP() << "pcscd or the virtual reader driver is not installed";
        if (otherPcscdRunning())
            GTEST_SKIP() << "a PC/SC service not started by this test is running";
        m_dir = fs::temp_directory_path() / ("qrtapi-pcsc-" + std::to_string(::getpid()));
        fs::create_directories(m_dir / "reader.conf.d");
        std::ofstream(m_dir / "reader.conf.d" / "vpcd")
            << "FRIENDLYNAME \"Virtual PCD\"\nDEVICENAME /dev/null:0x8C7B\nLIBPATH " << vpcdDriver.string()
            << "\nCHANNELID 0x8C7B\n";
        m_pcscd = std::make_unique<Child>(
            std::vector<std::string>{pcscd.string(), "-f", "-c", (m_dir / "reader.conf.d").string()},
            m_dir / "pcscd.log");
        m_card = std::make_unique<Child>(
            std::vector<std::string>{CALVANE_VCARD, "--profile", demoProfilePath(), "--wait-ms", "20000"},
            m_dir / "vcard.log");
        ASSERT_TRUE(readersReady(std::chrono::seconds(25))) << "see the logs in " << m_dir;
        m_config = std::make_unique<ScopedConfig>(
            "[port.15]\nbackend = pcsc\ncard_reader = Virtual PCD 00 00\nsam_reader = 1\n");
    }

    void TearDown() override
    {
        for (int32_t h = 0; h < 16; ++h)
            QR_Close(h);
        m_config.reset();
        m_card.reset();
        m_pcscd.reset();
        if (!m_dir.empty() && !HasFailure())
            fs::remove_all(m_dir);
    }

    fs::path m_dir;
    std::unique_ptr<Child> m_pcscd;
    std::unique_ptr<Child> m_card;
    std::unique_ptr<ScopedConfig> m_config;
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
    EXPECT_TRUE(authenticateDemoSam(sam));

    ASSERT_EQ(QR_StartSession(card, &session), QR_OK);
    EXPECT_EQ(session.AtrLength, 13);
    ASSERT_EQ(QR_GetInfo(card, &info), QR_OK);
    EXPECT_EQ(info.CardStatus, QR_CARD_POWERED);

    EXPECT_EQ(selectIdentity(card), 0x610E) << "61xx reaches the client unchanged";
    ApduRecord r = command(0x00, 0xC0, 0, 0, {0, 0, 0, 0, 0});
    ASSERT_EQ(QR_ExchangeAPDU(card, &r), QR_OK);
    EXPECT_EQ(r.SW, 0x9000);
    EXPECT_EQ(r.Le, 14);

    int exchanges = 0;
    const auto personal = readRegion(card, 1, 0, 424, &exchanges);
    ASSERT_EQ(personal.size(), 424u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&personal[273])), "800513990001");
    const auto photo = readRegion(card, 2, 3, 4003, &exchanges);
    EXPECT_EQ(photo, demoPhoto());

    // A reset is a new session: the selection is gone.
    ASSERT_EQ(QR_StartSession(card, &session), QR_OK);
    r = command(0xCC, 0x00, 0, 0, {1, 0, 1, 0, 0, 0, 8, 0});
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
    const ScopedConfig wrong("[port.15]\nbackend = pcsc\ncard_reader = No Such Reader\nsam_reader = 1\n");
    EXPECT_EQ(QR_Open(0xFF, 15), QR_E_BACKEND);
}

} // namespace
