#pragma once

// What the desk's benchmarks share: the bare SQLite statements they are
// measured against, the loops that time them, the ratios they print and the
// program around them. Header-only, so that every bench folder takes it by
// its include alone.
//
// A bare side runs every statement the measured action runs, prepared once
// and stepped through the bare library, never a copy of the SQL: a
// Statement or BareStatements over the records layer's statement builders
// (the macros, {first12(...)}, expanded by the same db::Dialect the
// connection uses), or a RecordedBare, which records the statements and
// values of one run of the action and runs them again. RequireEveryStatement,
// called once before the timing, ends the bench when the action runs a
// statement its bare side leaves out. A prepare, bind or step that fails
// throws BareFailure, which ends the bench with the library's message
// (RunBenchmarks returns 1, a bench on the library's own main aborts): a bare
// side never measures less work than it claims. scripts/bench-smoke.sh runs
// every bench once at its smallest size with CALVANE_BENCH_SMOKE set
// (SmokeRun()), so that a bench that aborts fails CI.

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "db/schema_ddl.h"
#include "platform/core/value.h"
#include "platform/db/dialect.h"
#include "platform/db/params.h"

namespace desk::testing {

// A bare statement that did not run: the bench's figures would be false.
class BareFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws the library's message for a failing result code.
inline void Check(int rc, sqlite3 *db, const QString &sql = {})
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw BareFailure(std::string(sqlite3_errmsg(db)) + (sql.isEmpty() ? "" : " in: " + sql.toStdString()));
}

// Whether this run is the smoke run of CI: every bench once, at its smallest
// size; a bench whose fixture is large makes a small one then.
inline bool SmokeRun() { return qEnvironmentVariableIsSet("CALVANE_BENCH_SMOKE"); }

inline void BindText(sqlite3_stmt *s, int column, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    sqlite3_bind_text(s, column, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

// A prepared statement of the bare library, its SQL as the desk's
// connection would send it to SQLite.
class Statement {
public:
    Statement(sqlite3 *db, const QString &sql) : db_(db), sql_(db::Dialect::Of(db::Engine::SQLite).Rewrite(sql))
    {
        Check(sqlite3_prepare_v2(db, sql_.toUtf8().constData(), -1, &stmt_, nullptr), db, sql_);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &Bind(int i, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        Check(sqlite3_bind_text(stmt_, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT), db_, sql_);
        return *this;
    }
    Statement &Bind(int i, qint64 value)
    {
        Check(sqlite3_bind_int64(stmt_, i, value), db_, sql_);
        return *this;
    }
    Statement &BindDouble(int i, double value)
    {
        Check(sqlite3_bind_double(stmt_, i, value), db_, sql_);
        return *this;
    }
    Statement &BindNull(int i)
    {
        Check(sqlite3_bind_null(stmt_, i), db_, sql_);
        return *this;
    }
    // A parameter as the desk's connection binds it on SQLite.
    Statement &Bind(int i, const core::Value &value)
    {
        const QVariant v = db::Dialect::Of(db::Engine::SQLite).BindValue(value);
        if (v.isNull())
            return BindNull(i);
        if (v.typeId() == QMetaType::Double)
            return BindDouble(i, v.toDouble());
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Bool ||
            v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::ULongLong)
            return Bind(i, qint64(v.toLongLong()));
        return Bind(i, v.toString());
    }
    void Run()
    {
        const int rc = sqlite3_step(stmt_);
        sqlite3_reset(stmt_);
        Check(rc, db_, sql_);
    }
    // Steps through every row, reading every column as text; the rows read.
    int ReadAll()
    {
        int rows = 0;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt_); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt_, c));
            ++rows;
        }
        sqlite3_reset(stmt_);
        Check(rc, db_, sql_);
        return rows;
    }

private:
    sqlite3 *db_;
    QString sql_;
    sqlite3_stmt *stmt_ = nullptr;
};

