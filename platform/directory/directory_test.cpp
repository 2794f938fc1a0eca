/*
 * Tests the search against a running test server, directly and through a proxy that can stop
 * passing data, and against a local listener that never answers. Those tests share a fixture that
 * finds the server's port and skips them when there is none. The encoding of the paged control is
 * tested apart from it and needs no server.
 */
#include "platform/directory/directory.h"

#include "platform/directory/testing/test_server.h"

#include "platform/core/runtime_error.h"
#include "platform/core/testing/error_of.h"
#include "platform/db/testing/tcp_proxy.h"

#include <QElapsedTimer>
#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace directory {
namespace {

// The tests read entries by position in this list: e[0] is cn, e[1] mail, e[2] department, e[3]
// mobile and e[4] telephoneNumber. A change of order breaks them.
const QStringList Attributes = {"cn", "mail", "department", "mobile", "telephoneNumber"};

// A server that takes connections and never answers: the kernel completes
// the handshake, nobody reads.
class SilentServer {
public:
    // Binds to port 0, so the kernel picks a free one, and getsockname reads it back. If any step
    // fails the port stays 0, which the test must check before use.
    SilentServer()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr *>(&address), length) == 0 && ::listen(fd_, 4) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~SilentServer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

class DirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        port = testing::TestServerPort();
        // Skipping in SetUp keeps the test body from running at all.
        if (port == 0)
            GTEST_SKIP() << "no test directory server runs; ctest starts one";
    }
    Query ServerQuery() const
    {
        Query q;
        q.host = QStringLiteral("127.0.0.1");
        q.port = port;
        q.attributes = Attributes;
        return q;
    }
    int port = 0;
};

TEST_F(DirectoryTest, APagedSearchFromTheRootReadsEveryObjectPastTheSizeLimit)
{
    const std::vector<Entry> entries = Search(ServerQuery());
    ASSERT_EQ(int(entries.size()), testing::TestServerEntries());
    // Objects without a name come back too, without one.
    EXPECT_FALSE(entries.front()[0].has_value());
    int lees = 0;
    for (const Entry &e : entries) {
        ASSERT_EQ(e.size(), size_t(Attributes.size()));
        if (e[0] == QStringLiteral("Staff 007")) {
            EXPECT_EQ(e[1], QStringLiteral("staff007@calvane.test"));
            EXPECT_EQ(e[2], QStringLiteral("D0"));
            EXPECT_EQ(e[3], QStringLiteral("012-007"));
            EXPECT_EQ(e[4], QStringLiteral("03-007"));
        }
        // Two objects share this name. Each must come back as an entry of its own, in the server's
        // order, so the counter picks the address expected next.
        if (e[0] == QStringLiteral("Lee Wong")) {
            EXPECT_EQ(e[1], ++lees == 1 ? QStringLiteral("lee.first@calvane.test")
                                        : QStringLiteral("lee.second@calvane.test"));
        }
        // Letters outside ASCII show that names and values are decoded as UTF-8.
        if (e[0] == QStringLiteral("Zoë Ångström")) {
            EXPECT_EQ(e[2], QStringLiteral("Forsøg"));
        }
        // Attributes the object lacks must be nothing, not empty strings.
        if (e[0] == QStringLiteral("Bare Name")) {
            EXPECT_FALSE(e[1] || e[2] || e[3] || e[4]);
        }
    }
    EXPECT_EQ(lees, 2);
}

TEST_F(DirectoryTest, SmallPagesGiveTheSameObjects)
{
    Query q = ServerQuery();
    // Pages of 7 instead of the default 99 need more round trips with a cookie; an object lost or
    // repeated between pages would change the total.
    q.pageSize = 7;
    EXPECT_EQ(int(Search(q).size()), testing::TestServerEntries());
}

TEST_F(DirectoryTest, UnreachableServersAndBadNamesRaiseAfterTheTimeout)
{
    SilentServer silent;
    ASSERT_NE(silent.Port(), 0);
    // The first case connects and then waits for a bind reply that never comes. The last three
    // names fail IsHostName, so no connection is tried for them.
    const struct {
        QString host;
        int port;
    } cases[] = {
        {QStringLiteral("127.0.0.1"), silent.Port()},
        {QStringLiteral("127.0.0.1"), 1},
        {QStringLiteral("host/../x"), port},
        {QStringLiteral("a b"), port},
        {QString(), port},
    };
    for (const auto &c : cases) {
        Query q = ServerQuery();
        q.host = c.host;
        q.port = c.port;
        // Keeps the silent server from holding the test for the default ten seconds.
        q.timeout = std::chrono::milliseconds(500);
        EXPECT_EQ(core::testing::ErrorOf([&] { Search(q); }), core::errors::Unspecified) << c.host.toStdString();
    }
}

