#pragma once

#include "platform/db/datalink.h"

#include <QString>
#include <array>
#include <atomic>
#include <thread>

namespace db::testing {

// A TCP proxy on a loopback port in front of the test cluster, for faults as
// they happen on a network: it passes everything on until told to lose the
// server's answer to a statement (the server has done it; the client sees
// the connection end instead of the answer), or to stop passing anything on
// while every connection stays open (a server gone silent).
//
// It knows just enough of the PostgreSQL protocol to tell a statement from
// the rest: a client message that runs one (a Query other than a PREPARE, or
// a Bind) and the server's ReadyForQuery that ends the answer to it.
class TcpProxy {
public:
    // A proxy in front of the server that connectionString (an init string)
    // names.
    explicit TcpProxy(const QString &connectionString);
    // A proxy in front of any TCP server (mail, directory): Freeze and
    // FreezeOn by the first byte of what the client writes at once (an SMTP
    // command's first letter, an LDAP message's 0x30) work on any protocol.
    TcpProxy(const QString &host, int port);
    ~TcpProxy();
    TcpProxy(const TcpProxy &) = delete;
    TcpProxy &operator=(const TcpProxy &) = delete;

    // The init string that reaches the same database through the proxy.
    QString ProxyConnectionString() const;
    // The proxy's loopback port.
    int Port() const { return port_; }

    // The answers to the next n statements sent are dropped, each with its
    // connection.
    void DropAnswers(int n);
    // The answers to the next n COMMITs sent are dropped, each with its
    // connection: the server has kept the transaction, the client cannot
    // know it.
    void DropCommitAnswers(int n);
    // How many answers have been dropped.
    int Dropped() const { return dropped_; }
    // Nothing passes while frozen, in either direction; new connections are
    // taken and held.
    void Freeze(bool frozen);
    // Freezes as the client sends the nth message of a kind from now on,
    // that message lost: StartupMessage for the start-up packet, else
    // a message type ('p' a password or SASL response, 'Q' a simple query,
    // as the driver's start-up statements go). A message is looked for at
    // the start of what the client writes at once, as libpq sends each of
    // these while it waits for their answer.
    static constexpr char StartupMessage = 0;
    void FreezeOn(char message, int nth = 1);
    // How many messages of a kind (as FreezeOn) the clients have sent.
    int Sent(char message) const { return sent_[uchar(message)]; }

private:
    explicit TcpProxy(const DataLink &server);
    struct Pair;
    void Run();
    void Wake();

    DataLink server_;
    int listen_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::atomic<int> toDrop_{0};
    std::atomic<int> commitsToDrop_{0};
    std::atomic<int> dropped_{0};
    std::atomic<bool> frozen_{false};
    std::atomic<int> freezeMessage_{-1}; // none
    std::atomic<int> freezeCountdown_{0};
    std::array<std::atomic<int>, 256> sent_{};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace db::testing
