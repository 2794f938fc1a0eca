#pragma once

// The one database of a gate bench's run, on the desk's bench kit (the bare
// statements, the timed loops and the ratios, the program around them).

#include <QString>
#include <QTemporaryDir>
#include <sqlite3.h>

#include "desk/testing/bench_kit.h"

namespace gate_bench {

using namespace desk::testing;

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

} // namespace gate_bench