// The bare side of an action given statement by statement: each SQL text
// prepared once (as Statement does), its parameters bound, every row read.
class BareStatements {
public:
    explicit BareStatements(sqlite3 *db) : db_(db) {}
    int Run(const QString &sql, const db::Params &params = {})
    {
        std::unique_ptr<Statement> &s = statements_[sql];
        if (!s)
            s = std::make_unique<Statement>(db_, sql);
        for (size_t i = 0; i < params.size(); ++i)
            s->Bind(int(i) + 1, params[i]);
        return s->ReadAll();
    }

private:
    sqlite3 *db_;
    std::map<QString, std::unique_ptr<Statement>> statements_;
};

// The SQL texts SQLite runs on a set of handles while an object lives (by
// the library's trace of each statement's start), whitespace folded.
class StatementTrace {
public:
    explicit StatementTrace(std::vector<sqlite3 *> handles) : handles_(std::move(handles))
    {
        for (sqlite3 *h : handles_)
            sqlite3_trace_v2(h, SQLITE_TRACE_STMT, &StatementTrace::Seen, this);
    }
    ~StatementTrace()
    {
        for (sqlite3 *h : handles_)
            sqlite3_trace_v2(h, 0, nullptr, nullptr);
    }
    StatementTrace(const StatementTrace &) = delete;
    StatementTrace &operator=(const StatementTrace &) = delete;

    std::set<QString> Take() { return std::exchange(seen_, {}); }

private:
    static int Seen(unsigned, void *self, void *statement, void *)
    {
        // Triggers' statements are the engine's work within the statement.
        if (const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(statement)))
            static_cast<StatementTrace *>(self)->seen_.insert(Folded(QString::fromUtf8(sql)));
        return 0;
    }
    // Qt Sql hands SQLite its "?" as ":0", ":1"...: every placeholder is
    // "?" here, whitespace folded.
    static QString Folded(const QString &sql)
    {
        static const QRegularExpression placeholder(QStringLiteral(":[0-9]+\\b"));
        return QString(sql).replace(placeholder, QStringLiteral("?")).simplified();
    }
    std::vector<sqlite3 *> handles_;
    std::set<QString> seen_;
};

// The SQLite handles of the open Qt Sql connections of this program: the
// desk's connection among them.
inline std::vector<sqlite3 *> DeskHandles()
{
    std::vector<sqlite3 *> handles;
    for (const QString &name : QSqlDatabase::connectionNames()) {
        const QSqlDatabase database = QSqlDatabase::database(name, false);
        const QVariant handle = database.isOpen() ? database.driver()->handle() : QVariant();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            handles.push_back(*static_cast<sqlite3 *const *>(handle.constData()));
    }
    return handles;
}

// A statement as SQLite ran it: its SQL and the values bound to it, in order.
struct RanStatement {
    QString sql;
    std::vector<QVariant> values; // null, qint64, double or QString
};

// The values of the placeholders of sql, read from expanded (the same SQL
// with each placeholder replaced by its value's literal, as
// sqlite3_expanded_sql gives it).
inline std::vector<QVariant> BoundValues(const QString &sql, const QString &expanded)
{
    std::vector<QVariant> values;
    qsizetype i = 0, j = 0;
    const auto quoted = [](const QString &text, qsizetype &at) {
        QString out;
        for (++at; at < text.size(); ++at) {
            if (text[at] == u'\'') {
                if (at + 1 < text.size() && text[at + 1] == u'\'') {
                    out += u'\'';
                    ++at;
                    continue;
                }
                ++at;
                break;
            }
            out += text[at];
        }
        return out;
    };
    while (i < sql.size() && j < expanded.size()) {
        const QChar c = sql[i];
        if (c == u'\'') { // a literal of the SQL itself, the same in both
            const qsizetype from = i;
            quoted(sql, i);
            j += i - from;
            continue;
        }
        const bool named = c == u':' && i + 1 < sql.size() && sql[i + 1].isLetterOrNumber();
        if (c != u'?' && !named) {
            ++i, ++j;
            continue;
        }
        for (++i; i < sql.size() && (sql[i].isLetterOrNumber() || sql[i] == u'_'); ++i) {
        }
        if (expanded[j] == u'\'') {
            values.emplace_back(quoted(expanded, j));
        } else if (expanded.mid(j, 4) == QLatin1String("NULL")) {
            values.emplace_back();
            j += 4;
        } else {
            const qsizetype from = j;
            while (j < expanded.size() && (expanded[j].isDigit() || QStringLiteral("-+.eE").contains(expanded[j])))
                ++j;
            const QString number = expanded.mid(from, j - from);
            bool integral = false;
            const qint64 n = number.toLongLong(&integral);
            values.emplace_back(integral ? QVariant(n) : QVariant(number.toDouble()));
        }
    }
    return values;
}

