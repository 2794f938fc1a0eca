#include "desk/gate/bench/bench_support.h"

#include "db/schema_ddl.h"
#include "desk/base/session.h"
#include "platform/db/connection.h"

#include <QApplication>
#include <QFileInfo>

#include <stdexcept>

namespace gate_bench {

void Check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

Statement::Statement(sqlite3 *db, const QString &sql) : db_(db)
{
    Check(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt_, nullptr), db);
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement &Statement::Bind(int i, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    Check(sqlite3_bind_text(stmt_, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT), db_);
    return *this;
}

Statement &Statement::Bind(int i, qint64 value)
{
    Check(sqlite3_bind_int64(stmt_, i, value), db_);
    return *this;
}

Statement &Statement::BindNull(int i)
{
    Check(sqlite3_bind_null(stmt_, i), db_);
    return *this;
}

void Statement::Run()
{
    Check(sqlite3_step(stmt_), db_);
    sqlite3_reset(stmt_);
}

int Statement::ReadAll()
{
    int rows = 0;
    while (sqlite3_step(stmt_) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt_); ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(stmt_, c));
        ++rows;
    }
    sqlite3_reset(stmt_);
    return rows;
}

void CreateTables(sqlite3 *db)
{
    for (const QString &create : schema::CreateStatements(db::Dialect::Of(db::Engine::SQLite)))
        Check(sqlite3_exec(db, create.toUtf8().constData(), nullptr, nullptr, nullptr), db);
}

BenchDatabase::BenchDatabase(const char *envVar, const QString &fileName, void (*fill)(sqlite3 *db))
    : path(qEnvironmentVariable(envVar, dir.filePath(fileName)))
{
    const bool filled = QFileInfo::exists(path);
    Check(sqlite3_open(path.toUtf8().constData(), &bare), bare);
    if (!filled)
        fill(bare);
    desk::DbConnection().Open(QStringLiteral("Provider=SQLite;Data Source=") + path);
}

BenchDatabase::~BenchDatabase()
{
    desk::CurrentSession().End();
    sqlite3_close(bare);
}

int RunBenchmarks(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace gate_bench
