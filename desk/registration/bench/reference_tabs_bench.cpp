// The reference tabs' statements on the registration desk's large SQLite
// file (1 M visitors, 10 M finished visits, 10 k black-list entries in
// force), against a bare prepared index probe of the same file: the
// Black-Listed tab's On, its identity lookup and its search by number as
// the window's handlers run them (the photo shown included), its save and
// its name search, and the delete checks of the badge and department tabs.
// The lookups print "x_bare", their time over the probe's in the same run.
// The file is the one registration_bench makes on its first run; this
// program brings it to the current indexes (as calvane-db upgrade does)
// before it measures.

#include "desk/registration/bench/bench_support.h"

#include "desk/records/badge_records.h"
#include "desk/records/black_list_records.h"
#include "desk/records/department_records.h"
#include "desk/records/visitor_lookup_records.h"
#include "desk/registration/frm_registration.h"

#include "db/create_database.h"
#include "desk/base/session.h"
#include "desk/common/photo_files.h"
#include "platform/core/program_folder.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/forms/control.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>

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
        desk::WriteImagesFolder(dir.filePath("images"));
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

void BareIndexProbe(benchmark::State &state)
{
    Bench &b = bench();
    ProbeMasterById(state, b.file.raw, [&] { return b.AnyVisitor(); });
}
BENCHMARK(BareIndexProbe);

// "On": the entries in force opened for browsing, their numbers listed.
void BlackListOn(benchmark::State &state)
{
    bench();
    for (auto _ : state) {
        db::Recordset rs;
        desk::records::OpenActiveEntries(rs, desk::DbConnection());
        QStringList ids;
        const int id = rs.FieldIndex(QStringLiteral("Id"));
        for (qint64 row = 0; row < rs.RecordCount(); ++row)
            ids << rs.ValueAt(row, id).ToString();
        benchmark::DoNotOptimize(ids.size());
    }
}
BENCHMARK(BlackListOn)->Unit(benchmark::kMillisecond);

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
    Bench &b = bench();
    BlackListWindow w;
    w.tab.CmdNewBlack_Click();
    const double ns = TimedLoop(state, [&] {
        w.tab.ComboBlack_Id.SetText(b.AnyVisitor());
        w.tab.ComboBlack_Id_LostFocus();
    });
    if (w.tab.TxtBlack_Name.Text().isEmpty() || w.tab.v_image1.Picture().isNull())
        return state.SkipWithError("the lookup showed no visitor");
    ReportRatioToBare(state, ns);
}
BENCHMARK(BlackListIdentityLookup)->Unit(benchmark::kMicrosecond);

// The images folder read from the settings, as every photo shown reads it:
// the part of the lookups above that the settings file takes.
void ImagesFolderRead(benchmark::State &state)
{
    bench();
    QString folder;
    const double ns = TimedLoop(state, [&] {
        desk::ReadImagesFolder(folder);
        benchmark::DoNotOptimize(folder);
    });
    ReportRatioToBare(state, ns);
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
    Bench &b = bench();
    BlackListWindow w;
    w.tab.TxtBlack_SearchType.SetText(QStringLiteral("I"));
    forms::Fire(w.tab.TxtBlack_SearchType.LostFocus);
    const double ns = TimedLoop(state, [&] {
        w.tab.TxtBlack_SearchType.SetText(QStringLiteral("I"));
        w.tab.ComboBlack_Search.SetText(b.ListedVisitor());
        forms::Fire(w.tab.CmdBlack_Search.Click);
    });
    if (!w.tab.CmdBlack_capture.Enabled() || w.tab.v_image1.Picture().isNull())
        return state.SkipWithError("the search found no entry");
    ReportRatioToBare(state, ns);
}
BENCHMARK(BlackListSearchById)->Unit(benchmark::kMicrosecond);

// The "N" list, made as the search type box is left: every visitor with an
// entry in force, by name; it grows with the black list. Interleaved with
// the same statement stepped through bare on the same file.
void BlackListNameList(benchmark::State &state)
{
    Bench &b = bench();
    const desk::records::Statement s = desk::records::ListedVisitorsQuery(u'N');
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(b.file.raw, s.sql.toUtf8().constData(), -1, &statement, nullptr);
    using Clock = std::chrono::steady_clock;
    double measuredNs = 0, bareNs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        long bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
            for (int c = 0; c < 5; ++c)
                bytes += sqlite3_column_bytes(statement, c);
        sqlite3_reset(statement);
        const auto t1 = Clock::now();
        db::Recordset listed;
        desk::records::OpenListedVisitors(listed, desk::DbConnection(), u'N');
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(bytes + listed.RecordCount());
        bareNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        measuredNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    sqlite3_finalize(statement);
    state.counters["bare_ms"] = bareNs / double(state.iterations()) / 1e6;
    state.counters["x_bare"] = bareNs > 0 ? measuredNs / bareNs : 0;
}
BENCHMARK(BlackListNameList)->Unit(benchmark::kMillisecond);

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
    // The bare side: the same statements, prepared once, each step read.
    std::map<QString, sqlite3_stmt *> prepared;
    const auto bare = [&](const desk::records::Statement &s) {
        sqlite3_stmt *&statement = prepared[s.sql];
        if (!statement)
            sqlite3_prepare_v2(b.file.raw, s.sql.toUtf8().constData(), -1, &statement, nullptr);
        for (int i = 0; i < int(s.params.size()); ++i)
            BindText(statement, i + 1, s.params[size_t(i)].ToString());
        QString id;
        while (sqlite3_step(statement) == SQLITE_ROW)
            id = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_reset(statement);
        return id;
    };
    using Clock = std::chrono::steady_clock;
    double measuredNs = 0, bareNs = 0;
    for (auto _ : state) {
        const QString value = names[int(b.pick(b.random) % names.size())];
        const auto t0 = Clock::now();
        const QString bareId = bare(*desk::records::ListedVisitorQuery(u'N', value));
        bare(desk::records::ActiveEntriesOf(bareId));
        const auto t1 = Clock::now();
        const std::optional<QString> id = desk::records::ListedVisitorOf(desk::DbConnection(), u'N', value);
        if (id)
            desk::records::OpenActiveEntries(entries, desk::DbConnection(), *id);
        const auto t2 = Clock::now();
        bareNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        measuredNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        benchmark::DoNotOptimize(entries.Eof());
    }
    for (const auto &[sql, statement] : prepared)
        sqlite3_finalize(statement);
    state.counters["bare_us"] = bareNs / double(state.iterations()) / 1000.0;
    state.counters["x_bare"] = bareNs > 0 ? measuredNs / bareNs : 0;
}
BENCHMARK(BlackListSearchByName)->Unit(benchmark::kMicrosecond);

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

} // namespace
