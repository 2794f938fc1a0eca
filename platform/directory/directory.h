#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

// The directory service query, over the OpenLDAP client: an LDAPv3
// anonymous bind, then a subtree search read in pages (the paged results
// control of RFC 2696). Safe to run on a worker thread: a search shares
// nothing with another.
namespace directory {

struct Query {
    QString host; // a host name or address, checked by IsHostName
    int port = 389;
    QString base; // "" is the root; the server may put its default base in its place
    QString filter = QStringLiteral("(objectClass=*)");
    QStringList attributes;
    int pageSize = 99;
    // How long connecting, and each request, may take.
    std::chrono::milliseconds timeout{10000};
};

// One object of the result: for each attribute of the query, in its order,
// the attribute's first value as text, or nothing when the object has none.
using Entry = std::vector<std::optional<QString>>;

// Every object the search finds, in the order the server returns them.
// Raises core::RuntimeError core::errors::Unspecified, the description
// saying what failed (an invalid host, no connection, a refused bind or
// search, the timeout).
std::vector<Entry> Search(const Query &query);

// True for a host name of letters, digits, '-' and '.' (or an IPv4
// address), so that no setting can turn the server address into anything
// else.
bool IsHostName(const QString &host);

// A server name as the settings hold it: "host", or "host:port" with a port
// of 1 to 65535. The host (blanks trimmed) and the port it names, 0 when it
// names none; any other colon stays in the host, for IsHostName to refuse.
struct ServerName {
    QString host;
    int port = 0;
};
ServerName SplitServerName(const QString &name);

// The paged results control: the value a request carries, and what a
// response's value holds. Decoding gives nothing for a value that is not a
// well-formed control value.
QByteArray EncodePagedRequest(int pageSize, const QByteArray &cookie);
struct PagedResponse {
    int estimate = 0;
    QByteArray cookie; // empty on the last page
};
std::optional<PagedResponse> DecodePagedResponse(const QByteArray &value);

// An attribute value as text: UTF-8, with invalid sequences replaced.
QString ValueText(const QByteArray &value);

} // namespace directory
