// The reference tabs' statements on the registration desk's large SQLite
// file (1 M visitors, 10 M finished visits, 10 k black-list entries in
// force), against the same statements run bare on the same file: the
// Black-Listed tab's identity lookup and its search by number as the
// window's handlers run them (the photo shown included), its save and its
// name search, and the delete checks of the badge and department tabs.
// The lookups print "x_bare", their time over the bare statements', the two
// run in turn in one process.
// The file is the one registration_bench makes on its first run; this
// program brings it to the current indexes (as calvane-db upgrade does)
// before it measures.
//
// The tab's "On" is measured apart, on files of its own with 10 k, 100 k and
// 1 M entries in force (it needs no big file), beside the bare statements
// that read the same rows, and the ratio of its time at 1 M entries to its
// time at 10 k is printed at the end.

#include "desk/registration/bench/bench_support.h"

#include "desk/records/badge_records.h"
#include "desk/records/black_list_records.h"
#include "desk/records/department_records.h"
#include "desk/records/record_cursor.h"
#include "desk/records/visitor_lookup_records.h"
#include "desk/registration/frm_registration.h"

#include "db/create_database.h"
#include "desk/base/session.h"
#include "desk/common/photo_files.h"
#include "platform/core/program_folder.h"
#include "platform/db/bench/size_ratio.h"
#include "platform/db/connection.h"
#include "platform/db/dialect.h"
#include "platform/db/recordset.h"
#include "platform/forms/control.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace desk::records;
using namespace desk::registration;
using namespace registration_bench;

constexpr int ListedEvery = 100; // visitor i * 100 + 7 is listed

// The program's folder: the settings naming an images folder, which holds
// no photo of the visitors picked, and the delivered default picture.
struct ProgramFolder {
    ProgramFolder()
    {
        core::SetProgramFolder(dir.path());
        // Delivered with the program, so settled long ago.
        QFile picture(dir.filePath(QStringLiteral("Pelmo.jpg")));
        QFile::copy(QStringLiteral(CALVANE_DEFAULT_PICTURE), picture.fileName());
        picture.open(QIODevice::ReadWrite);
        picture.setFileTime(QDateTime::currentDateTime().addDays(-30), QFileDevice::FileModificationTime);
        QDir(dir.path()).mkdir(QStringLiteral("images"));
        if (const desk::IniWrite written = desk::WriteImagesFolder(dir.filePath("images")); !written)
            throw std::runtime_error(written.refusal.toStdString());
        desk::CurrentSession().CurrentUserId = QStringLiteral("GUARD");
    }
    QTemporaryDir dir;
};

struct Bench {
    OpenBenchFile file{"reference_tabs_bench",
                       [](const QString &path) {
                           fprintf(stderr, "%s is missing: run registration_bench once to make it\n", qPrintable(path));
                           std::exit(1);
                       },
                       [](db::Connection &connection) { schema::UpgradeDatabase(connection); }};
    ProgramFolder folder;

    QString AnyVisitor() { return VisitorId(int(pick(random) % Visitors)); }
    QString ListedVisitor() { return VisitorId(int(pick(random) % (Visitors / ListedEvery)) * ListedEvery + 7); }
    // A visitor with no entry in force.
    QString UnlistedVisitor() { return VisitorId(int(pick(random) % (Visitors / ListedEvery)) * ListedEvery + 8); }

    std::mt19937 random{7};
    std::uniform_int_distribution<long> pick{0, Visitors - 1};
};

Bench &bench()
{
    static Bench b;
    return b;
}

// A records statement run bare: its engine macros expanded as the desk's
// connection expands them, prepared once on the bare handle, its values
// bound anew at each run and every row stepped through. A failed prepare,
// bind or step raises.
class BareStatement {
public:
    BareStatement(sqlite3 *handle, const QString &sql) : handle_(handle)
    {
        const QByteArray text = db::Dialect::Of(db::Engine::SQLite).Rewrite(sql).toUtf8();
        Check(sqlite3_prepare_v2(handle, text.constData(), -1, &statement_, nullptr));
    }
    ~BareStatement() { sqlite3_finalize(statement_); }
    BareStatement(const BareStatement &) = delete;
    BareStatement &operator=(const BareStatement &) = delete;

    // The first column of the last row.
    QString Run(const db::Params &params)
    {
        for (int i = 0; i < int(params.size()); ++i)
            Check(params[size_t(i)].IsNull() ? sqlite3_bind_null(statement_, i + 1)
                                             : BindText(statement_, i + 1, params[size_t(i)].ToString()));
        QString first;
        int rc;
        while ((rc = sqlite3_step(statement_)) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement_); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(statement_, c));
            first = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement_, 0)));
        }
        Check(rc);
        Check(sqlite3_reset(statement_));
        return first;
    }

