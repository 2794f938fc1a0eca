// The Visitor Profile's navigation "On" (every Master row read into the
// window's copy and its identity list) at ten thousand to a million
// visitors, against a bare SQLite scan of the same rows. Each reports the process's peak
// resident memory after it ran, bare scan first.
#include "desk/visitors/frm_visitor_profile.h"

#include "db/create_database.h"
#include "desk/base/session.h"
#include "desk/common/settings_file.h"
#include "platform/core/program_folder.h"
#include "platform/db/connection.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

struct Database {
    QTemporaryDir folder;
    QString path = folder.filePath("bench.db");

    explicit Database(int visitors)
    {
        {
            db::Connection connection;
            connection.Open("Provider=SQLite;Data Source=" + path, db::OpenMode::Create);
            schema::CreateTables(connection);
        }
        sqlite3 *handle = nullptr;
        sqlite3_open(path.toUtf8().constData(), &handle);
        sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(handle, "INSERT INTO Master (Id, Name, Company, contact) VALUES (?, ?, ?, ?)", -1, &insert,
                           nullptr);
        for (int i = 0; i < visitors; ++i) {
            const QByteArray id = QByteArray::number(800000000000LL + i);
            const QByteArray name = "Visitor " + QByteArray::number(i);
            sqlite3_bind_text(insert, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, "Example Works", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, "555-0101", -1, SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(handle);
    }
};

// One database a size, made at its first use.
Database &TheDatabase(int visitors)
{
    static std::map<int, std::unique_ptr<Database>> databases;
    auto &database = databases[visitors];
    if (!database)
        database = std::make_unique<Database>(visitors);
    return *database;
}

void BM_BareSqliteScan(benchmark::State &state)
{
    sqlite3 *handle = nullptr;
    sqlite3_open(TheDatabase(int(state.range(0))).path.toUtf8().constData(), &handle);
    for (auto _ : state) {
        sqlite3_stmt *select = nullptr;
        sqlite3_prepare_v2(handle, "SELECT Id, Name, Company, contact FROM Master ORDER BY Id", -1, &select, nullptr);
        long rows = 0;
        while (sqlite3_step(select) == SQLITE_ROW)
            rows += sqlite3_column_bytes(select, 0) > 0;
        sqlite3_finalize(select);
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_close(handle);
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_BareSqliteScan)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(100000)->Arg(1000000);

void BM_ProfileNavigationOn(benchmark::State &state)
{
    // A program folder whose settings name an images folder, so that the
    // window opens without a message.
    QTemporaryDir program;
    core::SetProgramFolder(program.path());
    desk::WriteIniValue("Images Folder", "Path", program.path());
    desk::DbConnection().Open("Provider=SQLite;Data Source=" + TheDatabase(int(state.range(0))).path);
    desk::FrmVisitorProfile window;
    window.Load();
    for (auto _ : state) {
        window.OptionOff.SetValue(true);
        window.OptionOn.SetValue(true);
        benchmark::DoNotOptimize(window.cboIdNo.ListCount());
    }
    window.Unload();
    desk::CurrentSession().End();
    core::SetProgramFolder({});
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_ProfileNavigationOn)->Unit(benchmark::kMillisecond)->Iterations(2)->Arg(10000)->Arg(100000)->Arg(1000000);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
