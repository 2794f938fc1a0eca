// The browsing windows of the visitors' tables at ten thousand to a million
// rows: navigation "On" of Visitor Profile, Visitor Category and Safety
// Training, Safety Training's New (its identity list), and a round of steps
// in Visitor Profile, each interleaved with the bare SQLite statements that
// read the same rows. Each prints its time, the bare time, the growth of the
// peak memory, and at the end the ratio of its time at a million rows to its
// time at ten thousand.
#include "desk/visitors/frm_pre_visitor_category.h"
#include "desk/visitors/frm_safety_training.h"
#include "desk/visitors/frm_visitor_profile.h"

#include "db/create_database.h"
#include "desk/base/session.h"
#include "desk/common/photo_files.h"
#include "desk/records/record_cursor.h"
#include "platform/core/program_folder.h"
#include "platform/db/bench/size_ratio.h"
#include "platform/db/connection.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace {

// Visitors, as many categories, and one training line a visitor.
struct Database {
    QTemporaryDir folder;
    QString path = folder.filePath("bench.db");

    explicit Database(int rows)
    {
        {
            db::Connection connection;
            connection.Open("Provider=SQLite;Data Source=" + path, db::OpenMode::Create);
            schema::CreateTables(connection);
        }
        sqlite3 *handle = nullptr;
        sqlite3_open(path.toUtf8().constData(), &handle);
        sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *master = nullptr, *category = nullptr, *training = nullptr;
        sqlite3_prepare_v2(handle, "INSERT INTO Master (Id, Name, Company, contact) VALUES (?, ?, ?, ?)", -1, &master,
                           nullptr);
        sqlite3_prepare_v2(handle,
                           "INSERT INTO preVisitorCategory (Visitor_Category, Visitor_Desc, TrainingFlag) "
                           "VALUES (?, 'A category', 0)",
                           -1, &category, nullptr);
        sqlite3_prepare_v2(handle,
                           "INSERT INTO SafetyTraining (STIdenNo, STLineNo, STDate, STExpiryDate) "
                           "VALUES (?, 1, '2026-01-05', '2027-01-04')",
                           -1, &training, nullptr);
        for (int i = 0; i < rows; ++i) {
            const QByteArray id = QByteArray::number(800000000000LL + i);
            const QByteArray name = "Visitor " + QByteArray::number(i);
            const QByteArray code = "C" + QByteArray::number(i);
            sqlite3_bind_text(master, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(master, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(master, 3, "Example Works", -1, SQLITE_STATIC);
            sqlite3_bind_text(master, 4, "555-0101", -1, SQLITE_STATIC);
            sqlite3_bind_text(category, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(training, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            for (sqlite3_stmt *insert : {master, category, training}) {
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
        }
        for (sqlite3_stmt *insert : {master, category, training})
            sqlite3_finalize(insert);
        sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(handle);
    }
};

// One database a size, made at its first use.
Database &TheDatabase(int rows)
{
    static std::map<int, std::unique_ptr<Database>> databases;
    auto &database = databases[rows];
    if (!database)
        database = std::make_unique<Database>(rows);
    return *database;
}

// The same statements as the window's, on their own handle: prepared once,
// each run stepping through every row they give.
class Bare {
public:
    Bare(const QString &path, std::initializer_list<const char *> statements)
    {
        sqlite3_open(path.toUtf8().constData(), &handle_);
        for (const char *sql : statements) {
            sqlite3_stmt *statement = nullptr;
            sqlite3_prepare_v2(handle_, sql, -1, &statement, nullptr);
            statements_.push_back(statement);
        }
    }
    ~Bare()
    {
        for (sqlite3_stmt *statement : statements_)
            sqlite3_finalize(statement);
        sqlite3_close(handle_);
    }
    void Run(int limit = desk::records::PickListRows)
    {
        long bytes = 0;
        for (sqlite3_stmt *statement : statements_) {
            if (sqlite3_bind_parameter_count(statement) > 0)
                sqlite3_bind_int(statement, 1, limit);
            while (sqlite3_step(statement) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(statement); ++c)
                    bytes += sqlite3_column_bytes(statement, c);
            sqlite3_reset(statement);
        }
        benchmark::DoNotOptimize(bytes);
    }

private:
    sqlite3 *handle_ = nullptr;
    std::vector<sqlite3_stmt *> statements_;
};

// A program folder whose settings name an images folder, so that the windows
// open without a message, and the session's connection on the database.
struct Session {
    QTemporaryDir program;
    explicit Session(int rows)
    {
        core::SetProgramFolder(program.path());
        if (const desk::IniWrite written = desk::WriteImagesFolder(program.path()); !written)
            throw std::runtime_error(written.refusal.toStdString());
        desk::DbConnection().Open("Provider=SQLite;Data Source=" + TheDatabase(rows).path);
    }
    ~Session()
    {
        desk::CurrentSession().End();
        core::SetProgramFolder({});
    }
};

template <class Window>
void NavigationOn(benchmark::State &state, const std::string &name, std::initializer_list<const char *> bare)
{
    const int rows = int(state.range(0));
    Session session(rows);
    Bare statements(TheDatabase(rows).path, bare);
    Window window;
    window.Show();
    db::bench::Interleaved(
        state, name, [&] { statements.Run(); },
        [&] {
            window.OptionOff.SetValue(true);
            window.OptionOn.SetValue(true);
        });
    window.Unload();
}

void BM_ProfileOn(benchmark::State &state)
{
    NavigationOn<desk::FrmVisitorProfile>(
        state, "Visitor Profile On",
        {"SELECT Id, Name, Company, contact FROM Master WHERE 1 = 0", "SELECT Id FROM Master ORDER BY Id LIMIT ?"});
}

void BM_CategoryOn(benchmark::State &state)
{
    NavigationOn<desk::FrmPreVisitorCategory>(
        state, "Visitor Category On",
        {"SELECT Id, Visitor_Category, Visitor_Desc, TrainingFlag FROM preVisitorCategory WHERE 1 = 0",
         "SELECT Visitor_Category FROM preVisitorCategory ORDER BY Id LIMIT ?"});
}

void BM_TrainingOn(benchmark::State &state)
{
    NavigationOn<desk::frmSafetyTraining>(
        state, "Safety Training On",
        {"SELECT Id, Name, Company, contact FROM Master m WHERE 1 = 0",
         "SELECT Id, Name, Company, contact FROM Master m WHERE (EXISTS (SELECT 1 FROM SafetyTraining s "
         "WHERE s.STIdenNo = m.Id)) ORDER BY Id LIMIT 1"});
}

// New in Safety Training: the identity list refilled with the first visitors'
// numbers, the fields cleared; Cancel after it, untimed.
void BM_TrainingNew(benchmark::State &state)
{
    const int rows = int(state.range(0));
    Session session(rows);
    Bare statements(TheDatabase(rows).path, {"SELECT DISTINCT Id FROM Master ORDER BY Id LIMIT ?"});
    desk::frmSafetyTraining window;
    window.Show();
    db::bench::Interleaved(
        state, "Safety Training New", [&] { statements.Run(); },
        [&] {
            window.cmdCancel.Click();
            window.cmdNew.Click();
        });
    if (window.cboIdNo.ListCount() != std::min(rows, desk::records::PickListRows))
        state.SkipWithError("the identity list is not the first numbers");
    window.Unload();
}

// End, Prev, Top and Next after "On", each showing a visitor.
void BM_ProfileSteps(benchmark::State &state)
{
    const int rows = int(state.range(0));
    Session session(rows);
    Bare statements(TheDatabase(rows).path, {"SELECT Id, Name, Company, contact FROM Master ORDER BY Id DESC LIMIT 1",
                                             "SELECT Id, Name, Company, contact FROM Master WHERE Id < "
                                             "(SELECT MAX(Id) FROM Master) ORDER BY Id DESC LIMIT 1",
                                             "SELECT Id, Name, Company, contact FROM Master ORDER BY Id LIMIT 1",
                                             "SELECT Id, Name, Company, contact FROM Master WHERE Id > "
                                             "(SELECT MIN(Id) FROM Master) ORDER BY Id LIMIT 1"});
    desk::FrmVisitorProfile window;
    window.Show();
    window.OptionOn.SetValue(true);
    db::bench::Interleaved(
        state, "Visitor Profile steps", [&] { statements.Run(); },
        [&] {
            for (forms::CommandButton *step : {&window.cmdEnd, &window.cmdPrevious, &window.cmdTop, &window.cmdNext})
                step->Click();
        });
    window.Unload();
}

void Sizes(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20)->Arg(10000)->Arg(100000)->Arg(1000000);
}
BENCHMARK(BM_ProfileOn)->Apply(Sizes);
BENCHMARK(BM_ProfileSteps)->Apply(Sizes);
BENCHMARK(BM_CategoryOn)->Apply(Sizes);
BENCHMARK(BM_TrainingOn)->Apply(Sizes);
BENCHMARK(BM_TrainingNew)->Apply(Sizes);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    db::bench::PrintSizeRatios();
    return 0;
}