// The statements an action runs on the desk's connection, recorded from one
// run of it and run again, each prepared once, on a bare handle: a bare side
// that runs every statement the action runs by construction, transaction
// statements included. For actions whose statements no records builder
// gives (the saves); the values are those of the recorded run.
class RecordedBare {
public:
    // The same on a read-only handle of its own on the file at path.
    RecordedBare(const QString &path, const std::function<void()> &action) : RecordedBare(OpenReadOnly(path), action)
    {
        owned_ = bare_;
    }
    RecordedBare(sqlite3 *bare, const std::function<void()> &action) : bare_(bare)
    {
        std::vector<sqlite3 *> handles = DeskHandles();
        for (sqlite3 *h : handles)
            sqlite3_trace_v2(h, SQLITE_TRACE_STMT, &RecordedBare::Seen, this);
        try {
            action();
        } catch (...) {
            for (sqlite3 *h : handles)
                sqlite3_trace_v2(h, 0, nullptr, nullptr);
            throw;
        }
        for (sqlite3 *h : handles)
            sqlite3_trace_v2(h, 0, nullptr, nullptr);
        for (const RanStatement &r : ran_) {
            std::unique_ptr<Statement> &s = statements_[r.sql];
            if (!s)
                s = std::make_unique<Statement>(bare_, r.sql);
        }
    }
    void Run()
    {
        for (const RanStatement &r : ran_) {
            Statement &s = *statements_.at(r.sql);
            for (size_t i = 0; i < r.values.size(); ++i) {
                const QVariant &v = r.values[i];
                if (v.isNull())
                    s.BindNull(int(i) + 1);
                else if (v.typeId() == QMetaType::LongLong)
                    s.Bind(int(i) + 1, v.toLongLong());
                else if (v.typeId() == QMetaType::Double)
                    s.BindDouble(int(i) + 1, v.toDouble());
                else
                    s.Bind(int(i) + 1, v.toString());
            }
            benchmark::DoNotOptimize(s.ReadAll());
        }
    }
    const std::vector<RanStatement> &Statements() const { return ran_; }
    bool Empty() const { return ran_.empty(); }
    ~RecordedBare()
    {
        statements_.clear();
        if (owned_)
            sqlite3_close(owned_);
    }
    RecordedBare(const RecordedBare &) = delete;
    RecordedBare &operator=(const RecordedBare &) = delete;

private:
    static sqlite3 *OpenReadOnly(const QString &path)
    {
        sqlite3 *handle = nullptr;
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_close(handle);
            throw BareFailure("cannot open " + path.toStdString() + " for the bare side");
        }
        return handle;
    }

    static int Seen(unsigned, void *self, void *statement, void *)
    {
        auto *stmt = static_cast<sqlite3_stmt *>(statement);
        const char *sql = sqlite3_sql(stmt);
        char *expanded = sqlite3_expanded_sql(stmt);
        // Triggers' statements come as comments: they are the engine's work.
        if (sql && expanded && qstrncmp(sql, "--", 2) != 0) {
            const QString text = QString::fromUtf8(sql);
            static_cast<RecordedBare *>(self)->ran_.push_back({text, BoundValues(text, QString::fromUtf8(expanded))});
        }
        sqlite3_free(expanded);
        return 0;
    }
    sqlite3 *bare_;
    sqlite3 *owned_ = nullptr;
    std::vector<RanStatement> ran_;
    std::map<QString, std::unique_ptr<Statement>> statements_;
};

