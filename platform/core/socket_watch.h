#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <sys/types.h>
#include <vector>

// A bound on a wait for a service's answer, for client libraries that wait
// without one of their own (libpq, pcsc-lite). No Qt: the reader access
// layer uses it too.
namespace core {

// A socket the process holds. The inode names a socket for its whole life,
// where a descriptor number is taken again.
struct OpenSocket {
    int descriptor;
    ino_t inode;
};

std::vector<OpenSocket> OpenSockets();

// While the object lives, the sockets it watches are shut down at the bound
// (shutdown(2); the descriptors stay their owner's), so that a call blocked
// on them returns with a lost connection. One watcher thread serves every
// watch of the process.
class SocketWatch {
public:
    // Which sockets to shut down, judged at the bound.
    using Pick = std::function<bool(const OpenSocket &)>;

    SocketWatch(int socket, std::chrono::milliseconds bound);
    SocketWatch(Pick pick, std::chrono::milliseconds bound);
    ~SocketWatch();
    SocketWatch(const SocketWatch &) = delete;
    SocketWatch &operator=(const SocketWatch &) = delete;

    // The sockets pick takes among those opened after this call: for a
    // connection a library is still making, whose socket only it knows.
    static Pick OpenedFromNow(Pick pick);

    // Whether the bound ran out and the sockets were shut down.
    bool Cut() const;

    struct Entry;

private:
    std::shared_ptr<Entry> entry_;
};

} // namespace core