// A server that falls silent at each step, through a proxy that stops
// passing anything on (every LDAP message starts 0x30): the lookup ends
// within its bound with a message.
TEST_F(DirectoryTest, AServerThatFallsSilentAtAnyStepEndsWithinTheBound)
{
    // The counts follow the order of the exchange: 1 stops at the bind, 2 at the first search, 3
    // at the request for the next page. A bind that times out is reported as an unreachable
    // server, not as a refusal.
    const struct {
        const char *name;
        std::function<void(db::testing::TcpProxy &)> silence;
        const char *said;
    } steps[] = {
        {"connecting", [](db::testing::TcpProxy &p) { p.Freeze(true); }, "Cannot reach the directory server"},
        {"the bind", [](db::testing::TcpProxy &p) { p.FreezeOn(0x30, 1); }, "Cannot reach the directory server"},
        {"the search", [](db::testing::TcpProxy &p) { p.FreezeOn(0x30, 2); }, "The directory search failed"},
        {"a later page", [](db::testing::TcpProxy &p) { p.FreezeOn(0x30, 3); }, "The directory search failed"},
    };
    for (const auto &step : steps) {
        db::testing::TcpProxy proxy(QStringLiteral("127.0.0.1"), port);
        // Set before the search starts, so that even the connecting step meets a silent proxy.
        step.silence(proxy);
        Query q = ServerQuery();
        q.port = proxy.Port();
        // Small pages make the search ask for a later page, without which the last step would
        // never be reached.
        q.pageSize = 7;
        q.timeout = std::chrono::milliseconds(500);
        QElapsedTimer waited;
        waited.start();
        try {
            Search(q);
            ADD_FAILURE() << step.name << ": no error";
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.Number(), core::errors::Unspecified) << step.name;
            // Only the start is compared, because Fail appends the library's own error text after
            // a colon.
            EXPECT_TRUE(e.Description().startsWith(QLatin1String(step.said)))
                << step.name << ": " << e.Description().toStdString();
        }
        // Leaves room above the 500 ms timeout for slow machines, yet stays far below the default
        // of ten seconds.
        EXPECT_LT(waited.elapsed(), 2500) << step.name;
    }
}

TEST(DirectoryControlTest, PagedControlValuesRoundTripAndBadOnesAreRefused)
{
    const QByteArray longCookie(300, 'c'); // its length takes the long form
    // The sizes cover an integer of one byte (99), one of two bytes (300) and one that needs a
    // leading zero byte to stay positive (128).
    for (const auto &[size, cookie] :
         {std::pair{99, QByteArray("\x01\x02")}, std::pair{300, longCookie}, std::pair{128, QByteArray()}}) {
        const std::optional<PagedResponse> page = DecodePagedResponse(EncodePagedRequest(size, cookie));
        ASSERT_TRUE(page) << size;
        EXPECT_EQ(page->estimate, size);
        EXPECT_EQ(page->cookie, cookie);
    }
    // A sequence of five bytes: 02 01 63 is the integer 99 and 04 00 the empty cookie. The
    // explicit length 7 keeps the final zero byte, where a plain C string would end.
    EXPECT_EQ(EncodePagedRequest(99, {}), QByteArray("\x30\x05\x02\x01\x63\x04\x00", 7));
    // In order: no bytes, a tag without a length, content cut short, the wrong tag, a four-byte
    // length far beyond the data, and a valid value with one byte too many.
    for (const QByteArray &bad :
         {QByteArray(), QByteArray("\x30"), QByteArray("\x30\x05\x02\x01"), QByteArray("\x04\x00", 2),
          QByteArray("\x30\x84\xff\xff\xff\xff\x02", 7), QByteArray("\x30\x05\x02\x01\x63\x04\x00\x00", 8)})
        EXPECT_FALSE(DecodePagedResponse(bad)) << bad.toHex().toStdString();
}

} // namespace
} // namespace directory
