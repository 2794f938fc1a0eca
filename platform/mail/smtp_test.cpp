/*
 * Sends real mail through mail::Send to SMTP servers on the local machine and checks both sides:
 * what the sink stored and which error the caller got. Most tests start a sink of the kind they
 * need, send Notice or a variant of it, and then read Messages and Logins back. SendError turns a
 * raised error into a value, so that a test can look at its number and text. Tests for silent or
 * closed servers use SilentPort, FreePort and a proxy instead of, or in front of, a sink. Where a
 * sink cannot be started, the test is skipped and does not fail.
 */
#include "platform/mail/smtp.h"

#include "platform/mail/testing/smtp_sink.h"

#include "platform/core/runtime_error.h"
#include "platform/core/testing/error_of.h"
#include "platform/db/testing/tcp_proxy.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>

namespace {

using core::testing::ErrorOf;
using mail::testing::SmtpSink;

// The Ë in the body is not ASCII, so comparing the text on arrival also shows that its encoding
// survived the trip.
mail::Message Notice()
{
    return {QStringLiteral("Front Desk"), QStringLiteral("desk@calvane.test"), QStringLiteral("lim@calvane.test"),
            QStringLiteral("Calvane-Appointment"), QStringLiteral("You have an appointment with ZOË.")};
}

mail::Server ServerAt(const QString &address, const QString &userId = QString(), const QString &caFile = QString())
{
    mail::Server server;
    server.address = address;
    server.userId = userId;
    server.caFile = caFile;
    return server;
}

// The error a send raises; a number of 0 when it raises none.
core::RuntimeError SendError(const mail::Server &server, const QString &password = QString())
{
    try {
        // Only RuntimeError is turned into a value; an exception of another type passes through
        // and fails the test.
        mail::Send(server, Notice(), [&] { return password; });
    } catch (const core::RuntimeError &e) {
        return e;
    }
    return core::RuntimeError(0, QString());
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: only in
// the test body does that end the test.
#define START_SINK(sink, kind) \
    auto sink = SmtpSink::Start(kind); \
    if (!sink) \
        GTEST_SKIP() << SmtpSink::Why().toStdString();

TEST(Smtp, PlainSinkReceivesEnvelopeHeadersAndBody)
{
    START_SINK(sink, SmtpSink::Kind::Plain);
    mail::Send(ServerAt(sink->Address()), Notice(), [] { return QString(); });
    const auto messages = sink->Messages();
    // ASSERT and not EXPECT, since messages[0] must exist for the lines below.
    ASSERT_EQ(messages.size(), 1u);
    const mail::testing::Received &m = messages[0];
    // The envelope and the message headers carry their addresses separately in SMTP, so one can be
    // right while the other is wrong; both are checked.
    EXPECT_EQ(m.mailFrom, QStringLiteral("desk@calvane.test"));
    EXPECT_EQ(m.rcptTo, QStringLiteral("lim@calvane.test"));
    EXPECT_EQ(m.headers.value(QStringLiteral("from")), QStringLiteral("\"Front Desk\" <desk@calvane.test>"));
    EXPECT_EQ(m.headers.value(QStringLiteral("to")), QStringLiteral("<lim@calvane.test>"));
    EXPECT_EQ(m.headers.value(QStringLiteral("subject")), QStringLiteral("Calvane-Appointment"));
    EXPECT_TRUE(m.headers.value(QStringLiteral("message-id")).endsWith(QStringLiteral("@calvane.test>")));
    EXPECT_FALSE(m.headers.value(QStringLiteral("date")).isEmpty());
    EXPECT_EQ(m.body, QStringLiteral("You have an appointment with ZOË."));
}

TEST(Smtp, LoginOverStartTls)
{
    START_SINK(sink, SmtpSink::Kind::Login);
    // Counts the calls of the password callback: one send must fetch the password once.
    int asked = 0;
    // The sink's certificate is self-signed, so the client trusts it only when given that very
    // file.
    const mail::Server server = ServerAt(sink->Address(), QStringLiteral("desk"), sink->CertificateFile());
    mail::Send(server, Notice(), [&] {
        ++asked;
        return QStringLiteral("pässword");
    });
    EXPECT_EQ(asked, 1);
    const QString logins = sink->Logins();
    EXPECT_TRUE(logins.contains(QStringLiteral("login=desk\n"))) << logins.toStdString();
    EXPECT_TRUE(logins.contains(QStringLiteral("password=pässword\n")));
    EXPECT_TRUE(logins.contains(QStringLiteral("tls=True\n")));
    ASSERT_EQ(sink->Messages().size(), 1u);
    EXPECT_EQ(sink->Messages()[0].rcptTo, QStringLiteral("lim@calvane.test"));
}

TEST(Smtp, RefusedLoginCarriesTheServersReply)
{
    START_SINK(sink, SmtpSink::Kind::RefusedLogin);
    // The certificate is trusted here, so the failure comes from the login itself and not from
    // TLS.
    const core::RuntimeError e = SendError(ServerAt(sink->Address(), QStringLiteral("desk"), sink->CertificateFile()),
                                           QStringLiteral("wrong-secret"));
    EXPECT_EQ(e.Number(), mail::SendFailed);
    EXPECT_TRUE(e.Description().contains(QStringLiteral("535"))) << e.Description().toStdString();
    EXPECT_FALSE(e.Description().contains(QStringLiteral("wrong-secret")));
    EXPECT_TRUE(sink->Messages().empty());
}

TEST(Smtp, UntrustedCertificateIsRefused)
{
    START_SINK(sink, SmtpSink::Kind::Login);
    // No certificate file is given, so the self-signed certificate is checked against the system's
    // store and refused. The handshake comes before the login, which is why the sink has recorded
    // none.
    const core::RuntimeError e = SendError(ServerAt(sink->Address(), QStringLiteral("desk")), QStringLiteral("secret"));
    EXPECT_EQ(e.Number(), mail::SendFailed);
    EXPECT_TRUE(sink->Logins().isEmpty());
}

TEST(Smtp, PasswordIsNotSentWithoutTls)
{
    START_SINK(sink, SmtpSink::Kind::Plain);
    // This sink is started without a certificate, while the password makes Send demand TLS.
    // libcurl therefore stops before the envelope, and Explain uses its own wording for that case.
    const core::RuntimeError e = SendError(ServerAt(sink->Address(), QStringLiteral("desk")), QStringLiteral("secret"));
    EXPECT_EQ(e.Number(), mail::SendFailed);
    EXPECT_TRUE(e.Description().contains(QStringLiteral("offers no encrypted connection")))
        << e.Description().toStdString();
    EXPECT_TRUE(sink->Messages().empty());
}

TEST(Smtp, DeadServersTimeOut)
{
    // The connection is made but no greeting comes. The total limit of 800 ms ends the wait, long
    // before the default connect limit of 10 s.
    mail::testing::SilentPort silent;
    mail::Server server = ServerAt(QStringLiteral("127.0.0.1:%1").arg(silent.Port()));
    server.totalTimeout = std::chrono::milliseconds(800);
    QElapsedTimer waited;
    waited.start();
    const core::RuntimeError e = SendError(server);
    // The 3000 ms leave a slow machine some room above the 800 ms, yet stay below the defaults of
    // 10 s and 30 s, so a limit that never reached libcurl would show.
    EXPECT_LT(waited.elapsed(), 3000);
    EXPECT_EQ(e.Number(), mail::SendFailed);
    EXPECT_TRUE(e.Description().contains(QStringLiteral("Timeout"), Qt::CaseInsensitive))
        << e.Description().toStdString();

    // Nothing listens on a port from FreePort, so the connection itself is refused; the error
    // number is the same as for a time-out.
    const core::RuntimeError closed = SendError(
        ServerAt(QStringLiteral("127.0.0.1:%1").arg(mail::testing::FreePort())));
    EXPECT_EQ(closed.Number(), mail::SendFailed);
}

// A server that falls silent at each step of the conversation, through a
// proxy that stops passing anything on: the send ends within its bound with
// the message of a timeout.
TEST(Smtp, AServerThatFallsSilentAtAnyStepEndsWithinTheBound)
{
    START_SINK(sink, SmtpSink::Kind::Plain);
    const int port = sink->Address().section(u':', 1).toInt();
    // The letter given to FreezeOn is the first one of the SMTP command named beside it. Each
    // entry is applied before Send connects.
    const struct {
        const char *name;
        std::function<void(db::testing::TcpProxy &)> silence;
    } steps[] = {
        {"before the greeting", [](db::testing::TcpProxy &p) { p.Freeze(true); }},
        {"at EHLO", [](db::testing::TcpProxy &p) { p.FreezeOn('E'); }},
        {"at MAIL FROM", [](db::testing::TcpProxy &p) { p.FreezeOn('M'); }},
        {"at RCPT TO", [](db::testing::TcpProxy &p) { p.FreezeOn('R'); }},
        {"at DATA", [](db::testing::TcpProxy &p) { p.FreezeOn('D'); }},
    };
    for (const auto &step : steps) {
        // A new proxy for each step, so that a freeze set for one does not carry over to the next.
        db::testing::TcpProxy proxy(QStringLiteral("127.0.0.1"), port);
        step.silence(proxy);
        mail::Server server = ServerAt(QStringLiteral("127.0.0.1:%1").arg(proxy.Port()));
        server.totalTimeout = std::chrono::milliseconds(800);
        QElapsedTimer waited;
        waited.start();
        const core::RuntimeError e = SendError(server);
        EXPECT_LT(waited.elapsed(), 3000) << step.name;
        EXPECT_EQ(e.Number(), mail::SendFailed) << step.name;
        EXPECT_TRUE(e.Description().contains(QStringLiteral("Timeout"), Qt::CaseInsensitive))
            << step.name << ": " << e.Description().toStdString();
    }
    // The latest freeze is at DATA, before the text of the message goes out, so the sink has
    // nothing to store.
    EXPECT_TRUE(sink->Messages().empty());
}

TEST(Smtp, BadServerAddressIsRefusedBeforeAnyConnection)
{
    // The slash does not fit the pattern in ParseServerAddress, so Send raises before it touches
    // libcurl. A failed connection would have given SendFailed instead.
    EXPECT_EQ(SendError(ServerAt(QStringLiteral("mail.test/x"))).Number(), core::errors::InvalidProcedureCall);
}

// Text that decodes to a line break and a Bcc header for a reader that
// decodes encoded words.
const QString Injection =
    QStringLiteral("=?UTF-8?B?%1?=").arg(QString::fromLatin1(QByteArray("x\r\nBcc: e@x.t").toBase64()));

// Python's e-mail parser reads what arrived: every header decodes without a
// line break, there is no second recipient, and the sender's name and the
// subject read as given.
TEST(Smtp, ADecodingReaderFindsNoLineBreakAndNoSecondRecipient)
{
    START_SINK(sink, SmtpSink::Kind::Plain);
    // The last name checks splitting: its 57 bytes of UTF-8 make 76 characters of base64, while
    // one encoded word may have 75 characters with its markers, so the name does not fit into a
    // single word.
    const struct {
        const char *name;
        QString senderName;
        QString subject;
    } cases[] = {
        {"encoded word as the name", Injection, QStringLiteral("Calvane-Appointment")},
        {"encoded word inside the name", QStringLiteral("é") + Injection + QStringLiteral("."),
         QStringLiteral("Calvane-Appointment")},
        {"encoded word as the subject", QStringLiteral("Front Desk"), Injection},
        {"a name longer than an encoded word",
         QStringLiteral("Zoë Abdul Rahman bin Mohammed Al-Khalidi Trading Sdn Bhd"),
         QStringLiteral("Calvane-Appointment")},
    };
    for (const auto &c : cases) {
        mail::Message m = Notice();
        m.senderName = c.senderName;
        m.subject = c.subject;
        mail::Send(ServerAt(sink->Address()), m, [] { return QString(); });
    }
    const auto messages = sink->Messages();
    // Messages come back in order of arrival, so messages[i] belongs to cases[i]. The counts have
    // to agree before the loop relies on that.
    ASSERT_EQ(messages.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // raw holds the bytes as stored, before the sink's own Parse has unfolded or decoded
        // anything, so the Python parser judges them by itself.
        const QJsonObject read = mail::testing::ReadWithPython(messages[i].raw);
        ASSERT_FALSE(read.isEmpty()) << cases[i].name;
        // Stays empty when no subject header turns up, and the comparison after the loop then
        // fails.
        QString subject;
        for (const QJsonValue &h : read["headers"].toArray()) {
            const QJsonObject header = h.toObject();
            EXPECT_FALSE(header.contains("error")) << cases[i].name << ": " << header["error"].toString().toStdString();
            const QString value = header["value"].toString();
            EXPECT_FALSE(value.contains(u'\r') || value.contains(u'\n'))
                << cases[i].name << ": " << value.toStdString();
            EXPECT_NE(header["name"].toString().toLower(), "bcc") << cases[i].name;
            if (header["name"].toString().toLower() == "subject")
                subject = value;
        }
        const QJsonObject addresses = read["addresses"].toObject();
        // The whole list is compared, so an extra recipient fails the test just as a wrong one
        // does.
        EXPECT_EQ(addresses["to"].toArray(), QJsonArray({QJsonObject{{"name", ""}, {"address", "lim@calvane.test"}}}))
            << cases[i].name;
        EXPECT_EQ(
            QJsonDocument(addresses["from"].toArray()).toJson().toStdString(),
            QJsonDocument(QJsonArray({QJsonObject{{"name", cases[i].senderName}, {"address", "desk@calvane.test"}}}))
                .toJson()
                .toStdString())
            << cases[i].name;
        EXPECT_EQ(subject, cases[i].subject) << cases[i].name;
        EXPECT_EQ(messages[i].rcptTo, QStringLiteral("lim@calvane.test"));
    }

    // In an address the encoded word is refused, not encoded. The error is InvalidProcedureCall,
    // and the sink still holds only the messages of the cases above.
    mail::Message toEncodedWord = Notice();
    toEncodedWord.recipient = Injection + QStringLiteral("@example.test");
    EXPECT_EQ(ErrorOf([&] { mail::Send(ServerAt(sink->Address()), toEncodedWord, [] { return QString(); }); }),
              core::errors::InvalidProcedureCall);
    EXPECT_EQ(sink->Messages().size(), std::size(cases));
}

TEST(Smtp, ARefusedRecipientNamesTheServersReason)
{
    START_SINK(sink, SmtpSink::Kind::RefusesNobody);
    mail::Message m = Notice();
    m.recipient = QStringLiteral("nobody@calvane.test");
    try {
        mail::Send(ServerAt(sink->Address()), m, [] { return QString(); });
        // Reached only when Send raises nothing; without it the checks in the handler would be
        // passed over in silence.
        ADD_FAILURE() << "sent";
    } catch (const core::RuntimeError &e) {
        EXPECT_EQ(e.Number(), mail::SendFailed);
        // endsWith also shows that no later reply, such as a closing 221, has taken the refusal's
        // place or been added after it.
        EXPECT_TRUE(e.Description().endsWith(
            "The server said: 550 5.1.1 <nobody@calvane.test>: Recipient address rejected: User unknown in local "
            "recipient table"))
            << e.Description().toStdString();
    }
    EXPECT_TRUE(sink->Messages().empty());
}

// A server that offers a login on a plain connection gets none: without a
// password no login is made at all, with one the send is refused first.
TEST(Smtp, NoLoginGoesOverAPlainConnection)
{
    START_SINK(sink, SmtpSink::Kind::PlainLogin);
    const mail::Server server = ServerAt(sink->Address(), QStringLiteral("desk"));
    // A user id with an empty password counts as no login, so the mail goes out; 0 is what
    // SendError gives when nothing was raised.
    EXPECT_EQ(SendError(server, QString()).Number(), 0);
    EXPECT_EQ(sink->Messages().size(), 1u);
    const core::RuntimeError refused = SendError(server, QStringLiteral("secret"));
    EXPECT_EQ(refused.Number(), mail::SendFailed);
    EXPECT_TRUE(refused.Description().contains("offers no encrypted connection"))
        << refused.Description().toStdString();
    // Covers both sends: neither left a login behind, and the message count is still 1 from the
    // first.
    EXPECT_EQ(sink->Logins(), QString());
    EXPECT_EQ(sink->Messages().size(), 1u);
}

} // namespace
