/*
 * Relays bytes between clients on a loopback port and the real server, so that a test can silence
 * the traffic or lose an answer on demand. One thread runs the relay loop and owns the connection
 * pairs; the other methods only set flags and counters it reads, and a byte in the wake pipe gets
 * it out of a blocking poll. Freezing leaves the sockets open, so both sides see silence, while a
 * dropped answer closes both. Client messages are recognised by the start of each chunk received,
 * so a chunk counts once however many messages it carries.
 */
#include "platform/db/testing/tcp_proxy.h"

#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace db::testing {

namespace {

int ListenOnLoopback(int &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    // The port in the address is zero, so the system picks a free one, which getsockname then
    // reads back.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), n) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n) != 0)
        return -1;
    port = ntohs(a.sin_port);
    return fd;
}

int ConnectTo(const QString &host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Only the first IPv4 address found is tried.
    const bool ok = fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) == 0;
    ::freeaddrinfo(found);
    if (!ok && fd >= 0)
        ::close(fd);
    return ok ? fd : -1;
}

bool SendAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        // send may take only part of the data, hence the loop; MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// A server message ReadyForQuery ends the bytes: 'Z', length 5, a status.
bool EndsAnswer(const std::vector<char> &bytes)
{
    const size_t n = bytes.size();
    // The length counts its own four bytes and the status but not the type byte: 4 + 1 = 5, in a
    // message of six bytes.
    return n >= 6 && bytes[n - 6] == 'Z' && bytes[n - 5] == 0 && bytes[n - 4] == 0 && bytes[n - 3] == 0 &&
           bytes[n - 2] == 5;
}

// Whether a client message runs a statement: Bind of the extended protocol,
// or a simple Query other than the PREPARE the driver makes a prepared
// statement with (it runs them as EXECUTE).
bool RunsStatement(const char *bytes, size_t size)
{
    if (size > 0 && bytes[0] == 'B')
        return true;
    if (size < 5 || bytes[0] != 'Q')
        return false;
    // The text starts at offset 5, after the type byte and the four length bytes.
    const QByteArray text = QByteArray(bytes + 5, qsizetype(size - 5)).trimmed().toUpper();
    return !text.startsWith("PREPARE ") && !text.startsWith("DEALLOCATE ");
}

// Whether a client message is the simple Query of a COMMIT.
bool Commits(const char *bytes, size_t size)
{
    return size > 5 && bytes[0] == 'Q' &&
           QByteArray(bytes + 5, qsizetype(size - 5)).trimmed().toUpper().startsWith("COMMIT");
}

// The kind of the client message that bytes begin with: the start-up packet
// (its length, then protocol 3.0), else the message type.
char MessageKind(const char *bytes, size_t size)
{
    // Bytes 4 to 7 hold the version, 0 3 0 0 for 3.0; an SSL or cancel request has another code
    // there and comes out as kind 0.
    if (size >= 8 && bytes[0] == 0 && bytes[4] == 0 && bytes[5] == 3 && bytes[6] == 0 && bytes[7] == 0)
        return TcpProxy::StartupMessage;
    return size > 0 ? bytes[0] : -1;
}

} // namespace

// Owns both sockets of one relayed connection, so erasing a pair closes it towards the client and
// the server alike.
struct TcpProxy::Pair {
    int client = -1;
    int server = -1;
    bool losing = false;    // the answer now coming is to be dropped
    std::vector<char> held; // the part of it that came so far
    ~Pair()
    {
        ::close(client);
        ::close(server);
    }
};

TcpProxy::TcpProxy(const QString &connectionString) : TcpProxy(ParseInitString(connectionString, {})) {}

TcpProxy::TcpProxy(const QString &host, int port)
    : TcpProxy([&] {
          DataLink link;
          link.host = host;
          link.port = port;
          return link;
      }())
{
}

TcpProxy::TcpProxy(const DataLink &server) : server_(server)
{
    listen_ = ListenOnLoopback(port_);
    if (::pipe2(wake_, O_CLOEXEC) != 0)
        wake_[0] = wake_[1] = -1;
    // Started last, since the loop uses the listening socket and the pipe from its first pass.
    thread_ = std::thread([this] { Run(); });
}

