/*
 * Runs watches with short bounds against real socket pairs and looks at what still gets through.
 * The tests cover a wait that is cut, a watch that ends before its bound, and a pick limited to
 * sockets opened after a given moment.
 */
#include "platform/core/socket_watch.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace core {
namespace {

using namespace std::chrono_literals;

class SocketPair {
public:
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends_), 0); }
    ~SocketPair()
    {
        ::close(ends_[0]);
        ::close(ends_[1]);
    }
    SocketPair(const SocketPair &) = delete;
    SocketPair &operator=(const SocketPair &) = delete;

    int Near() const { return ends_[0]; }
    int Far() const { return ends_[1]; }
    // Whether a byte still goes from the far end to the near one.
    bool Carries() const
    {
        // MSG_NOSIGNAL makes a send to a shut-down peer fail instead of raising SIGPIPE, which
        // would end the test program. MSG_DONTWAIT keeps recv from blocking.
        char byte = 'x';
        return ::send(Far(), &byte, 1, MSG_NOSIGNAL) == 1 && ::recv(Near(), &byte, 1, MSG_DONTWAIT) == 1;
    }

private:
    int ends_[2] = {-1, -1};
};

TEST(SocketWatch, AWaitOnASilentPeerEndsAtTheBound)
{
    const SocketPair pair;
    const auto start = std::chrono::steady_clock::now();
    // Declared after the pair, so the watch ends before the pair closes its descriptors.
    const SocketWatch watch(pair.Near(), 300ms);
    char byte = 0;
    EXPECT_EQ(::recv(pair.Near(), &byte, 1, 0), 0) << "the wait ends as on a closed connection";
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 290ms);
    EXPECT_LT(took, 3s);
    EXPECT_TRUE(watch.Cut());
}

TEST(SocketWatch, AnAnswerWithinTheBoundLeavesTheSocketAlone)
{
    const SocketPair pair;
    {
        const SocketWatch watch(pair.Near(), 200ms);
        EXPECT_TRUE(pair.Carries());
        EXPECT_FALSE(watch.Cut());
    }
    // Sleeps past the 200 ms bound: an entry left behind by the destructor would be cut by now.
    std::this_thread::sleep_for(400ms);
    EXPECT_TRUE(pair.Carries()) << "a watch that ended never cuts";
}

TEST(SocketWatch, OpenedFromNowCutsOnlyTheSocketsMadeSince)
{
    const SocketPair before;
    // The inner pick takes everything, so only the inodes noted here tell the two pairs apart.
    const SocketWatch::Pick opened = SocketWatch::OpenedFromNow([](const OpenSocket &) { return true; });
    const SocketPair since;
    const auto inode = [](int descriptor) {
        for (const OpenSocket &socket : OpenSockets())
            if (socket.descriptor == descriptor)
                return socket.inode;
        return ino_t(0);
    };
    EXPECT_FALSE(opened({before.Near(), inode(before.Near())}));
    EXPECT_TRUE(opened({since.Near(), inode(since.Near())}));

    const SocketWatch watch(opened, 100ms);
    std::this_thread::sleep_for(400ms);
    EXPECT_TRUE(watch.Cut());
    EXPECT_TRUE(before.Carries());
    EXPECT_FALSE(since.Carries());
}

} // namespace
} // namespace core
