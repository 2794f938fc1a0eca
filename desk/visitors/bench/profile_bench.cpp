// The browsing windows of the visitors' tables at ten thousand to a million
// rows: navigation "On" of Visitor Profile, Visitor Category and Safety
// Training, Safety Training's New and Edit (their identity lists), and a
// round of steps in Visitor Profile. Safety Training is also measured at a
// million visitors of whom nobody, one in a thousand, only the newest
// thousand or everybody is trained (TrainingOn/1000000/<shape>).
//
// Each action is interleaved with its bare side: the very statements the
// window ran (recorded through SQLite's trace as it first ran, its values
// written in), prepared once on a handle of their own and stepped through
// every row. Each prints its time, x_bare (its time over the bare side's,
// medians of the thread's CPU time), the growth of the peak memory, and at
// the end the ratio of its time at a million rows to its time at ten
// thousand.
#include "desk/visitors/frm_pre_visitor_category.h"
#include "desk/visitors/frm_safety_training.h"
#include "desk/visitors/frm_visitor_profile.h"

#include "db/create_database.h"
#include "desk/base/session.h"
#include "desk/common/photo_files.h"
#include "desk/records/record_cursor.h"
#include "desk/testing/bench_kit.h"
#include "platform/core/program_folder.h"
#include "platform/db/bench/size_ratio.h"
#include "platform/db/connection.h"
#include "platform/forms/seam.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace {

// Which visitors have a training line.
enum class Trained { Nobody, OneInAThousand, NewestThousand, Everybody };

const std::map<Trained, std::string> ShapeNames = {{Trained::Nobody, "nobody"},
                                                   {Trained::OneInAThousand, "1_in_1000"},
                                                   {Trained::NewestThousand, "newest_1000"},
                                                   {Trained::Everybody, "all"}};

bool IsTrained(Trained shape, int i, int rows)
{
    switch (shape) {
    case Trained::Nobody: return false;
    case Trained::OneInAThousand: return i % 1000 == 999;
    case Trained::NewestThousand: return i >= rows - 1000;
    case Trained::Everybody: return true;
    }
    return false;
}

// Visitors (numbered in the order they came), as many categories, and one
// training line each trained visitor.
struct Database {
    QTemporaryDir folder;
    QString path = folder.filePath("bench.db");

    Database(int rows, Trained shape)
    {
        {
            db::Connection connection;
            connection.Open("Provider=SQLite;Data Source=" + path, db::OpenMode::Create);
            schema::CreateTables(connection);
        }
        sqlite3 *handle = nullptr;
        desk::testing::Check(sqlite3_open(QFile::encodeName(path).constData(), &handle), handle);
        desk::testing::Check(sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr), handle);
        // The guard who may edit, as the desk's users are kept.
        desk::testing::Check(sqlite3_exec(handle,
                                          "INSERT INTO Passwords (user_id, user_name, user_level, usrModify, "
                                          "usrDelete) VALUES ('GUARD', 'Guard', 1, 1, 1)",
                                          nullptr, nullptr, nullptr),
                             handle);
        {
            desk::testing::Statement master(handle,
                                            "INSERT INTO Master (Id, Name, Company, contact) VALUES (?, ?, ?, ?)");
            desk::testing::Statement category(handle, "INSERT INTO preVisitorCategory (Visitor_Category, "
                                                      "Visitor_Desc, TrainingFlag) VALUES (?, 'A category', 0)");
            desk::testing::Statement training(handle, "INSERT INTO SafetyTraining (STIdenNo, STLineNo, STDate, "
                                                      "STExpiryDate) VALUES (?, 1, '2026-01-05', '2027-01-04')");
            for (int i = 0; i < rows; ++i) {
                const QString id = QString::number(800000000000LL + i);
                master.Bind(1, id)
                    .Bind(2, QStringLiteral("Visitor %1").arg(i))
                    .Bind(3, QStringLiteral("Example Works"))
                    .Bind(4, QStringLiteral("555-0101"))
                    .Run();
                category.Bind(1, QStringLiteral("C%1").arg(i)).Run();
                if (IsTrained(shape, i, rows))
                    training.Bind(1, id).Run();
            }
        }
        desk::testing::Check(sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr), handle);
        sqlite3_close(handle);
    }
};

// One database a size and shape, made at its first use.
Database &TheDatabase(int rows, Trained shape = Trained::Everybody)
{
    static std::map<std::pair<int, Trained>, std::unique_ptr<Database>> databases;
    auto &database = databases[{rows, shape}];
    if (!database)
        database = std::make_unique<Database>(rows, shape);
    return *database;
}

// Every message box answered OK at once: the window's "No Record found!" is
// part of its "On" over a table with nothing to browse.
struct AnswerOk : forms::MessageBoxSeam {
    AnswerOk() : previous(forms::InstallMessageBoxSeam(this)) {}
    ~AnswerOk() override { forms::InstallMessageBoxSeam(previous); }
    int Show(const QString &, int, const QString &) override { return 1; }
    forms::MessageBoxSeam *previous;
};

// A program folder whose settings name an images folder, so that the windows
// open without a message, and the session's connection on the database.
struct Session {
    QTemporaryDir program;
    AnswerOk boxes;
    explicit Session(const QString &database)
    {
        core::SetProgramFolder(program.path());
        if (const desk::IniWrite written = desk::WriteImagesFolder(program.path()); !written)
            throw std::runtime_error(written.refusal.toStdString());
        desk::DbConnection().Open("Provider=SQLite;Data Source=" + database);
        desk::CurrentSession().CurrentUserId = QStringLiteral("GUARD");
    }
    ~Session()
    {
        desk::CurrentSession().End();
        core::SetProgramFolder({});
    }
};

