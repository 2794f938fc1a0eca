#pragma once

// The bare side of a benchmark taken from the program itself: the
// statements an action ran on the process's SQLite connections (recorded
// through SQLite's trace, each with its values written in, the engine's
// macros already expanded), prepared once on a handle of their own, each
// run stepping through every row they give. So the bare side does the same
// work as the action, however the action builds its statements. Header-only,
// as the bench kit.

#include "desk/testing/bench_kit.h"

#include <QFile>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace desk::testing {

namespace recorded {

inline QStringList *into = nullptr;

inline int Trace(unsigned, void *, void *statement, void *)
{
    if (into) {
        char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement));
        *into << QString::fromUtf8(sql);
        sqlite3_free(sql);
    }
    return 0;
}

inline int TraceConnection(sqlite3 *handle, const char **, const struct sqlite3_api_routines *)
{
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, Trace, nullptr);
    return SQLITE_OK;
}

// Every connection the process opens from its start is traced.
inline const int traced = sqlite3_auto_extension(reinterpret_cast<void (*)()>(&TraceConnection));

} // namespace recorded

// The statements action runs, in order.
inline QStringList RecordStatements(const std::function<void()> &action)
{
    QStringList statements;
    recorded::into = &statements;
    try {
        action();
    } catch (...) {
        recorded::into = nullptr;
        throw;
    }
    recorded::into = nullptr;
    return statements;
}

class RecordedBare {
public:
    // Runs action once, recording its statements, and prepares them on a
    // read-only handle of the file at path; a failed prepare raises.
    RecordedBare(const QString &path, const std::function<void()> &action)
    {
        const QStringList statements = RecordStatements(action);
        Check(sqlite3_open_v2(QFile::encodeName(path).constData(), &handle_, SQLITE_OPEN_READONLY, nullptr), handle_);
        for (const QString &sql : statements)
            statements_.push_back(std::make_unique<Statement>(handle_, sql));
    }
    ~RecordedBare()
    {
        statements_.clear();
        sqlite3_close(handle_);
    }
    RecordedBare(const RecordedBare &) = delete;
    RecordedBare &operator=(const RecordedBare &) = delete;

    bool Empty() const { return statements_.empty(); }
    // Steps each statement through every row; the rows read.
    int Run()
    {
        int rows = 0;
        for (const auto &statement : statements_)
            rows += statement->ReadAll();
        return rows;
    }

private:
    sqlite3 *handle_ = nullptr;
    std::vector<std::unique_ptr<Statement>> statements_;
};

} // namespace desk::testing