TcpProxy::~TcpProxy()
{
    // The flag is set before the wake so that the woken loop sees it, and the descriptors are
    // closed only after the join, when the thread no longer polls them.
    stop_ = true;
    Wake();
    thread_.join();
    ::close(listen_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

QString TcpProxy::ProxyConnectionString() const
{
    DataLink through = server_;
    through.host = QStringLiteral("127.0.0.1");
    through.port = port_;
    return FormatInitString(through);
}

// The next n statements still reach the server; their answers do not reach the client.
void TcpProxy::DropAnswers(int n) { toDrop_ = n; }

void TcpProxy::DropCommitAnswers(int n) { commitsToDrop_ = n; }

void TcpProxy::Freeze(bool frozen)
{
    // Set before the wake: a poll already waiting holds the old set of sockets and must start
    // again to follow the change.
    frozen_ = frozen;
    Wake();
}

void TcpProxy::FreezeOn(char message, int nth)
{
    // The count goes first because the relay thread tests the message before it counts down. With
    // nth 2, the first match passes on and leaves 1, the second reaches 0 and freezes.
    freezeCountdown_ = nth;
    freezeMessage_ = message;
}

void TcpProxy::Wake()
{
    const char c = 0;
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &c, 1);
}

void TcpProxy::Run()
{
    std::vector<std::unique_ptr<Pair>> pairs;
    char buffer[64 * 1024];
    while (!stop_) {
        // The listener and the pipe take entries 0 and 1; pair k has its client at 2 + 2k and its
        // server at 3 + 2k.
        std::vector<pollfd> polled{{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // Read once, so the sockets polled and the early end of the pass below agree even if the
        // flag changes meanwhile.
        const bool frozen = frozen_;
        if (!frozen)
            for (const auto &p : pairs) {
                polled.push_back({p->client, POLLIN, 0});
                polled.push_back({p->server, POLLIN, 0});
            }
        if (::poll(polled.data(), polled.size(), -1) < 0)
            continue;
        if (polled[1].revents) [[maybe_unused]]
            const ssize_t n = ::read(wake_[0], buffer, sizeof buffer);
        // Clients are accepted even while frozen: they connect, then hear nothing.
        if (polled[0].revents & POLLIN) {
            const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = client >= 0 ? ConnectTo(server_.host, server_.port) : -1;
            if (server >= 0) {
                auto pair = std::make_unique<Pair>();
                pair->client = client;
                pair->server = server;
                pairs.push_back(std::move(pair));
            } else if (client >= 0) {
                ::close(client);
            }
        }
        if (frozen)
            continue;
        // Pairs are only marked here and erased after the loop, because the poll entries find them
        // by index. One accepted in this pass lies past those entries and is served from the next.
        std::vector<Pair *> ended;
        for (size_t i = 2; i + 1 < polled.size(); i += 2) {
            Pair &p = *pairs[(i - 2) / 2];
            if (polled[i].revents) {
                const ssize_t n = ::recv(p.client, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    ended.push_back(&p);
                    continue;
                }
                const char kind = MessageKind(buffer, size_t(n));
                // Counted before the freeze check, so a message that is swallowed counts as sent
                // too.
                ++sent_[uchar(kind)];
                if (freezeMessage_ >= 0 && kind == freezeMessage_ && --freezeCountdown_ == 0) {
                    freezeMessage_ = -1;
                    frozen_ = true; // the message never reaches the server
                    // What other pairs have waiting stays in their sockets until the thaw.
                    break;
                }
                // The statement is still passed on, so the server runs it. A COMMIT is a statement
                // as well: it uses up toDrop_ first, and commitsToDrop_ only when that is zero.
                if (!p.losing && RunsStatement(buffer, size_t(n)) && toDrop_ > 0) {
                    --toDrop_;
                    p.losing = true;
                }
                if (!p.losing && Commits(buffer, size_t(n)) && commitsToDrop_ > 0) {
                    --commitsToDrop_;
                    p.losing = true;
                }
                if (!SendAll(p.server, buffer, size_t(n)))
                    ended.push_back(&p);
            }
            if (polled[i + 1].revents) {
                const ssize_t n = ::recv(p.server, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    ended.push_back(&p);
                    continue;
                }
                if (!p.losing) {
                    if (!SendAll(p.client, buffer, size_t(n)))
                        ended.push_back(&p);
                    continue;
                }
                // An answer can span several reads, as one of 70000 bytes must with this buffer,
                // so its end is looked for in all that came so far.
                p.held.insert(p.held.end(), buffer, buffer + n);
                if (EndsAnswer(p.held)) {
                    ++dropped_;
                    // By now the server has finished the statement, yet the client sees only a
                    // lost connection.
                    ended.push_back(&p);
                }
            }
        }
        // A pair can be marked twice in one pass, which the search by pointer tolerates.
        std::erase_if(pairs, [&](const std::unique_ptr<Pair> &p) {
            return std::find(ended.begin(), ended.end(), p.get()) != ended.end();
        });
    }
}

} // namespace db::testing
