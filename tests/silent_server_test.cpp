// A PostgreSQL server that goes silent while a program opens its database,
// through a proxy that stops passing anything on at a step of the open: the
// desk's start-up and calvane-db's upgrade each end within 45 seconds, saying
// that the server did not answer, with the bound of their waits.
#include "desk/shell/tarro_menu.h"
#include "desk/testing/desk_test.h"

#include "platform/db/datalink.h"
#include "platform/db/testing/tcp_proxy.h"

#include <QElapsedTimer>
#include <QProcess>
#include <functional>

namespace desk::testing {
namespace {

using forms::testing::ExpectedBox;
using forms::testing::ScriptedMessageBoxes;

// Both programs keep the default command timeout: 30 seconds, 35 for an
// answer.
const QString NoAnswer = QStringLiteral(
    "The database server did not answer within 35 seconds and the connection to it was closed.");
constexpr qint64 MostMilliseconds = 45000;

struct Step {
    const char *name;
    std::function<void(db::testing::TcpProxy &)> silence;
    // Silent before the server took the connection: the attempts to
    // connect run out, and the server cannot be reached.
    bool beforeTheServerAnswers;
};

void PrintTo(const Step &s, std::ostream *os) { *os << s.name; }

class SilentServer : public DeskTest, public ::testing::WithParamInterface<Step> {
protected:
    void SetUp() override
    {
        DeskTest::SetUp();
        WriteCompanyName(QStringLiteral("Orchid Labs"));
        MakeDatabase();
        link = db::ReadDataLinkFile(File(QStringLiteral("zw.udl")));
        if (link.engine != db::Engine::PostgreSQL)
            GTEST_SKIP() << "a server of its own only on PostgreSQL";
        proxy = std::make_unique<db::testing::TcpProxy>(db::FormatInitString(link));
        through = db::ParseInitString(proxy->ProxyConnectionString(), {});
    }
    QString Said() const
    {
        return GetParam().beforeTheServerAnswers ? QStringLiteral("The database server at %1:%2 cannot be reached.")
                                                       .arg(through.host)
                                                       .arg(through.port)
                                                 : NoAnswer;
    }
    db::DataLink link, through;
    std::unique_ptr<db::testing::TcpProxy> proxy;
};

TEST_P(SilentServer, TheDeskEndsSayingTheServerDidNotAnswer)
{
    db::WriteDataLinkFile(File(QStringLiteral("zw.udl")), through);
    ScriptedMessageBoxes expected({ExpectedBox{QStringLiteral("Please check your connection UDL setup\n\n") + Said(),
                                               forms::VbOK, forms::VbExclamation}});
    GetParam().silence(*proxy);
    QElapsedTimer waited;
    waited.start();
    TarroMenu menu;
    menu.Load();
    EXPECT_LT(waited.elapsed(), MostMilliseconds);
    EXPECT_TRUE(menu.ProgramEnded());
}

TEST_P(SilentServer, TheUpgradeEndsSayingTheServerDidNotAnswer)
{
    GetParam().silence(*proxy);
    QProcess tool;
    QElapsedTimer waited;
    waited.start();
    tool.start(QStringLiteral(CALVANE_DB_PROGRAM),
               {QStringLiteral("upgrade"), QStringLiteral("--pg"),
                QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                    .arg(through.host)
                    .arg(through.port)
                    .arg(through.database, through.user.isEmpty() ? QStringLiteral("postgres") : through.user)});
    ASSERT_TRUE(tool.waitForFinished(90000));
    EXPECT_LT(waited.elapsed(), MostMilliseconds);
    EXPECT_NE(tool.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(tool.readAllStandardError()).contains(Said()))
        << tool.readAllStandardError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SilentServer,
    ::testing::Values(Step{"Connecting", [](db::testing::TcpProxy &p) { p.Freeze(true); }, true},
                      Step{"StartupPacket",
                           [](db::testing::TcpProxy &p) { p.FreezeOn(db::testing::TcpProxy::StartupMessage); }, true},
                      Step{"AfterTheFirstReadyForQuery", [](db::testing::TcpProxy &p) { p.FreezeOn('Q'); }, false}),
    [](const auto &c) { return std::string(c.param.name); });

} // namespace
} // namespace desk::testing