private:
    void Check(int rc) const
    {
        if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
            throw std::runtime_error(sqlite3_errmsg(handle_));
    }
    static int BindText(sqlite3_stmt *statement, int column, const QString &text)
    {
        const QByteArray bytes = text.toUtf8();
        return sqlite3_bind_text(statement, column, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }

    sqlite3 *handle_;
    sqlite3_stmt *statement_ = nullptr;
};

// The bare side of the Black-Listed tab's identity lookup and its search by
// number: the two statements the tab runs for a number (its entries in
// force, then the visitor's rows in Master, both by the 12-character rule),
// taken from the records that make them.
class BlackListLookupBare {
public:
    explicit BlackListLookupBare(sqlite3 *raw)
        : entries_(raw, ActiveEntriesOf(VisitorId(0), VisitorId(0)).sql),
          visitor_(raw, VisitorRowsQuery(VisitorId(0), true).sql)
    {
    }
    void Run(const QString &id)
    {
        entries_.Run(ActiveEntriesOf(id, id).params);
        visitor_.Run(VisitorRowsQuery(id, true).params);
    }

private:
    BareStatement entries_, visitor_;
};

void BareIndexProbe(benchmark::State &state)
{
    Bench &b = bench();
    ProbeMasterById(state, b.file.raw, [&] { return b.AnyVisitor(); });
}
BENCHMARK(BareIndexProbe);

// The registration window on the Black-Listed tab, as the guard has it.
struct BlackListWindow {
    BlackListWindow()
    {
        window.Show();
        window.TABSMSENTRY.SetTab(4);
    }
    desk::FrmRegistration window;
    BlackListedTab &tab = window.tabBlack;
};

// Leaving the identity box of a new entry: the entries in force by the
// 12-character rule, the visitor read from Master by the same rule, the
// fields filled and the photo shown.
void BlackListIdentityLookup(benchmark::State &state)
{
    BlackListLookupBare bare(bench().file.raw);
    BlackListWindow w;
    w.tab.CmdNewBlack_Click();
    // The same visitor for both sides of a turn.
    const auto visitor = [](int turn) { return VisitorId(int(qint64(turn) * 7919 % Visitors)); };
    Interleave(state,
               [&](int turn) {
                   w.tab.ComboBlack_Id.SetText(visitor(turn));
                   w.tab.ComboBlack_Id_LostFocus();
               },
               {{"x_bare", [&](int turn) { bare.Run(visitor(turn)); }}});
    if (w.tab.TxtBlack_Name.Text().isEmpty() || w.tab.v_image1.Picture().isNull())
        return state.SkipWithError("the lookup showed no visitor");
}
BENCHMARK(BlackListIdentityLookup)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The images folder read from the settings, as every photo shown reads it:
// the part of the lookups above that the settings file takes. Its time
// alone: no bare statement does this work.
void ImagesFolderRead(benchmark::State &state)
{
    bench();
    QString folder;
    TimedLoop(state, [&] {
        desk::ReadImagesFolder(folder);
        benchmark::DoNotOptimize(folder);
    });
}
BENCHMARK(ImagesFolderRead)->Unit(benchmark::kMicrosecond);

// The save of a new entry for a known visitor: the entry and the Master row
// in one transaction. The visitor keeps the name and company the file holds,
// so the other benches on the file find it as they made it.
void BlackListSave(benchmark::State &state)
{
    Bench &b = bench();
    db::Connection &c = desk::DbConnection();
    for (auto _ : state) {
        desk::records::BlackEntry e;
        e.id = b.UnlistedVisitor();
        const int i = e.id.mid(1).toInt();
        e.name = QStringLiteral("Visitor %1").arg(i);
        e.company = QStringLiteral("Company %1").arg(i % 5000);
        e.listed = QDate(2026, 3, 5);
        e.listedAt = QTime(10, 0);
        e.keyedBy = QStringLiteral("ADMIN");
        const desk::records::BlackSaveOutcome outcome = SaveNewEntry(c, e);
        state.PauseTiming();
        if (outcome != desk::records::BlackSaveOutcome::Saved) {
            state.SkipWithError("entry refused");
            break;
        }
        c.Execute(QStringLiteral("DELETE FROM BlackListed WHERE Id = ?"), {e.id});
        state.ResumeTiming();
    }
}
BENCHMARK(BlackListSave)->Unit(benchmark::kMillisecond);

