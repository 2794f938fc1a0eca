#pragma once

#include "platform/mail/message.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// Sending one message through an SMTP server, over libcurl.
namespace mail {

// Error number of a send that did not go through; the description carries
// what went wrong and the server's reply to the step it refused.
inline constexpr long SendFailed = 2500;

struct Server {
    // "host" (port 25) or "host:port"; an IPv6 address in brackets.
    QString address;
    // The login; none when empty (or when the password is).
    QString userId;
    // A file of trusted certificates for the server's TLS; the system's
    // store when empty.
    QString caFile;
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds totalTimeout{30000};
};

// The host and port of an address as Server::address holds it; nullopt when
// it is not a host name, an IPv4 address or a bracketed IPv6 address with an
// optional port of 1 to 65535.
struct HostPort {
    QString host;
    int port;
};
std::optional<HostPort> ParseServerAddress(const QString &address);

// Sends message to its one recipient. The connection is upgraded by
// STARTTLS whenever the server offers it. `password` is asked for just
// before the connection opens and its copy wiped after the send. A login
// (user id and password) goes only over TLS, so a server that offers no
// STARTTLS is refused before any login; with an empty password there is no
// login, and the user id is not sent. No password reaches a log or an error
// text; a failure names the server's own reply to the step it refused.
// Raises core::RuntimeError: InvalidProcedureCall for a message or address
// that BuildMessage or ParseServerAddress refuses, SendFailed for everything
// the connection and the server refuse, time-outs included.
void Send(const Server &server, const Message &message, const std::function<QString()> &password);

} // namespace mail
