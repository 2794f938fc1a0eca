/*
 * Runs SMTP servers as child processes for the tests and reads back what they stored.
 * SmtpSink::Start picks a port, makes a certificate when the kind needs one, launches Python and
 * waits until the port accepts connections. The child writes messages and logins to files in the
 * sink's directory, and Messages and Logins read them afresh on each call. When a start fails, the
 * reason is left in why for the test to show. ReadWithPython and SilentPort work without a sink:
 * one parses a raw message, the other is a port that never speaks.
 */
#include "platform/mail/testing/smtp_sink.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mail::testing {

namespace {

// Shared by all sinks of the process and never cleared, so it tells something only right after
// Start has returned null.
QString why;

sockaddr_in Loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// After a bind to port 0 the kernel has chosen the port, and getsockname tells which one.
int BoundPort(int fd)
{
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    return ntohs(a.sin_port);
}

// Connects and hangs up at once, so a sink may see a client that says nothing before the first
// real one.
bool Accepts(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = Loopback(port);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

bool Run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    // waitForFinished also returns false when the program could not be started, so a missing
    // program is reported like a failed one.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        why = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    return true;
}

// "=?UTF-8?B?...?=" words, as the builder writes them, back to text.
QString DecodeWords(const QString &value)
{
    // White space between two encoded words belongs to the folding and not to the text, so the end
    // of the pattern swallows it when another word follows: "=?UTF-8?B?YQ==?= =?UTF-8?B?Yg==?="
    // gives "ab".
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?=(?:\\s+(?==\\?))?"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype at = 0;
    for (const QRegularExpressionMatch &m : word.globalMatch(value)) {
        out += value.mid(at, m.capturedStart() - at);
        out += QString::fromUtf8(QByteArray::fromBase64(m.captured(1).toLatin1()));
        at = m.capturedEnd();
    }
    return out + value.mid(at);
}

Received Parse(const QByteArray &raw)
{
    Received r;
    r.raw = raw;
    QByteArray text = raw;
    text.replace("\r\n", "\n");
    // The first empty line, seen as two line feeds in a row, parts the headers from the body.
    const qsizetype split = text.indexOf("\n\n");
    const QList<QByteArray> lines = text.left(split).split('\n');
    QString name;
    for (const QByteArray &line : lines) {
        // A line that starts with a blank or a tab continues the header before it; that white
        // space is kept as part of the value.
        if ((line.startsWith(' ') || line.startsWith('\t')) && !name.isEmpty()) {
            r.headers[name] += QString::fromUtf8(line);
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        name = QString::fromUtf8(line.left(colon)).trimmed().toLower();
        // A header that appears twice keeps its last value.
        r.headers[name] = QString::fromUtf8(line.mid(colon + 1)).trimmed();
    }
    // Decoding waits until folded lines are joined, because DecodeWords has to see neighbouring
    // words together to drop the white space between them.
    for (QString &value : r.headers)
        value = DecodeWords(value);
    const QByteArray body = split < 0 ? QByteArray() : text.mid(split + 2);
    r.body = r.headers.value(QStringLiteral("content-transfer-encoding"))
                         .compare(QLatin1String("base64"), Qt::CaseInsensitive) == 0
                 ? QString::fromUtf8(QByteArray::fromBase64(body))
                 : QString::fromUtf8(body);
    // The envelope is read from headers stored with the message; the loop above has put their
    // names in lower case.
    r.mailFrom = r.headers.value(QStringLiteral("x-mailfrom"));
    r.rcptTo = r.headers.value(QStringLiteral("x-rcptto"));
    return r;
}

} // namespace

int FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(0);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    const int port = BoundPort(fd);
    close(fd);
    return port;
}

QString SmtpSink::Why() { return why; }

