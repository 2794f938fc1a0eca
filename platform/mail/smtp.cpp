/*
 * Sends one message over SMTP with a libcurl easy handle and turns failures into RuntimeError.
 * Send checks the address and builds the whole message before it opens a connection, then points
 * libcurl at local buffers and callbacks. ReadUpload hands out the message text, while
 * KeepServerReply collects the server's answers in a ServerReplies. When the transfer fails,
 * Explain joins libcurl's error and those answers into one text. The buffers are locals of Send
 * and have to stay alive for the whole transfer.
 */
#include "platform/mail/smtp.h"

#include "platform/mail/server_reply.h"

#include "platform/core/clock.h"
#include "platform/core/runtime_error.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace mail {

namespace {

[[noreturn]] void Fail(const QString &what) { throw core::RuntimeError(SendFailed, what); }

// curl_global_init runs once per process, whichever thread comes first. Its result is kept, so
// after a failed start each later call raises the same error and does not try again.
void EnsureCurl()
{
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (result != CURLE_OK)
        Fail(QStringLiteral("The mail library could not start: %1").arg(QLatin1String(curl_easy_strerror(result))));
}

struct CurlDeleter {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

// A buffer that is overwritten before it is freed.
class Secret {
public:
    explicit Secret(const QString &text) : bytes_(text.toUtf8()) {}
    ~Secret()
    {
        // The volatile pointer keeps the compiler from dropping writes to memory that is about to
        // be freed.
        volatile char *p = bytes_.data();
        for (qsizetype i = 0; i < bytes_.size(); ++i)
            p[i] = 0;
    }
    Secret(const Secret &) = delete;
    Secret &operator=(const Secret &) = delete;
    const char *c_str() const { return bytes_.constData(); }
    bool empty() const { return bytes_.isEmpty(); }

private:
    QByteArray bytes_;
};

// text is a reference, so the byte array has to outlive the transfer.
struct Upload {
    const QByteArray &text;
    qsizetype sent = 0;
};

size_t ReadUpload(char *buffer, size_t size, size_t count, void *user)
{
    auto *upload = static_cast<Upload *>(user);
    const size_t left = size_t(upload->text.size() - upload->sent);
    // With 100 bytes left and room for 64, two calls give 64 and 36, and the third gives 0, which
    // libcurl takes as the end of the mail.
    const size_t n = std::min(left, size * count);
    std::memcpy(buffer, upload->text.constData() + upload->sent, n);
    upload->sent += qsizetype(n);
    return n;
}

// Keeps the server's replies. Only what the server sends is looked at: the
// client's own lines carry the login.
int KeepServerReply(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    if (type == CURLINFO_HEADER_IN)
        static_cast<ServerReplies *>(user)->Take(QByteArrayView(data, qsizetype(size)));
    return 0;
}

QString Explain(CURLcode code, const char *detail, const QString &reply, bool passwordSet)
{
    // With a password Send demands TLS through CURLUSESSL_ALL, and libcurl answers with this code
    // when it cannot get it.
    if (code == CURLE_USE_SSL_FAILED && passwordSet)
        return QStringLiteral("The mail server offers no encrypted connection (STARTTLS): the password is not sent "
                              "over a plain one.");
    QString text = QStringLiteral("The mail was not sent: %1").arg(QLatin1String(curl_easy_strerror(code)));
    if (detail && *detail)
        text += QStringLiteral(" (%1)").arg(QString::fromUtf8(detail).trimmed());
    if (!reply.isEmpty())
        text += QStringLiteral(". The server said: ") + reply;
    return text;
}

QString UniquePart()
{
    // Milliseconds and 64 random bits, both in base 36: two messages built in the same millisecond
    // still differ in the random part.
    const quint64 r = QRandomGenerator::system()->generate64();
    return QString::number(core::Now().toMSecsSinceEpoch(), 36) + u'.' + QString::number(r, 36) +
           QStringLiteral(".calvane");
}

} // namespace

std::optional<HostPort> ParseServerAddress(const QString &address)
{
    // Group 1 is a bracketed IPv6 address, group 2 a host name or IPv4 address, group 3 the port.
    // An IPv6 address without brackets does not match, since its colons could not be told from the
    // one before the port.
    static const QRegularExpression form(
        QStringLiteral("^(?:\\[([0-9A-Fa-f:.]+)\\]|([A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?))(?::([0-9]{1,5}))?$"));
    const QRegularExpressionMatch m = form.match(address);
    if (!m.hasMatch())
        return std::nullopt;
    int port = 25;
    if (m.hasCaptured(3)) {
        // The pattern allows five digits at most, so toInt cannot overflow; 0 and 65536 to 99999
        // get this far and are refused here.
        port = m.captured(3).toInt();
        if (port < 1 || port > 65535)
            return std::nullopt;
    }
    if (m.hasCaptured(1)) {
        in6_addr parsed;
        // The pattern lets through any mix of hex digits, colons and dots, such as "1:2";
        // inet_pton decides whether it is an address.
        if (inet_pton(AF_INET6, m.captured(1).toLatin1().constData(), &parsed) != 1)
            return std::nullopt;
        // The brackets stay on, because the URL in Send needs them around an IPv6 host.
        return HostPort{u'[' + m.captured(1) + u']', port};
    }
    return HostPort{m.captured(2), port};
}

void Send(const Server &server, const Message &message, const std::function<QString()> &password)
{
    const std::optional<HostPort> hostPort = ParseServerAddress(server.address.trimmed());
    if (!hostPort)
        throw core::RuntimeError(
            core::errors::InvalidProcedureCall,
            QStringLiteral("The mail server \"%1\" is not a host or host:port.").arg(server.address));
    const QByteArray text = BuildMessage(message, core::Now(), UniquePart());
    EnsureCurl();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        Fail(QStringLiteral("The mail library could not start."));
    CURL *c = curl.get();

    const QByteArray url = QStringLiteral("smtp://%1:%2").arg(hostPort->host).arg(hostPort->port).toUtf8();
    const QByteArray from = '<' + message.senderAddress.toUtf8() + '>';
    std::unique_ptr<curl_slist, ListDeleter> recipients(
        curl_slist_append(nullptr, ('<' + message.recipient.toUtf8() + '>').constData()));
    const QByteArray user = server.userId.toUtf8();
    const QByteArray caFile = server.caFile.toUtf8();
    Upload upload{text};
    ServerReplies replies;
    char detail[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
    // Without this libcurl may use signals for time-outs, which does not go well with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(server.connectTimeout.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(server.totalTimeout.count()));
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, KeepServerReply);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &replies);
    // libcurl calls the debug function only in verbose mode; without this line replies stays empty
    // and errors lose the server's words.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());

    // With no user id the callback is not called at all, and the empty secret then means no login.
    const Secret secret(user.isEmpty() ? QString() : password());
    // A login goes only over an encrypted session, and only with a
    // password: a login name alone is no login, and would go in clear to a
    // server that offers one without STARTTLS. Without a login, STARTTLS is
    // still taken when the server offers it.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(secret.empty() ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    if (!secret.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, secret.c_str());
    }
    const CURLcode result = curl_easy_perform(c);
    // libcurl's copy of the password goes with the handle.
    curl.reset();
    if (result != CURLE_OK)
        Fail(Explain(result, detail, replies.Reason(), !secret.empty()));
}

} // namespace mail
