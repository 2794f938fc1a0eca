/*
 * Provides a throwaway database on the engine chosen for the run. For SQLite, Make merely names
 * the file in the link; for PostgreSQL it reads the cluster's address, creates a database there,
 * and the destructor drops it. Both statements go through a short connection to the maintenance
 * database.
 */
#include "desk/testing/scratch_database.h"

#include "platform/core/runtime_error.h"
#include "platform/db/connection.h"

#include <QFile>

#include <atomic>
#include <unistd.h>

namespace desk::testing {

namespace {

// The test cluster's address, from the file its start script writes; an
// empty link when none runs.
db::DataLink ClusterServer()
{
    db::DataLink link;
    link.engine = db::Engine::PostgreSQL;
    QFile info(QStringLiteral(CALVANE_PG_INFO));
    if (!info.open(QIODevice::ReadOnly))
        return link;
    // The three keys are five characters long with their equals sign, hence mid(5): "port=5433"
    // gives 5433. Other lines are skipped.
    for (const QByteArray &line : info.readAll().split('\n')) {
        const QString l = QString::fromUtf8(line).trimmed();
        if (l.startsWith(QLatin1StringView("host=")))
            link.host = l.mid(5);
        else if (l.startsWith(QLatin1StringView("port=")))
            link.port = l.mid(5).toInt();
        else if (l.startsWith(QLatin1StringView("user=")))
            link.user = l.mid(5);
    }
    return link;
}

// PostgreSQL cannot drop the database a connection is using, so the statement runs from
// "postgres". link is a copy; the caller's database name stays.
void OnMaintenanceDatabase(db::DataLink link, const QString &statement)
{
    link.database = QStringLiteral("postgres");
    db::Connection admin;
    admin.Open(db::FormatInitString(link));
    admin.Execute(statement);
    admin.Close();
}

} // namespace

db::Engine EngineOfThisRun()
{
    // An unset variable, or any value but postgresql in whatever case, means SQLite.
    return qgetenv("CALVANE_TEST_ENGINE").toLower() == "postgresql" ? db::Engine::PostgreSQL : db::Engine::SQLite;
}

std::unique_ptr<ScratchDatabase> ScratchDatabase::Make(db::Engine engine, const QString &sqliteFile)
{
    if (engine == db::Engine::SQLite) {
        db::DataLink link;
        link.dataSource = sqliteFile;
        return std::unique_ptr<ScratchDatabase>(new ScratchDatabase(link));
    }
    db::DataLink link = ClusterServer();
    // No host means no cluster; the null result is what MakeDatabase asserts on.
    if (link.host.isEmpty())
        return nullptr;
    // The process id separates test programs running side by side, the counter the databases
    // within one: process 4711 starts with calvane_desk_4711_1.
    static std::atomic<int> counter{0};
    // The name is ours alone: digits and the fixed prefix.
    link.database = QStringLiteral("calvane_desk_%1_%2").arg(getpid()).arg(++counter);
    OnMaintenanceDatabase(link, QStringLiteral("CREATE DATABASE %1").arg(link.database));
    return std::unique_ptr<ScratchDatabase>(new ScratchDatabase(link));
}

ScratchDatabase::~ScratchDatabase()
{
    if (link_.engine != db::Engine::PostgreSQL)
        return;
    // An exception leaving a destructor would end the test program. FORCE disconnects sessions
    // still open on the database, which would otherwise block the drop.
    try {
        OnMaintenanceDatabase(link_, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(link_.database));
    } catch (const core::RuntimeError &) {
        // A database left behind goes with the cluster.
    }
}

} // namespace desk::testing
