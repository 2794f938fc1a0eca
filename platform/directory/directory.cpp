/*
 * Runs a directory query from connection to result. Search gets a bound handle from Connect, then
 * repeats the same subtree search, putting the cookie from each reply into the next request until
 * one comes back empty. The control values that carry the cookie are built and parsed by the small
 * DER helpers. Library errors leave through Fail as exceptions, and the unique_ptr deleters
 * release handles, messages and controls on those paths too.
 */
#include "platform/directory/directory.h"

#include "platform/core/runtime_error.h"

#include <QRegularExpression>

#include <algorithm>

#include <ldap.h>

#include <cstring>
#include <memory>

namespace directory {

namespace {

// The paged results control (RFC 2696).
constexpr const char *PagedResultsOid = "1.2.840.113556.1.4.319";

[[noreturn]] void Fail(const QString &what, int code)
{
    throw core::RuntimeError(core::errors::Unspecified,
                             QStringLiteral("%1: %2").arg(what, QString::fromUtf8(ldap_err2string(code))));
}

// Also frees the handle itself, so it serves for a handle whose bind failed.
struct Unbind {
    void operator()(LDAP *ld) const { ldap_unbind_ext_s(ld, nullptr, nullptr); }
};
// Frees the whole result chain; entries walked from it are part of it and must not be used
// afterwards.
struct FreeMessage {
    void operator()(LDAPMessage *message) const { ldap_msgfree(message); }
};
struct FreeControls {
    void operator()(LDAPControl **controls) const { ldap_controls_free(controls); }
};
struct FreeValues {
    void operator()(berval **values) const { ldap_value_free_len(values); }
};

// Zero and negative timeouts become 1 ms, so the library is not handed a zero or negative wait.
// 1500 ms gives 1 s and 500000 microseconds.
timeval TimeValue(std::chrono::milliseconds timeout)
{
    const auto ms = timeout.count() > 0 ? timeout.count() : 1;
    return timeval{time_t(ms / 1000), suseconds_t((ms % 1000) * 1000)};
}

std::unique_ptr<LDAP, Unbind> Connect(const Query &query)
{
    // Checked before the URI is built, because the host is pasted into it as it stands and a '/'
    // would change its meaning.
    if (!IsHostName(query.host) || query.port < 1 || query.port > 65535)
        throw core::RuntimeError(
            core::errors::Unspecified,
            QStringLiteral("The directory server name is not a valid host name: give a host name or "
                           "address, or one followed by \":port\" (1 to 65535)."));
    const QByteArray uri = QStringLiteral("ldap://%1:%2").arg(query.host).arg(query.port).toUtf8();
    LDAP *raw = nullptr;
    // This only prepares the handle. The connection is opened by the first operation, so an
    // unreachable server shows up at the bind below.
    if (const int rc = ldap_initialize(&raw, uri.constData()); rc != LDAP_SUCCESS)
        Fail(QStringLiteral("Cannot reach the directory server"), rc);
    std::unique_ptr<LDAP, Unbind> ld(raw);
    // Must be set before the bind: the library's default is version 2, and controls exist only
    // from version 3 on.
    const int version = LDAP_VERSION3;
    const timeval timeout = TimeValue(query.timeout);
    ldap_set_option(raw, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(raw, LDAP_OPT_NETWORK_TIMEOUT, &timeout);
    ldap_set_option(raw, LDAP_OPT_TIMEOUT, &timeout);
    // Keeps the library from following referrals to other servers.
    ldap_set_option(raw, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);

    // An empty password with a null name makes the simple bind anonymous.
    berval anonymous{0, nullptr};
    if (const int rc = ldap_sasl_bind_s(raw, nullptr, LDAP_SASL_SIMPLE, &anonymous, nullptr, nullptr, nullptr);
        rc != LDAP_SUCCESS)
        Fail(rc == LDAP_SERVER_DOWN || rc == LDAP_TIMEOUT
                 ? QStringLiteral("Cannot reach the directory server")
                 : QStringLiteral("The directory server refused an anonymous bind"),
             rc);
    return ld;
}

// The paged results control of a response, nothing when it has none.
std::optional<PagedResponse> PagedControlOf(LDAPControl **controls)
{
    for (LDAPControl **c = controls; c && *c; ++c) {
        if (std::strcmp((*c)->ldctl_oid, PagedResultsOid) == 0)
            return DecodePagedResponse(QByteArray((*c)->ldctl_value.bv_val, qsizetype((*c)->ldctl_value.bv_len)));
    }
    return std::nullopt;
}

// Adds one element per requested attribute, present or not, so that position i in the entry always
// belongs to attribute i. Further values of an attribute are dropped.
Entry EntryOf(LDAP *ld, LDAPMessage *message, const std::vector<QByteArray> &attributes)
{
    Entry entry;
    entry.reserve(attributes.size());
    for (const QByteArray &attribute : attributes) {
        std::unique_ptr<berval *, FreeValues> values(ldap_get_values_len(ld, message, attribute.constData()));
        // The array is null when the object lacks the attribute; an array without values is
        // treated the same way.
        if (values && values.get()[0])
            entry.emplace_back(ValueText(QByteArray(values.get()[0]->bv_val, qsizetype(values.get()[0]->bv_len))));
        else
            entry.emplace_back(std::nullopt);
    }
    return entry;
}

} // namespace

ServerName SplitServerName(const QString &name)
{
    ServerName server{name.trimmed()};
    const qsizetype colon = server.host.indexOf(u':');
    // No colon, a leading colon or a second colon leaves the text whole with port 0. "fe80::1"
    // therefore stays entirely in the host, while "dc1:636" goes on to be split.
    if (colon <= 0 || server.host.indexOf(u':', colon + 1) >= 0)
        return server;
    // Digits only: toInt would take a sign or blanks.
    const QString digits = server.host.mid(colon + 1);
    // Five digits are enough for 65535 and cannot overflow an int. "dc1:99999" passes here but
    // fails the range check below, so the colon stays in the host.
    bool ok = !digits.isEmpty() && digits.size() <= 5 &&
              std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const int port = ok ? digits.toInt(&ok) : 0;
    if (ok && port >= 1 && port <= 65535)
        server = {server.host.left(colon), port};
    return server;
}

bool IsHostName(const QString &host)
{
    // Each label is one letter or digit plus up to 62 more letters, digits or hyphens, 63 in all.
    // One final dot is allowed. The expression is static, so it is built only once.
    static const QRegularExpression name(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,62})(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,62}))*\\.?$"));
    return host.size() <= 253 && name.match(host).hasMatch();
}

