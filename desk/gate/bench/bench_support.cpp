/*
 * Opens one SQLite file twice, first bare and then through the desk's connection, and ends the
 * session before it closes the bare handle.
 */
#include "desk/gate/bench/bench_support.h"

#include "desk/base/session.h"
#include "platform/db/connection.h"

#include <QFileInfo>

namespace gate_bench {

BenchDatabase::BenchDatabase(const char *envVar, const QString &fileName, void (*fill)(sqlite3 *db))
    : path(qEnvironmentVariable(envVar, dir.filePath(fileName)))
{
    // Asked before sqlite3_open, which creates a missing file.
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

} // namespace gate_bench
