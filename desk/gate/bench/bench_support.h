#pragma once

// What the gate's benches share: the bare SQLite statements they measure
// against, the one database of a run and the program around the benchmarks.

#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace gate_bench {

// Throws the library's message for a failing result code.
void Check(int rc, sqlite3 *db);

// A prepared statement of the bare library.
class Statement {
public:
    Statement(sqlite3 *db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &Bind(int i, const QString &text);
    Statement &Bind(int i, qint64 value);
    Statement &BindNull(int i);
    void Run();
    // Steps through every row, reading every column as text; the rows read.
    int ReadAll();

private:
    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
};

// The desk's tables, made through the bare library.
void CreateTables(sqlite3 *db);

// One database for the whole run, open both through the desk's connection
// and through the bare library. The variable envVar names a file to keep it
// in between runs, filled when it does not exist yet; without it the file
// (fileName) lives in dir for the run.
struct BenchDatabase {
    BenchDatabase(const char *envVar, const QString &fileName, void (*fill)(sqlite3 *db));
    ~BenchDatabase();
    BenchDatabase(const BenchDatabase &) = delete;
    BenchDatabase &operator=(const BenchDatabase &) = delete;

    QTemporaryDir dir;
    QString path;
    sqlite3 *bare = nullptr;
};

// The benchmarks run with a widget application, offscreen unless
// QT_QPA_PLATFORM says otherwise.
int RunBenchmarks(int argc, char **argv);

} // namespace gate_bench
