// A server that goes silent while a connection to it opens, at each step of
// the open, through a proxy that stops passing anything on: the open ends
// within the one bound of the connection's waits, with the plain message of
// a wait that bound cut, and so does the open again after a lost session; a
// cancel request to it ends within the same bound.
#include "platform/core/socket_watch.h"
#include "platform/core/testing/env_var.h"
#include "platform/db/connection.h"
#include "platform/db/statement_cancel.h"
#include "platform/db/testing/engine_fixture.h"
#include "platform/db/testing/tcp_proxy.h"

#include "platform/core/runtime_error.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>

namespace db {
namespace {

class SilentOpen : public testing::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        password = QString::number(QRandomGenerator::global()->generate64(), 36);
        conn.Execute("DROP ROLE IF EXISTS calvane_password");
        conn.Execute("CREATE ROLE calvane_password LOGIN PASSWORD '" + password + "'");
    }
    void TearDown() override
    {
        if (conn.IsOpen())
            conn.Execute("DROP ROLE IF EXISTS calvane_password");
        EngineTest::TearDown();
    }
    // The init string of the proxy's server as the role that logs in by
    // password.
    static QString ByPassword(const QString &connectionString)
    {
        DataLink link = ParseInitString(connectionString, {});
        link.user = QStringLiteral("calvane_password");
        return FormatInitString(link);
    }
    QString password;
};
INSTANTIATE_TEST_SUITE_P(Server, SilentOpen, ::testing::Values(Engine::PostgreSQL), testing::EngineName);

TEST_P(SilentOpen, EveryStepEndsWithinTheBoundAndSaysSo)
{
    const core::testing::EnvVar pgpassword("PGPASSWORD", password.toUtf8());
    // The driver's own start-up statements, as many as it sends.
    int startupStatements = 0;
    {
        testing::TcpProxy counting(connectionString);
        Connection c;
        c.Open(counting.ProxyConnectionString());
        startupStatements = counting.Sent('Q');
    }
    ASSERT_GT(startupStatements, 0);

    struct Step {
        std::string name;
        std::function<void(testing::TcpProxy &)> silence; // before the open
        bool byPassword = false;
        bool reopen = false; // the open again of a session found gone
    };
    std::vector<Step> steps{
        {"connecting", [](testing::TcpProxy &p) { p.Freeze(true); }},
        {"start-up packet", [](testing::TcpProxy &p) { p.FreezeOn(testing::TcpProxy::StartupMessage); }},
        {"authentication", [](testing::TcpProxy &p) { p.FreezeOn('p'); }, true},
        {"reopen", [](testing::TcpProxy &p) { p.FreezeOn('Q'); }, false, true},
    };
    for (int n = 1; n <= startupStatements; ++n)
        steps.push_back({"start-up statement " + std::to_string(n), [n](testing::TcpProxy &p) { p.FreezeOn('Q', n); }});

    for (const Step &step : steps) {
        testing::TcpProxy proxy(step.byPassword ? ByPassword(connectionString) : connectionString);
        Connection desk;
        desk.SetCommandTimeout(1); // the bound: 6 seconds
        QElapsedTimer waited;
        try {
            if (step.reopen) {
                desk.Open(proxy.ProxyConnectionString());
                const core::Value pid = desk.ExecuteScalar("SELECT pg_backend_pid()");
                ASSERT_EQ(conn.ExecuteScalar("SELECT pg_terminate_backend(?, 10000)", {pid}), core::Value(true));
                step.silence(proxy);
                waited.start();
                desk.ExecuteScalar("SELECT 1");
            } else {
                step.silence(proxy);
                waited.start();
                desk.Open(proxy.ProxyConnectionString());
            }
            ADD_FAILURE() << step.name << ": no error";
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.Number(), core::errors::Unspecified) << step.name;
            EXPECT_EQ(e.Description(), "The database server did not answer within 6 seconds and the connection to "
                                       "it was closed.")
                << step.name << ": " << e.Description().toStdString();
        }
        EXPECT_LT(waited.elapsed(), 9000) << step.name;
        // The server answers again: so does the next open.
        proxy.Freeze(false);
        Connection again;
        again.Open(proxy.ProxyConnectionString());
        EXPECT_EQ(again.ExecuteScalar("SELECT 1").ToLong(), 1) << step.name;
    }
}

// libpq waits for the server to close a cancel request's connection with
// no bound: the thread that sends it is let go at the connection's bound.
TEST_P(SilentOpen, ACancelToASilentServerEndsWithinTheBound)
{
    testing::TcpProxy proxy(connectionString);
    Connection desk;
    desk.SetCommandTimeout(1); // the bound: 6 seconds
    desk.Open(proxy.ProxyConnectionString());
    const StatementCancel cancel(desk);
    // The process's connections to the proxy: the desk's, and the cancel's.
    const auto toProxy = [&] {
        int n = 0;
        for (const core::OpenSocket &s : core::OpenSockets()) {
            sockaddr_storage peer{};
            socklen_t size = sizeof peer;
            if (::getpeername(s.descriptor, reinterpret_cast<sockaddr *>(&peer), &size) != 0)
                continue;
            const auto port = peer.ss_family == AF_INET    ? reinterpret_cast<const sockaddr_in &>(peer).sin_port
                              : peer.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6 &>(peer).sin6_port
                                                           : 0;
            n += ntohs(port) == proxy.Port();
        }
        return n;
    };
    const auto awaited = [&](int n, int ms) {
        QElapsedTimer waited;
        waited.start();
        while (toProxy() != n && waited.elapsed() < ms)
            QThread::msleep(20);
        return toProxy() == n;
    };
    ASSERT_EQ(toProxy(), 1);
    proxy.Freeze(true);
    QElapsedTimer waited;
    waited.start();
    cancel();
    ASSERT_TRUE(awaited(2, 3000)) << "the cancel request's connection";
    EXPECT_TRUE(awaited(1, 9000)) << "the cancel still waits after " << waited.elapsed() << " ms";
    EXPECT_GE(waited.elapsed(), 5000) << "cut before its bound";
    proxy.Freeze(false);
}

} // namespace
} // namespace db