// The window shown on the database, prepare run once, then action timed
// beside the statements it ran.
template <class Window>
void Measure(benchmark::State &state, const std::string &name, int rows, const Database &database,
             const std::function<void(Window &)> &prepare, const std::function<void(Window &)> &action,
             const std::function<bool(Window &)> &shows = {})
{
    Session session(database.path);
    Window window;
    window.Show();
    if (prepare)
        prepare(window);
    desk::testing::RecordedBare bare(database.path, [&] { action(window); });
    if (bare.Empty())
        return state.SkipWithError("the action ran no statement");
    if (shows && !shows(window))
        return state.SkipWithError("the window does not show what the action reads");
    const double peakBefore = db::bench::PeakMegabytes();
    const double median = desk::testing::Interleave(state, [&](int) { action(window); },
                                                    {{"x_bare", [&](int) { bare.Run(); }}});
    state.counters["peak_delta_MB"] = db::bench::PeakMegabytes() - peakBefore;
    db::bench::Times()[name][rows] = median / 1e6;
    window.Unload();
}

template <class Window>
void OffThenOn(Window &window)
{
    window.OptionOff.SetValue(true);
    window.OptionOn.SetValue(true);
}

void ProfileOn(benchmark::State &state, int rows)
{
    Measure<desk::FrmVisitorProfile>(state, "Visitor Profile On", rows, TheDatabase(rows), {},
                                     OffThenOn<desk::FrmVisitorProfile>);
}

void CategoryOn(benchmark::State &state, int rows)
{
    Measure<desk::FrmPreVisitorCategory>(state, "Visitor Category On", rows, TheDatabase(rows), {},
                                         OffThenOn<desk::FrmPreVisitorCategory>);
}

// End, Prev, Top and Next after "On", each showing a visitor.
void ProfileSteps(benchmark::State &state, int rows)
{
    Measure<desk::FrmVisitorProfile>(
        state, "Visitor Profile steps", rows, TheDatabase(rows),
        [](desk::FrmVisitorProfile &window) { window.OptionOn.SetValue(true); },
        [](desk::FrmVisitorProfile &window) {
            for (forms::CommandButton *step : {&window.cmdEnd, &window.cmdPrevious, &window.cmdTop, &window.cmdNext})
                step->Click();
        });
}

void TrainingOn(benchmark::State &state, int rows, Trained shape)
{
    Measure<desk::frmSafetyTraining>(state, "Safety Training On " + ShapeNames.at(shape), rows,
                                     TheDatabase(rows, shape), {}, OffThenOn<desk::frmSafetyTraining>);
}

// New or Edit in Safety Training: the identity list refilled with the first
// numbers of every visitor (New) or of the trained ones (Edit), the fields
// cleared; Cancel before it.
void TrainingEntry(benchmark::State &state, int rows, const std::string &name, Trained shape, bool edit)
{
    const int trained = shape == Trained::Nobody           ? 0
                        : shape == Trained::OneInAThousand ? rows / 1000
                        : shape == Trained::NewestThousand ? std::min(rows, 1000)
                                                           : rows;
    const int listed = std::min(edit ? trained : rows, desk::records::PickListRows);
    Measure<desk::frmSafetyTraining>(
        state, name + " " + ShapeNames.at(shape), rows, TheDatabase(rows, shape), {},
        [edit](desk::frmSafetyTraining &window) {
            window.cmdCancel.Click();
            (edit ? window.cmdEdit : window.cmdNew).Click();
        },
        [listed](desk::frmSafetyTraining &window) { return window.cboIdNo.ListCount() == listed; });
}

// Each action at each size, named <action>/<rows>; the training shapes
// other than everybody trained at a million visitors alone, named
// <action>/1000000/<shape>.
void RegisterAll()
{
    using Action = std::function<void(benchmark::State &, int rows)>;
    const auto add = [](const std::string &name, int rows, const Action &action) {
        benchmark::RegisterBenchmark(name.c_str(), [action, rows](benchmark::State &state) { action(state, rows); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(20);
    };
    const std::vector<std::pair<std::string, std::function<Action(Trained)>>> training = {
        {"TrainingOn",
         [](Trained shape) -> Action { return [shape](auto &s, int rows) { TrainingOn(s, rows, shape); }; }},
        {"TrainingEdit", [](Trained shape) -> Action {
             return [shape](auto &s, int rows) { TrainingEntry(s, rows, "Safety Training Edit", shape, true); };
         }}};
    for (int rows : {10000, 100000, 1000000}) {
        const std::string at = "/" + std::to_string(rows);
        add(std::string("ProfileOn") + at, rows, ProfileOn);
        add(std::string("ProfileSteps") + at, rows, ProfileSteps);
        add(std::string("CategoryOn") + at, rows, CategoryOn);
        add(std::string("TrainingNew") + at, rows,
            [](auto &s, int r) { TrainingEntry(s, r, "Safety Training New", Trained::Everybody, false); });
        for (const auto &[name, action] : training)
            add(name + at, rows, action(Trained::Everybody));
    }
    for (const auto &[shape, shapeName] : ShapeNames) {
        if (shape == Trained::Everybody)
            continue;
        for (const auto &[name, action] : training)
            add(name + "/1000000/" + shapeName, 1000000, action(shape));
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    db::bench::PrintSizeRatios();
    return 0;
}