// The "I" search pressed on a listed number: the entry in force found,
// shown with its visitor and photo. The search type box is filled as the
// guard leaves it; the list it fills is not part of the search.
void BlackListSearchById(benchmark::State &state)
{
    BlackListLookupBare bare(bench().file.raw);
    BlackListWindow w;
    w.tab.TxtBlack_SearchType.SetText(QStringLiteral("I"));
    forms::Fire(w.tab.TxtBlack_SearchType.LostFocus);
    // A listed visitor, the same for both sides of a turn.
    const auto listed = [](int turn) {
        return VisitorId(int(qint64(turn) * 7919 % (Visitors / ListedEvery)) * ListedEvery + 7);
    };
    Interleave(state,
               [&](int turn) {
                   w.tab.TxtBlack_SearchType.SetText(QStringLiteral("I"));
                   w.tab.ComboBlack_Search.SetText(listed(turn));
                   forms::Fire(w.tab.CmdBlack_Search.Click);
               },
               {{"x_bare", [&](int turn) { bare.Run(listed(turn)); }}});
    if (!w.tab.CmdBlack_capture.Enabled() || w.tab.v_image1.Picture().isNull())
        return state.SkipWithError("the search found no entry");
}
BENCHMARK(BlackListSearchById)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The "N" list, made as the guard leaves the search type box: every visitor
// with an entry in force, by name, in the search box's list; it grows with
// the black list. Interleaved with the statements the tab ran for it, run
// bare on the same file.
void BlackListNameList(benchmark::State &state)
{
    Bench &b = bench();
    BlackListWindow w;
    const auto leaveSearchType = [&] {
        w.tab.TxtBlack_SearchType.SetText(QStringLiteral("N"));
        forms::Fire(w.tab.TxtBlack_SearchType.LostFocus);
    };
    desk::testing::RecordedBare bare(BenchFile(), leaveSearchType);
    Interleave(state, [&](int) { leaveSearchType(); }, {{"x_bare", [&](int) { bare.Run(); }}});
    if (w.tab.ComboBlack_Search.ListCount() == 0)
        return state.SkipWithError("the name list is empty");
    Q_UNUSED(b);
}
BENCHMARK(BlackListNameList)->UseManualTime()->Unit(benchmark::kMillisecond);

// Search pressed on an entry of that list: the picked text's visitor read
// through the name index and the entry in force found, interleaved with the
// same two statements run bare on the same file. The entries pressed are
// taken from the list itself, whatever names the file holds.
void BlackListSearchByName(benchmark::State &state)
{
    Bench &b = bench();
    db::Recordset listed, entries;
    const QString column = desk::records::OpenListedVisitors(listed, desk::DbConnection(), u'N');
    QStringList names;
    const int at = listed.FieldIndex(column);
    for (qint64 row = 0; row < listed.RecordCount(); ++row)
        names << listed.ValueAt(row, at).ToString();
    listed.Close();
    if (names.isEmpty()) {
        state.SkipWithError("the black list is empty");
        return;
    }
    // The bare side: the same statements, each prepared once.
    std::map<QString, std::unique_ptr<BareStatement>> prepared;
    const auto bare = [&](const desk::records::Statement &s) {
        std::unique_ptr<BareStatement> &statement = prepared[s.sql];
        if (!statement)
            statement = std::make_unique<BareStatement>(b.file.raw, s.sql);
        return statement->Run(s.params);
    };
    const auto picked = [&](int turn) { return names[int(qint64(turn) * 7919 % names.size())]; };
    Interleave(state,
               [&](int turn) {
                   const std::optional<QString> id = desk::records::ListedVisitorOf(desk::DbConnection(), u'N',
                                                                                    picked(turn));
                   if (id)
                       desk::records::OpenActiveEntries(entries, desk::DbConnection(), *id);
                   benchmark::DoNotOptimize(entries.Eof());
               },
               {{"x_bare", [&](int turn) {
                     const QString bareId = bare(*desk::records::ListedVisitorQuery(u'N', picked(turn)));
                     bare(desk::records::ActiveEntriesOf(bareId));
                 }}});
}
BENCHMARK(BlackListSearchByName)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The delete checks, for a badge and a code nothing holds: every probe runs.
void BadgeDeleteCheck(benchmark::State &state)
{
    bench();
    for (auto _ : state)
        benchmark::DoNotOptimize(desk::records::BadgeInUse(desk::DbConnection(), QStringLiteral("X001")));
}
BENCHMARK(BadgeDeleteCheck)->Unit(benchmark::kMicrosecond);

