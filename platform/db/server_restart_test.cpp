// A PostgreSQL server that is stopping or starting, as a restart takes it
// through: every refusal the desk meets then reads as one plain message with
// the error number the desk tests for, never libpq's own text. On a cluster of
// the test's own, since it is stopped and started.
#include "platform/db/connection.h"

#include "platform/core/runtime_error.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

namespace db {
namespace {

// The server's programs run as the postgres user when the test runs as root.
int AsServerUser(const QString &program, const QStringList &arguments)
{
    QProcess p;
    if (geteuid() == 0)
        p.start(QStringLiteral("runuser"), QStringList{"-u", "postgres", "--", program} + arguments);
    else
        p.start(program, arguments);
    p.waitForFinished(120000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QString ServerBinaries()
{
    const QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return versions.isEmpty() ? QString() : QStringLiteral("/usr/lib/postgresql/%1/bin").arg(versions.last());
}

class ServerRestart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(ServerBinaries().isEmpty()) << "no PostgreSQL server binaries";
        dir_ = QStringLiteral("/tmp/calvane-restart-%1").arg(getpid());
        info_ = dir_ + QStringLiteral(".info");
        ASSERT_EQ(Cluster({"start", dir_, "27432", info_}), 0);
        QFile info(info_);
        ASSERT_TRUE(info.open(QIODevice::ReadOnly));
        for (const QByteArray &line : info.readAll().split('\n'))
            if (line.startsWith("port="))
                port_ = QString::fromLatin1(line.mid(5));
        connectionString =
            QStringLiteral("Provider=PostgreSQL;Host=127.0.0.1;Port=%1;User=postgres;Database=postgres").arg(port_);
    }

    void TearDown() override { Cluster({"stop", dir_, info_}); }

    static int Cluster(const QStringList &arguments)
    {
        return QProcess::execute(QStringLiteral("bash"),
                                 QStringList{QStringLiteral(CALVANE_PG_CLUSTER_SCRIPT)} + arguments);
    }

    int Control(const QStringList &arguments) const
    {
        return AsServerUser(ServerBinaries() + QStringLiteral("/pg_ctl"),
                            QStringList{"-D", dir_ + QStringLiteral("/data")} + arguments);
    }

    // A smart stop waits for the sessions still open: until the last one
    // goes, the server is stopping and refuses every new connection.
    void BeginStop() { ASSERT_EQ(Control({"stop", "-m", "smart", "-W"}), 0); }

    // Starts the stopped server again, on its port, once the stop is done.
    void StartAgain() const
    {
        ASSERT_EQ(Control({"-w", "-t", "60", "-o",
                           QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2/socket").arg(port_, dir_), "-l",
                           dir_ + QStringLiteral("/server.log"), "start"}),
                  0);
    }

    // Waits until a new connection is refused as the server stops.
    bool Stopping() const
    {
        for (int i = 0; i < 100; ++i) {
            if (AsServerUser(ServerBinaries() + QStringLiteral("/pg_isready"),
                             {"-h", "127.0.0.1", "-p", port_, "-q"}) == 1)
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    QString PlainMessage() const
    {
        return QStringLiteral("The database server at 127.0.0.1:%1 is starting or stopping and takes no connections "
                              "now. Try again in a moment.")
            .arg(port_);
    }

    QString connectionString;

private:
    QString dir_, info_, port_;
};

struct Refusal {
    long number;
    QString text;
};

template <class Step>
Refusal Refused(Step step)
{
    try {
        step();
    } catch (const core::RuntimeError &e) {
        return {e.Number(), e.Description()};
    }
    return {0, QStringLiteral("(not refused)")};
}

// Every way the desk meets a stopping server: a new connection, a read on
// a connection whose session the server ended (it opens again, and is
// refused), a write on one, and the reopen of a connection the desk found
// lost. Each refusal is plain and keeps the number the desk tests for.
TEST_F(ServerRestart, AStoppingServerIsNamedPlainlyWhereverTheDeskMeetsIt)
{
    Connection holder; // keeps the stop waiting
    holder.Open(connectionString);
    Connection reader, writer;
    reader.Open(connectionString);
    writer.Open(connectionString);
    writer.Execute(QStringLiteral("CREATE TABLE visits (id integer)"));
    const qint64 readerPid = reader.ExecuteScalar(QStringLiteral("SELECT pg_backend_pid()")).ToLong();
    const qint64 writerPid = writer.ExecuteScalar(QStringLiteral("SELECT pg_backend_pid()")).ToLong();

    BeginStop();
    ASSERT_TRUE(Stopping());
    holder.Execute(QStringLiteral("SELECT pg_terminate_backend(?)"), {readerPid});
    holder.Execute(QStringLiteral("SELECT pg_terminate_backend(?)"), {writerPid});

    struct Case {
        const char *door;
        Refusal refusal;
        long number;
        QString text;
    };
    Connection opening;
    const Case cases[] = {
        {"a new connection", Refused([&] { opening.Open(connectionString); }), core::errors::Unspecified,
         PlainMessage()},
        {"a read on an ended session", Refused([&] { reader.ExecuteScalar(QStringLiteral("SELECT 1")); }),
         core::errors::Unspecified, PlainMessage()},
        {"a write on an ended session",
         Refused([&] { writer.Execute(QStringLiteral("INSERT INTO visits VALUES (1)")); }), core::errors::Unspecified,
         PlainMessage()},
        {"the next read on a connection found lost", Refused([&] { writer.ExecuteScalar(QStringLiteral("SELECT 1")); }),
         core::errors::Unspecified, PlainMessage()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.door);
        EXPECT_EQ(c.refusal.number, c.number);
        EXPECT_EQ(c.refusal.text.toStdString(), c.text.toStdString());
        EXPECT_FALSE(c.refusal.text.contains(QStringLiteral("FATAL")));
    }

    // The stop ends with the last session; the started server takes the
    // connections that were refused.
    holder.Close();
    StartAgain();
    EXPECT_EQ(reader.ExecuteScalar(QStringLiteral("SELECT 1")).ToLong(), 1);
    opening.Open(connectionString);
    EXPECT_EQ(opening.ExecuteScalar(QStringLiteral("SELECT COUNT(*) FROM visits")).ToLong(), 0);
}

} // namespace
} // namespace db
