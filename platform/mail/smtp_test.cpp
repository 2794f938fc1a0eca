#include "mail/smtp.h"

#include "mail/testing/smtp_sink.h"

#include "core/runtime_error.h"

#include <gtest/gtest.h>

namespace {

using mail::testing::SmtpSink;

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
        mail::Send(server, Notice(), [&] { return password; });
    } catch (const core::RuntimeError &e) {
        return e;
    }
    return core::RuntimeError(0, QString());
}

#define START_SINK(sink, kind) \
    auto sink = SmtpSink::Start(kind); \
    if (!sink) \
        GTEST_SKIP() << SmtpSink::Why().toStdString();

TEST(Smtp, PlainSinkReceivesEnvelopeHeadersAndBody)
{
    START_SINK(sink, SmtpSink::Kind::Plain);
    mail::Send(ServerAt(sink->Address()), Notice(), [] { return QString(); });
    const auto messages = sink->Messages();
    ASSERT_EQ(messages.size(), 1u);
    const mail::testing::Received &m = messages[0];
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
    int asked = 0;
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
    const core::RuntimeError e = SendError(ServerAt(sink->Address(), QStringLiteral("desk"), sink->CertificateFile()),
                                           QStringLiteral("wrong-secret"));
    EXPECT_EQ(e.number(), mail::SendFailed);
    EXPECT_TRUE(e.description().contains(QStringLiteral("535"))) << e.description().toStdString();
    EXPECT_FALSE(e.description().contains(QStringLiteral("wrong-secret")));
    EXPECT_TRUE(sink->Messages().empty());
}

TEST(Smtp, UntrustedCertificateIsRefused)
{
    START_SINK(sink, SmtpSink::Kind::Login);
    const core::RuntimeError e = SendError(ServerAt(sink->Address(), QStringLiteral("desk")), QStringLiteral("secret"));
    EXPECT_EQ(e.number(), mail::SendFailed);
    EXPECT_TRUE(sink->Logins().isEmpty());
}

TEST(Smtp, PasswordIsNotSentWithoutTls)
{
    START_SINK(sink, SmtpSink::Kind::Plain);
    const core::RuntimeError e = SendError(ServerAt(sink->Address(), QStringLiteral("desk")), QStringLiteral("secret"));
    EXPECT_EQ(e.number(), mail::SendFailed);
    EXPECT_TRUE(e.description().contains(QStringLiteral("offers no encrypted connection")))
        << e.description().toStdString();
    EXPECT_TRUE(sink->Messages().empty());
}

TEST(Smtp, DeadServersTimeOut)
{
    mail::testing::SilentPort silent;
    mail::Server server = ServerAt(QStringLiteral("127.0.0.1:%1").arg(silent.Port()));
    server.totalTimeout = std::chrono::milliseconds(800);
    const core::RuntimeError e = SendError(server);
    EXPECT_EQ(e.number(), mail::SendFailed);
    EXPECT_TRUE(e.description().contains(QStringLiteral("Timeout"), Qt::CaseInsensitive))
        << e.description().toStdString();

    const core::RuntimeError closed = SendError(
        ServerAt(QStringLiteral("127.0.0.1:%1").arg(mail::testing::FreePort())));
    EXPECT_EQ(closed.number(), mail::SendFailed);
}

TEST(Smtp, BadServerAddressIsRefusedBeforeAnyConnection)
{
    EXPECT_EQ(SendError(ServerAt(QStringLiteral("mail.test/x"))).number(), core::errors::InvalidProcedureCall);
}

} // namespace