// Runs the action and its bare side once each and throws BareFailure when
// the action ran a statement (by its SQL text) that the bare side did not:
// a bare side that leaves out work would make the action look slow. bare
// runs on its own handle.
inline void RequireEveryStatement(const std::function<void()> &action, const std::function<void()> &bareSide,
                                  sqlite3 *bare)
{
    std::set<QString> ours, theirs;
    {
        StatementTrace trace(DeskHandles());
        action();
        ours = trace.Take();
    }
    {
        StatementTrace trace({bare});
        bareSide();
        theirs = trace.Take();
    }
    QStringList missing;
    for (const QString &sql : ours)
        if (!theirs.count(sql))
            missing << sql;
    if (!missing.isEmpty())
        throw BareFailure("the bare side does not run: " + missing.join(QStringLiteral("; ")).toStdString());
}

// The desk's tables, made through the bare library.
inline void CreateTables(sqlite3 *db)
{
    for (const QString &create : schema::CreateStatements(db::Dialect::Of(db::Engine::SQLite)))
        Check(sqlite3_exec(db, create.toUtf8().constData(), nullptr, nullptr, nullptr), db, create);
}

// The thread's CPU time in nanoseconds: on a shared machine the wall clock
// also counts the other programs' turns.
inline double ThreadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// Runs body at each iteration of state; returns the time of one run in
// nanoseconds by the thread's CPU clock (the library's CPU column). Only for
// loops that never pause the timing.
template <class Body>
double TimedLoop(benchmark::State &state, Body body)
{
    const double start = ThreadCpuNs();
    for (auto _ : state)
        body();
    return (ThreadCpuNs() - start) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// Prints counter, the run's time ns over baselineNs (no counter while the
// baseline is 0).
inline void ReportRatio(benchmark::State &state, const char *counter, double ns, double baselineNs)
{
    if (baselineNs > 0)
        state.counters[counter] = ns / baselineNs;
}

// A bare side of a measurement: the counter its ratio is printed as and
// what it runs at a turn.
struct Baseline {
    const char *counter;
    std::function<void(int turn)> run;
};

inline double Median(std::vector<double> &v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The measured action and its bare sides in turn within each iteration, on
// the same data (each is given the iteration's number) and each timed by
// the thread's CPU clock, so that a slow spell of the machine falls on both;
// the order flips every iteration, so that neither always finds the pages
// the other read. The benchmark's time is the measured action's (register
// it with UseManualTime) and each baseline's counter the ratio of the
// medians, which one slow run does not move. Returns the measured action's
// median (ns).
inline double Interleave(benchmark::State &state, const std::function<void(int turn)> &measured,
                         std::initializer_list<Baseline> baselines)
{
    std::vector<double> ours;
    std::vector<std::vector<double>> bare(baselines.size());
    int turn = 0;
    for (auto _ : state) {
        const auto timed = [&](const std::function<void(int)> &run) {
            const double start = ThreadCpuNs();
            run(turn);
            return ThreadCpuNs() - start;
        };
        const bool oursFirst = turn % 2 == 1;
        if (oursFirst)
            ours.push_back(timed(measured));
        size_t i = 0;
        for (const Baseline &b : baselines)
            bare[i++].push_back(timed(b.run));
        if (!oursFirst)
            ours.push_back(timed(measured));
        state.SetIterationTime(ours.back() / 1e9);
        ++turn;
    }
    const double median = Median(ours);
    size_t i = 0;
    for (const Baseline &b : baselines)
        ReportRatio(state, b.counter, median, Median(bare[i++]));
    return median;
}

// The benchmarks run with a widget application, offscreen unless
// QT_QPA_PLATFORM says otherwise.
inline int RunBenchmarks(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception &e) {
        fprintf(stderr, "bench failed: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace desk::testing
