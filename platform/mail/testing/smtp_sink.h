#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// For tests: a throw-away SMTP sink on a free loopback port, started by the
// test and stopped with it, and what arrived there. Tests that use one take
// the CTest resource lock smtp_sink.
namespace mail::testing {

struct Received {
    QString mailFrom;               // the envelope sender
    QString rcptTo;                 // the envelope recipients, ", " between them
    QMap<QString, QString> headers; // by lower-case name, unfolded
    QString body;                   // decoded from its transfer encoding
    QByteArray raw;
};

class SmtpSink {
public:
    enum class Kind {
        Plain,         // python3 -m aiosmtpd: no TLS, no login
        Login,         // STARTTLS with a throw-away certificate, logins accepted
        RefusedLogin,  // the same, every login refused
        PlainLogin,    // no TLS, a login offered (and accepted) on the plain connection
        RefusesNobody, // no TLS, no login needed; the recipient nobody@calvane.test refused with 550
    };

    // Starts the sink and waits until it accepts connections; empty when
    // it could not be started (the reason in Why()).
    static std::unique_ptr<SmtpSink> Start(Kind kind);
    static QString Why();
    ~SmtpSink();
    SmtpSink(const SmtpSink &) = delete;
    SmtpSink &operator=(const SmtpSink &) = delete;

    int Port() const { return port_; }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    // The throw-away certificate the TLS sinks present; empty for Plain.
    QString CertificateFile() const;
    // What arrived, in the order it arrived.
    std::vector<Received> Messages() const;
    // The login file: "mechanism=", "login=", "password=", "tls=" lines.
    QString Logins() const;

private:
    SmtpSink() = default;
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
};

// A loopback port that was free a moment ago.
int FreePort();

// The message as Python's e-mail parser decodes it (testing/read_mail.py),
// an independent reader: {"headers": [{"name", "value" or "error"}],
// "addresses": {"from"/"to"/"cc"/"bcc": [{"name", "address"}]}}; empty when
// the reader could not run.
QJsonObject ReadWithPython(const QByteArray &raw);

// A loopback port that accepts connections and never answers: for time-outs.
// Closed when the object goes.
class SilentPort {
public:
    SilentPort();
    ~SilentPort();
    SilentPort(const SilentPort &) = delete;
    SilentPort &operator=(const SilentPort &) = delete;
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace mail::testing
