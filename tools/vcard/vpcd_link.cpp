/*
 * Carries a simulated chip's side of a length-prefixed protocol over a TCP socket. Connect yields
 * a link that owns its socket, and ServeOne then handles one message at a time: it reads the
 * length and the body through ReadExact, lets the chip act on them and returns any reply through
 * Send. A false from ServeOne is final for the link, because the place in the byte stream may be
 * lost.
 */
#include "tools/vcard/vpcd_link.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace vcard {

namespace {

enum Control : uint8_t { PowerOff = 0, PowerOn = 1, Reset = 2, AtrRequest = 4 };

// Without these every command waits for the peer's delayed acknowledgement.
void LowLatency(int fd)
{
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
}

} // namespace

std::optional<VpcdLink> VpcdLink::Connect(const std::string &host, uint16_t port, int waitMs)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // Only a numeric IPv4 address passes; a name such as "localhost" fails here at once, without
    // any retry.
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (true) {
        // A fresh socket for each attempt, as the state of one whose connect failed is not
        // specified.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return std::nullopt;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
            LowLatency(fd);
            return VpcdLink(fd);
        }
        ::close(fd);
        // Tested after the attempt, so even a wait of 0 tries once.
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The -1 left behind keeps the moved-from link's destructor from closing the descriptor the new
// link now owns.
VpcdLink::VpcdLink(VpcdLink &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

VpcdLink::~VpcdLink()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool VpcdLink::ReadExact(uint8_t *buffer, size_t length)
{
    // A stream may deliver a message in pieces, so the read goes on until the full length is
    // there.
    while (length > 0) {
        const ssize_t n = ::recv(fd_, buffer, length, 0);
        if (n <= 0)
            return false;
        buffer += n;
        length -= static_cast<size_t>(n);
    }
    // The kernel drops quick acknowledgement after each receive.
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
    return true;
}

bool VpcdLink::Send(qrt::ByteView bytes)
{
    // Length and body share one buffer, so that with TCP_NODELAY the two length bytes do not go
    // out as a packet of their own. 258 bytes give the prefix 01 02.
    qrt::Bytes message{static_cast<uint8_t>(bytes.size() >> 8), static_cast<uint8_t>(bytes.size() & 0xFF)};
    message.insert(message.end(), bytes.begin(), bytes.end());
    size_t sent = 0;
    while (sent < message.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE would end the
        // process.
        const ssize_t n = ::send(fd_, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool VpcdLink::ServeOne(qrt::sim::Chip &chip)
{
    uint8_t header[2];
    if (!ReadExact(header, sizeof header))
        return false;
    qrt::Bytes message(static_cast<size_t>(header[0] << 8 | header[1]));
    // A zero length is refused here, which is why message[0] can be read below.
    if (message.empty() || !ReadExact(message.data(), message.size()))
        return false;
    if (message.size() > 1)
        return Send(chip.Transmit(message));
    switch (message[0]) {
    case PowerOn:
    case Reset: chip.Reset(); return true;
    // The chip keeps its state at power off; the next power on resets it.
    case PowerOff: return true;
    case AtrRequest: return Send(chip.Atr());
    default: return false;
    }
}

} // namespace vcard
