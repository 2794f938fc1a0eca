// A server that goes silent while the server's client tools back the
// database up or restore it, through a proxy that stops passing anything
// on: the tool is stopped within the connection's bound and the backup or
// restore raises a plain message; no partial backup stays, and a restore
// changes nothing.
#include "platform/db/connection.h"
#include "platform/db/testing/engine_fixture.h"
#include "platform/db/testing/tcp_proxy.h"

#include "platform/core/runtime_error.h"

#include <QElapsedTimer>
#include <QFile>
#include <functional>

namespace db {
namespace {

class SilentBackup : public testing::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        CreateTable("Kept", {{"Id", testing::Column::Long}, {"Name", testing::Column::Text}});
        conn.Execute("INSERT INTO Kept (Id, Name) VALUES (1, 'A')");
    }
    QString BackupFile() const { return folder.filePath(conn.dialect().BackupFileName(Link())); }
    DataLink Link() const { return ResolveConnectionString(connectionString); }
    // How many statements a run of step sends through a proxy that passes
    // everything on.
    int StatementsOf(const std::function<void(Connection &)> &step)
    {
        testing::TcpProxy counting(connectionString);
        Connection desk;
        desk.Open(counting.ProxyConnectionString());
        const int before = counting.Sent('Q');
        step(desk);
        return counting.Sent('Q') - before;
    }
};
INSTANTIATE_TEST_SUITE_P(Server, SilentBackup, ::testing::Values(Engine::PostgreSQL), testing::EngineName);

TEST_P(SilentBackup, TheToolIsStoppedWithinTheBoundAndSaysSo)
{
    const auto backUp = [&](Connection &desk) {
        QFile::remove(BackupFile());
        desk.dialect().BackUp(desk, BackupFile());
    };
    // A restore wants no other session on the database: the test's own
    // closes meanwhile.
    const auto restore = [&](Connection &desk) {
        conn.Close();
        try {
            desk.dialect().Restore(desk, BackupFile(), [](const QString &) {});
        } catch (...) {
            conn.Open(connectionString);
            throw;
        }
        conn.Open(connectionString);
    };
    backUp(conn);
    // The restore opens its connection again after the tool: the driver's
    // start-up statements end it.
    int startup = 0;
    {
        testing::TcpProxy counting(connectionString);
        Connection c;
        c.Open(counting.ProxyConnectionString());
        startup = counting.Sent('Q');
    }
    const int dumped = StatementsOf(backUp), restored = StatementsOf(restore) - startup;
    ASSERT_GT(dumped, 2);
    ASSERT_GT(restored, 1);

    struct Step {
        std::string name;
        std::function<void(testing::TcpProxy &)> silence; // before the step
        std::function<void(Connection &)> run;
    };
    const Step steps[] = {
        {"backup, connecting", [](testing::TcpProxy &p) { p.Freeze(true); }, backUp},
        {"backup, first statement", [](testing::TcpProxy &p) { p.FreezeOn('Q', 1); }, backUp},
        {"backup, a statement midway", [&](testing::TcpProxy &p) { p.FreezeOn('Q', dumped / 2); }, backUp},
        {"backup, last statement", [&](testing::TcpProxy &p) { p.FreezeOn('Q', dumped); }, backUp},
        // The restore's last statement is its COMMIT, lost with the rest.
        {"restore, last statement", [&](testing::TcpProxy &p) { p.FreezeOn('Q', restored); }, restore},
    };
    for (const Step &step : steps) {
        const bool backup = step.name.rfind("backup", 0) == 0;
        if (!backup)
            backUp(conn);
        conn.Execute("UPDATE Kept SET Name = 'B'");
        {
            testing::TcpProxy proxy(connectionString);
            Connection desk;
            desk.SetCommandTimeout(1);
            desk.Open(proxy.ProxyConnectionString());
            step.silence(proxy);
            QElapsedTimer waited;
            waited.start();
            try {
                step.run(desk);
                ADD_FAILURE() << step.name << ": no error";
            } catch (const core::RuntimeError &e) {
                EXPECT_EQ(e.Number(), core::errors::Unspecified) << step.name;
                const QString said = e.Description();
                EXPECT_TRUE(said.contains("did not answer") || said.contains("timeout expired"))
                    << step.name << ": " << said.toStdString();
            }
            // The tool's bound, and the restore's two opens again after it.
            EXPECT_LT(waited.elapsed(), backup ? 5000 : 20000) << step.name;
        }
        if (backup) {
            EXPECT_FALSE(QFile::exists(BackupFile())) << step.name;
        }
        // The proxy gone, the server has dropped what the silent run began.
        EXPECT_EQ(conn.ExecuteScalar("SELECT count(*) || ':' || max(Name) FROM Kept").ToString(), "1:B") << step.name;
    }
}

} // namespace
} // namespace db