// The control value is the DER encoding of SEQUENCE { size INTEGER,
// cookie OCTET STRING }, written and read here by hand.
namespace {

enum : quint8 { DerInteger = 0x02, DerOctetString = 0x04, DerSequence = 0x30 };

// Lengths below 128 take one byte. Longer ones take a count byte with the high bit set, then the
// length with its high byte first: 300 becomes 82 01 2C.
QByteArray DerLength(qsizetype length)
{
    if (length < 0x80)
        return QByteArray(1, char(length));
    QByteArray bytes;
    for (qsizetype rest = length; rest > 0; rest >>= 8)
        bytes.prepend(char(rest & 0xFF));
    return char(0x80 | bytes.size()) + bytes;
}

QByteArray DerElement(quint8 tag, const QByteArray &content) { return char(tag) + DerLength(content.size()) + content; }

// Reads one element of the expected tag at `at`; its content, and `at`
// moved past it. Nothing when the bytes do not hold such an element.
std::optional<QByteArray> ReadDer(const QByteArray &bytes, qsizetype &at, quint8 tag)
{
    // The tag and the first length byte must both be there before either is used. After a failure
    // `at` may already have moved, so callers give up at the first missing element.
    if (at + 2 > bytes.size() || quint8(bytes[at]) != tag)
        return std::nullopt;
    qsizetype length = quint8(bytes[at + 1]);
    at += 2;
    if (length & 0x80) {
        const int count = int(length & 0x7F);
        // A count of 0 would be the indefinite form, which DER does not allow; more than four
        // length bytes are refused too.
        if (count == 0 || count > 4 || at + count > bytes.size())
            return std::nullopt;
        length = 0;
        for (int i = 0; i < count; ++i)
            length = (length << 8) | quint8(bytes[at++]);
    }
    // Compared with what remains rather than by adding to `at`, so a huge length cannot overflow
    // the sum.
    if (length > bytes.size() - at)
        return std::nullopt;
    const QByteArray content = bytes.mid(at, length);
    at += length;
    return content;
}

} // namespace

