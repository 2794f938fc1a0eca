// The card program's side of the virtual reader protocol, against a scripted
// driver on a loopback socket.

#include "tools/vcard/vpcd_link.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Answers "9000" to every command and counts resets.
class EchoChip final : public qrt::sim::Chip {
public:
    const qrt::Bytes &Atr() const override { return atr_; }
    void Reset() override { ++resets; }
    // The answer is the command itself with 90 00 appended, so a test sees both that the bytes
    // arrived whole and that the reply got a length of its own.
    qrt::Bytes Transmit(qrt::ByteView command) override
    {
        qrt::Bytes r(command.begin(), command.end());
        r.push_back(0x90);
        r.push_back(0x00);
        return r;
    }
    int resets = 0;

private:
    qrt::Bytes atr_{0x3B, 0x00};
};

// The driver's end: a listening socket on a free loopback port.
class ScriptedDriver {
public:
    // The port is left at 0, so the system picks a free one, and getsockname reads back which.
    // Once the socket listens, the system completes connections by itself; a test can therefore
    // call Connect first and Accept afterwards on the same thread.
    ScriptedDriver()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(listener_, 1);
        socklen_t length = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &length);
        port = ntohs(a.sin_port);
    }
    ~ScriptedDriver()
    {
        if (peer_ >= 0)
            ::close(peer_);
        ::close(listener_);
    }

    void Accept() { peer_ = ::accept(listener_, nullptr, nullptr); }
    void Send(const qrt::Bytes &bytes)
    {
        ASSERT_EQ(::send(peer_, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    }
    // Blocks until n bytes have come or the link ends, and returns what it got, so a short answer
    // shows up as a failed comparison.
    qrt::Bytes Receive(size_t n)
    {
        qrt::Bytes b(n);
        size_t got = 0;
        while (got < n) {
            const ssize_t r = ::recv(peer_, b.data() + got, n - got, 0);
            if (r <= 0)
                break;
            got += static_cast<size_t>(r);
        }
        b.resize(got);
        return b;
    }
    void HangUp()
    {
        ::close(peer_);
        // Keeps the destructor from closing the same descriptor a second time.
        peer_ = -1;
    }

    uint16_t port = 0;

private:
    int listener_ = -1;
    int peer_ = -1;
};

TEST(VpcdLink, AnswersAtrAndCommandsAndFollowsPower)
{
    ScriptedDriver driver;
    auto link = vcard::VpcdLink::Connect("127.0.0.1", driver.port, 2000);
    ASSERT_TRUE(link);
    driver.Accept();
    EchoChip chip;

    driver.Send({0x00, 0x01, 0x04}); // ATR request
    ASSERT_TRUE(link->ServeOne(chip));
    // The two ATR bytes behind their length, 00 02.
    EXPECT_EQ(driver.Receive(4), (qrt::Bytes{0x00, 0x02, 0x3B, 0x00}));

    driver.Send({0x00, 0x01, 0x01}); // power on: no answer
    ASSERT_TRUE(link->ServeOne(chip));
    driver.Send({0x00, 0x01, 0x02}); // reset
    ASSERT_TRUE(link->ServeOne(chip));
    driver.Send({0x00, 0x01, 0x00}); // power off
    ASSERT_TRUE(link->ServeOne(chip));
    // Power on and reset count one each, power off none.
    EXPECT_EQ(chip.resets, 2);

    driver.Send({0x00, 0x04, 0x00, 0xA4, 0x04, 0x00});
    ASSERT_TRUE(link->ServeOne(chip));
    // The 4 command bytes come back as 6 behind the length 00 06. The comparison also shows that
    // the power messages got no answer, since stray bytes would be read first here.
    EXPECT_EQ(driver.Receive(8), (qrt::Bytes{0x00, 0x06, 0x00, 0xA4, 0x04, 0x00, 0x90, 0x00}));

    driver.Send({0x00, 0x01, 0x07}); // unknown control code
    EXPECT_FALSE(link->ServeOne(chip));
}

TEST(VpcdLink, EndsWhenDriverHangsUp)
{
    ScriptedDriver driver;
    auto link = vcard::VpcdLink::Connect("127.0.0.1", driver.port, 2000);
    ASSERT_TRUE(link);
    driver.Accept();
    // ReadExact takes this byte and waits for the second; the hang-up makes that receive return no
    // data, so ServeOne fails before it has a length.
    driver.Send({0x00}); // half a length, then gone
    driver.HangUp();
    EchoChip chip;
    EXPECT_FALSE(link->ServeOne(chip));
}

TEST(VpcdLink, GivesUpWhenNoDriverListens)
{
    uint16_t port = 0;
    {
        // Lives only for this block: its destructor closes the listener, which leaves a port
        // number that was free a moment ago and now has no listener.
        ScriptedDriver closed;
        port = closed.port;
    }
    // Refused attempts repeat about every 100 ms until the 300 ms have passed, so this covers the
    // retry loop as well as its end.
    EXPECT_FALSE(vcard::VpcdLink::Connect("127.0.0.1", port, 300));
}

} // namespace
