/*
 * Gives each test an empty database and takes it away afterwards. SetUp opens conn on a SQLite
 * file in folder, or on a PostgreSQL database it creates through a separate admin connection.
 * pgDatabase_ stays empty for SQLite and for a skipped test, which is how TearDown knows there is
 * nothing to drop.
 */
#include "platform/db/testing/engine_fixture.h"

#include <QFile>
#include <QStringList>
#include <atomic>
#include <unistd.h>

namespace db::testing {

namespace {

// "Provider=PostgreSQL;Host=...;Port=...;User=..." of the test cluster, or ""
// when none runs.
QString ClusterServer()
{
    QFile info(QStringLiteral(CALVANE_PG_INFO));
    if (!info.open(QIODevice::ReadOnly))
        return {};
    QString host, port, user;
    // Lines with other keys are ignored, and a key that is absent leaves its part of the string
    // empty.
    for (const QByteArray &line : info.readAll().split('\n')) {
        const QString l = QString::fromUtf8(line).trimmed();
        if (l.startsWith(QLatin1StringView("host=")))
            host = l.mid(5);
        if (l.startsWith(QLatin1StringView("port=")))
            port = l.mid(5);
        if (l.startsWith(QLatin1StringView("user=")))
            user = l.mid(5);
    }
    return QStringLiteral("Provider=PostgreSQL;Host=%1;Port=%2;User=%3").arg(host, port, user);
}

} // namespace

std::string EngineName(const ::testing::TestParamInfo<Engine> &info)
{
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

void EngineTest::SetUp()
{
    ASSERT_TRUE(folder.isValid());
    if (engine() == Engine::SQLite) {
        connectionString = QStringLiteral("Provider=SQLite;Data Source=%1/test.db").arg(folder.path());
        conn.Open(connectionString, OpenMode::Create);
        return;
    }
    pgServer_ = ClusterServer();
    if (pgServer_.isEmpty())
        GTEST_SKIP() << "no PostgreSQL test cluster (" CALVANE_PG_INFO " missing); ctest starts one";
    // The process id keeps test processes running side by side apart, the counter the tests within
    // one: the second database of process 4242 is calvane_test_4242_2.
    static std::atomic<int> counter{0};
    pgDatabase_ = QStringLiteral("calvane_test_%1_%2").arg(getpid()).arg(++counter);
    Connection admin;
    admin.Open(pgServer_ + QStringLiteral(";Database=postgres"));
    admin.Execute(QStringLiteral("CREATE DATABASE %1").arg(pgDatabase_));
    connectionString = pgServer_ + QStringLiteral(";Database=") + pgDatabase_;
    conn.Open(connectionString);
}

void EngineTest::TearDown()
{
    conn.Close();
    if (pgDatabase_.isEmpty())
        return;
    Connection admin;
    admin.Open(pgServer_ + QStringLiteral(";Database=postgres"));
    // FORCE ends sessions a test left open, which would otherwise make the drop fail; IF EXISTS
    // covers a SetUp whose CREATE DATABASE failed.
    admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgDatabase_));
}

QString EngineTest::Type(Column kind) const { return Dialect::Of(engine()).DeclaredType(kind); }

void EngineTest::CreateTable(const QString &name, const std::vector<std::pair<QString, Column>> &columns,
                             const QString &primaryKey)
{
    QStringList defs;
    for (const auto &[column, kind] : columns)
        defs << column + u' ' + Type(kind);
    // The key text goes in as given, so "A, B" makes a key of two columns.
    if (!primaryKey.isEmpty())
        defs << QStringLiteral("PRIMARY KEY (%1)").arg(primaryKey);
    conn.Execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(name, defs.join(QStringLiteral(", "))));
}

} // namespace db::testing