void DepartmentDeleteCheck(benchmark::State &state)
{
    bench();
    for (auto _ : state)
        benchmark::DoNotOptimize(desk::records::DepartmentUsed(desk::DbConnection(), QStringLiteral("ENG")));
}
BENCHMARK(DepartmentDeleteCheck)->Unit(benchmark::kMicrosecond);

// --- "On" at 10 k to 1 M entries --------------------------------------------

// A new file of the delivered schema at path, filled by fill through a bare
// handle in one transaction.
void MakeBenchFile(const QString &path, const std::function<void(sqlite3 *)> &fill)
{
    {
        db::Connection connection;
        connection.Open(QStringLiteral("Provider=SQLite;Data Source=") + path, db::OpenMode::Create);
        schema::CreateTables(connection);
    }
    sqlite3 *handle = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &handle);
    sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
    fill(handle);
    sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(handle);
}

// Entries in force, each with its visitor's Master row, in a file of their own.
struct BrowseFile {
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("black-list.db"));

    explicit BrowseFile(int entries)
    {
        MakeBenchFile(path, [&](sqlite3 *handle) {
            sqlite3_stmt *master = nullptr, *entry = nullptr;
            sqlite3_prepare_v2(handle,
                               "INSERT INTO Master (Id, Name, Company, contact) VALUES (?, ?, 'Shady Co', '555')", -1,
                               &master, nullptr);
            sqlite3_prepare_v2(handle,
                               "INSERT INTO BlackListed (Id, PURGE, Action, dateblk, TIMEBLK, KeyedBy) "
                               "VALUES (?, 'N', 'Barred', '2026-01-05', '08:00:00', 'ADMIN')",
                               -1, &entry, nullptr);
            for (int i = 0; i < entries; ++i) {
                const QByteArray id = QByteArray::number(800000000000LL + i);
                const QByteArray name = "Listed " + QByteArray::number(i);
                sqlite3_bind_text(master, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(master, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(entry, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
                for (sqlite3_stmt *insert : {master, entry}) {
                    sqlite3_step(insert);
                    sqlite3_reset(insert);
                }
            }
            for (sqlite3_stmt *insert : {master, entry})
                sqlite3_finalize(insert);
        });
    }
};

// The window needs the application, which the big file's opening makes when
// one of its benches ran first.
void StartGui()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "reference_tabs_bench";
    static char *argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed, as the big file's opening leaves its own.
    static QApplication *app = new QApplication(argc, argv);
    Q_UNUSED(app);
}

// Prints the ratio of "On" at 1 M entries to 10 k as the program ends (the
// library's main runs the benchmarks); the times it reads outlive it.
struct SizeRatiosAtExit {
    SizeRatiosAtExit() { db::bench::Times(); }
    ~SizeRatiosAtExit() { db::bench::PrintSizeRatios(); }
} sizeRatiosAtExit;

// With statistics: ANALYZE run on the file, as a site's admin may run it.
enum class Statistics { None, Analyzed };

BrowseFile &TheBrowseFile(int entries, Statistics statistics)
{
    static std::map<std::pair<int, Statistics>, std::unique_ptr<BrowseFile>> files;
    auto &file = files[{entries, statistics}];
    if (!file) {
        file = std::make_unique<BrowseFile>(entries);
        if (statistics == Statistics::Analyzed) {
            sqlite3 *handle = nullptr;
            sqlite3_open(QFile::encodeName(file->path).constData(), &handle);
            if (sqlite3_exec(handle, "ANALYZE", nullptr, nullptr, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(handle));
            sqlite3_close(handle);
        }
    }
    return *file;
}

// "Off" then "On", as the guard switches: the browse opened on its first
// entry, the identity list's first numbers, the entries of no number yet;
// interleaved with the statements the tab ran for it, run bare on the same
// file, each row they give read.
void BlackListOn(benchmark::State &state, int entries, Statistics statistics)
{
    StartGui();
    BrowseFile &file = TheBrowseFile(entries, statistics);
    ProgramFolder folder;
    // Run last: the big file's benches, when they ran, are done with it.
    if (desk::DbConnection().IsOpen())
        desk::DbConnection().Close();
    desk::DbConnection().Open(QStringLiteral("Provider=SQLite;Data Source=") + file.path);
    {
        BlackListWindow w;
        const auto offThenOn = [&] {
            w.tab.BlackOptionOff.SetValue(true);
            w.tab.BlackOptionOn.SetValue(true);
        };
        desk::testing::RecordedBare bare(file.path, offThenOn);
        const double median = Interleave(state, [&](int) { offThenOn(); }, {{"x_bare", [&](int) { bare.Run(); }}});
        if (statistics == Statistics::None)
            db::bench::Times()["Black-Listed On"][entries] = median / 1e6;
        if (w.tab.ComboBlack_Id.ListCount() != std::min(entries, desk::records::PickListRows))
            state.SkipWithError("the identity list is not the first numbers");
        w.window.Unload();
    }
    desk::CurrentSession().End();
}

// BlackListOn/<entries>, and BlackListOn/1000000/stats on a file with
// statistics.
const bool blackListOnRegistered = [] {
    const auto add = [](const std::string &name, int entries, Statistics statistics) {
        benchmark::RegisterBenchmark(name.c_str(),
                                     [=](benchmark::State &state) { BlackListOn(state, entries, statistics); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(20);
    };
    for (int entries : {10000, 100000, 1000000})
        add("BlackListOn/" + std::to_string(entries), entries, Statistics::None);
    add("BlackListOn/1000000/stats", 1000000, Statistics::Analyzed);
    return true;
}();

// --- Badge and Department "On" at a site's sizes ----------------------------

// Badges and departments, as many of each, in a file of their own: a site
// keeps tens to a few hundred of each.
struct CodesFile {
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("codes.db"));

    explicit CodesFile(int rows)
    {
        MakeBenchFile(path, [&](sqlite3 *handle) {
            sqlite3_stmt *badge = nullptr, *department = nullptr;
            sqlite3_prepare_v2(handle, "INSERT INTO Badge (badge_no, badge_desc) VALUES (?, 'Visitor')", -1, &badge,
                               nullptr);
            sqlite3_prepare_v2(handle, "INSERT INTO Department (dept_code, dept_desc) VALUES (?, 'Department')", -1,
                               &department, nullptr);
            for (int i = 0; i < rows; ++i) {
                const QByteArray code = "C" + QByteArray::number(10000 + i);
                for (sqlite3_stmt *insert : {badge, department}) {
                    sqlite3_bind_text(insert, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
                    sqlite3_step(insert);
                    sqlite3_reset(insert);
                }
            }
            for (sqlite3_stmt *insert : {badge, department})
                sqlite3_finalize(insert);
        });
    }
};

// "Off" then "On" on a tab that copies its table, interleaved with the copy's
// statement stepped through bare: its times at 100, 1 000 and 10 000 rows
// show what a row costs.
void CodesOn(benchmark::State &state, const std::string &name, int tabIndex, const char *copy,
             const std::function<void(desk::FrmRegistration &)> &offThenOn)
{
    StartGui();
    const int rows = int(state.range(0));
    static std::map<int, std::unique_ptr<CodesFile>> files;
    auto &file = files[rows];
    if (!file)
        file = std::make_unique<CodesFile>(rows);
    ProgramFolder folder;
    if (desk::DbConnection().IsOpen())
        desk::DbConnection().Close();
    desk::DbConnection().Open(QStringLiteral("Provider=SQLite;Data Source=") + file->path);
    sqlite3 *handle = nullptr;
    sqlite3_open_v2(QFile::encodeName(file->path).constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(handle, copy, -1, &statement, nullptr);
    const auto bare = [&] {
        long bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                bytes += sqlite3_column_bytes(statement, c);
        sqlite3_reset(statement);
        benchmark::DoNotOptimize(bytes);
    };
    {
        desk::FrmRegistration window;
        window.Show();
        window.TABSMSENTRY.SetTab(tabIndex);
        db::bench::Interleaved(state, name, bare, [&] { offThenOn(window); });
        window.Unload();
    }
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    desk::CurrentSession().End();
}

void BadgeOn(benchmark::State &state)
{
    CodesOn(state, "Badge On", 2, "SELECT * FROM Badge ORDER BY badge_no", [](desk::FrmRegistration &w) {
        w.tabBadge.BadgeOptionOff.SetValue(true);
        w.tabBadge.BadgeOptionOn.SetValue(true);
    });
}

void DepartmentOn(benchmark::State &state)
{
    CodesOn(state, "Department On", 3, "SELECT * FROM Department ORDER BY dept_code", [](desk::FrmRegistration &w) {
        w.tabDept.DeptOptionOff.SetValue(true);
        w.tabDept.DeptOptionOn.SetValue(true);
    });
}

void CodeSizes(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20)->Arg(100)->Arg(1000)->Arg(10000);
}
BENCHMARK(BadgeOn)->Apply(CodeSizes);
BENCHMARK(DepartmentOn)->Apply(CodeSizes);

} // namespace