QByteArray EncodePagedRequest(int pageSize, const QByteArray &cookie)
{
    QByteArray size;
    // Writes the shortest two's complement form, low byte first into the front. 99 takes one byte,
    // 63. For 128 the byte 80 alone would read as negative, so the loop goes round once more and
    // gives 00 80.
    for (qint64 rest = pageSize;; rest >>= 8) {
        size.prepend(char(rest & 0xFF));
        if ((rest >= -128 && rest <= 127))
            break;
    }
    return DerElement(DerSequence, DerElement(DerInteger, size) + DerElement(DerOctetString, cookie));
}

std::optional<PagedResponse> DecodePagedResponse(const QByteArray &value)
{
    qsizetype at = 0;
    const std::optional<QByteArray> sequence = ReadDer(value, at, DerSequence);
    // Bytes left over after the sequence make the value malformed, as do bytes after the cookie
    // further down.
    if (!sequence || at != value.size())
        return std::nullopt;
    qsizetype inner = 0;
    const std::optional<QByteArray> size = ReadDer(*sequence, inner, DerInteger);
    // At most four bytes, so the estimate below fits an int.
    if (!size || size->isEmpty() || size->size() > 4)
        return std::nullopt;
    const std::optional<QByteArray> cookie = ReadDer(*sequence, inner, DerOctetString);
    if (!cookie || inner != sequence->size())
        return std::nullopt;
    // Only the first byte carries the sign; the rest are added unsigned. 01 2C gives 1 * 256 + 44
    // = 300.
    qint64 estimate = qint8(size->at(0));
    for (qsizetype i = 1; i < size->size(); ++i)
        estimate = estimate * 256 + quint8(size->at(i));
    return PagedResponse{int(estimate), *cookie};
}

QString ValueText(const QByteArray &value) { return QString::fromUtf8(value); }

std::vector<Entry> Search(const Query &query)
{
    std::unique_ptr<LDAP, Unbind> ld = Connect(query);
    std::vector<QByteArray> attributes;
    for (const QString &a : query.attributes)
        attributes.push_back(a.toUtf8());
    // Holds pointers into the buffers of `attributes`, which must stay unchanged until the last
    // search. The closing null ends the list for the library.
    std::vector<char *> attributeList;
    for (QByteArray &a : attributes)
        attributeList.push_back(a.data());
    attributeList.push_back(nullptr);
    const QByteArray base = query.base.toUtf8();
    const QByteArray filter = query.filter.toUtf8();
    timeval timeout = TimeValue(query.timeout);

    std::vector<Entry> entries;
    QByteArray cookie;
    do {
        QByteArray request = EncodePagedRequest(query.pageSize, cookie);
        // The control points into `request`, which therefore has to live until the search call
        // returns. The final 1 marks it critical: a server that cannot page must refuse the search
        // instead of ignoring the control.
        LDAPControl paged{const_cast<char *>(PagedResultsOid), berval{ber_len_t(request.size()), request.data()}, 1};
        LDAPControl *controls[] = {&paged, nullptr};
        LDAPMessage *raw = nullptr;
        const int rc = ldap_search_ext_s(ld.get(), base.constData(), LDAP_SCOPE_SUBTREE, filter.constData(),
                                         attributeList.data(), 0, controls, nullptr, &timeout, 0, &raw);
        // Taken over before rc is looked at, since a failed search can still hand back a message
        // to free.
        std::unique_ptr<LDAPMessage, FreeMessage> result(raw);
        if (rc != LDAP_SUCCESS)
            Fail(QStringLiteral("The directory search failed"), rc);
        for (LDAPMessage *e = ldap_first_entry(ld.get(), raw); e; e = ldap_next_entry(ld.get(), e))
            entries.push_back(EntryOf(ld.get(), e, attributes));

        int code = LDAP_SUCCESS;
        LDAPControl **returned = nullptr;
        // The last argument 0 leaves the message to `result`; asking the call to free it would
        // free it twice.
        if (const int parsed = ldap_parse_result(ld.get(), raw, &code, nullptr, nullptr, nullptr, &returned, 0);
            parsed != LDAP_SUCCESS)
            Fail(QStringLiteral("The directory sent a reply that cannot be read"), parsed);
        std::unique_ptr<LDAPControl *, FreeControls> returnedControls(returned);
        // The server's own verdict on the search, apart from whether its reply could be parsed.
        if (code != LDAP_SUCCESS)
            Fail(QStringLiteral("The directory search failed"), code);
        const std::optional<PagedResponse> page = PagedControlOf(returned);
        // A reply without the control also leaves the cookie empty and ends the loop.
        cookie = page ? page->cookie : QByteArray();
    } while (!cookie.isEmpty());
    return entries;
}

} // namespace directory