std::unique_ptr<SmtpSink> SmtpSink::Start(Kind kind)
{
    std::unique_ptr<SmtpSink> sink(new SmtpSink);
    const QString dir = sink->dir_.path();
    const QString maildir = dir + QStringLiteral("/maildir");
    sink->port_ = FreePort();
    const QString python = QStringLiteral("/usr/bin/python3");
    QStringList arguments;
    // Plain runs the aiosmtpd module directly. The other kinds run the script named by
    // CALVANE_AUTH_SINK, with options for TLS, logins and refusals.
    if (kind == Kind::Plain) {
        arguments = {QStringLiteral("-m"),
                     QStringLiteral("aiosmtpd"),
                     QStringLiteral("-n"),
                     QStringLiteral("-l"),
                     sink->Address(),
                     QStringLiteral("-c"),
                     QStringLiteral("aiosmtpd.handlers.Mailbox"),
                     maildir};
    } else {
        const bool plain = kind == Kind::PlainLogin || kind == Kind::RefusesNobody;
        if (!plain &&
            !Run(QStringLiteral("openssl"),
                 {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                  QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                  QStringLiteral("-keyout"), dir + QStringLiteral("/key.pem"), QStringLiteral("-out"),
                  dir + QStringLiteral("/cert.pem"), QStringLiteral("-days"), QStringLiteral("1"),
                  QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                  QStringLiteral("subjectAltName=IP:127.0.0.1")}))
            return nullptr;
        arguments = {QStringLiteral(CALVANE_AUTH_SINK),
                     QStringLiteral("--port"),
                     QString::number(sink->port_),
                     QStringLiteral("--maildir"),
                     maildir,
                     QStringLiteral("--login-file"),
                     dir + QStringLiteral("/logins.txt")};
        if (plain)
            arguments << QStringLiteral("--no-tls");
        else
            arguments << QStringLiteral("--cert") << dir + QStringLiteral("/cert.pem") << QStringLiteral("--key")
                      << dir + QStringLiteral("/key.pem");
        if (kind == Kind::RefusedLogin)
            arguments << QStringLiteral("--refuse");
        if (kind == Kind::RefusesNobody)
            arguments << QStringLiteral("--refuse-recipient") << QStringLiteral("nobody@calvane.test");
    }
    sink->process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sink->process_.start(python, arguments);
    QElapsedTimer waited;
    waited.start();
    // Tries every 50 ms for up to 15 s. A child that has already exited ends the wait early, and
    // on failure the unique_ptr runs the destructor, which stops a child that is still there.
    while (!Accepts(sink->port_)) {
        if (sink->process_.state() == QProcess::NotRunning || waited.elapsed() > 15000) {
            why = QStringLiteral("the SMTP sink did not start on port %1").arg(sink->port_);
            return nullptr;
        }
        QThread::msleep(50);
    }
    return sink;
}

SmtpSink::~SmtpSink()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    // A child that ignores the request to end is killed after 5 s, so a stuck sink does not hang
    // the test run.
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString SmtpSink::CertificateFile() const { return dir_.filePath(QStringLiteral("cert.pem")); }

std::vector<Received> SmtpSink::Messages() const
{
    // The maildir names carry the sink's counter after "Q": the arrival order.
    static const QRegularExpression counter(QStringLiteral("Q(\\d+)"));
    QDir folder(dir_.filePath(QStringLiteral("maildir/new")));
    QStringList names = folder.entryList(QDir::Files);
    // Sorted by number and not by name, so that Q10 comes after Q9.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return counter.match(a).captured(1).toLongLong() < counter.match(b).captured(1).toLongLong();
    });
    std::vector<Received> list;
    for (const QString &name : names) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            list.push_back(Parse(file.readAll()));
    }
    return list;
}

QString SmtpSink::Logins() const
{
    QFile file(dir_.filePath(QStringLiteral("logins.txt")));
    // A file that cannot be opened reads as empty, so a sink that has written no logins gives an
    // empty string.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QJsonObject ReadWithPython(const QByteArray &raw)
{
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(CALVANE_READ_MAIL)});
    reader.write(raw);
    // The child sees the end of its input only once this channel is closed.
    reader.closeWriteChannel();
    // Failure gives an empty object, which callers can test with isEmpty.
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

// Listens but never calls accept. The kernel completes connections from the backlog by itself, so
// a client gets through and then waits for a greeting that does not come.
SilentPort::SilentPort()
{
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(0);
    bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    listen(fd_, 4);
    port_ = BoundPort(fd_);
}

SilentPort::~SilentPort() { close(fd_); }

} // namespace mail::testing
