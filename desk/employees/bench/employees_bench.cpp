// A time clock pass and the spreadsheet export and import, each beside the
// bare statements that do the same writes without the rules, on SQLite; and
// Employee Profile's navigation "On" at ten thousand to a million employees,
// interleaved with its bare statements, with the ratio of its 1 M and 10 k
// times.
#include "desk/employees/clock_import.h"
#include "desk/employees/employee_spreadsheet.h"
#include "desk/employees/frm_employee_profile.h"
#include "desk/records/record_cursor.h"
#include "desk/testing/bench_kit.h"

#include "desk/base/session.h"
#include "desk/common/settings_file.h"

#include "db/create_database.h"
#include "platform/core/clock.h"
#include "platform/core/program_folder.h"
#include "platform/db/bench/size_ratio.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"
#include "platform/spreadsheet/workbook.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <map>
#include <memory>

namespace {

const QDate Today(2026, 12, 17);
constexpr int StoredRows = 100000;
constexpr int Punches = 10000;
constexpr int Employees = 10000;

// The folder, database and clock files shared by the clock and spreadsheet benchmarks. dir is
// declared first and so destroyed last, after conn has gone. conn serves the program's own code,
// and raw is a second connection to the same file for the bare statements.
struct Fixture {
    QTemporaryDir dir;
    db::Connection conn;
    QSqlDatabase raw;
    QByteArray punches;
    qint64 lastStored = 0;

    Fixture()
    {
        core::SetProgramFolder(dir.path());
        conn.Open(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath("bench.db"), db::OpenMode::Create);
        schema::CreateTables(conn);
        {
            // One transaction holds the 110,000 inserts; outside one, SQLite commits each
            // statement by itself, which is far slower.
            db::Transaction t(conn);
            // 1,000 employees a day over 100 days, today the last.
            for (int i = 0; i < StoredRows; ++i)
                conn.Execute(
                    "INSERT INTO EmpRegistration (empNo, Date, timeOUT, timein, trackingCode) VALUES (?, ?, ?, ?, ?)",
                    {QStringLiteral("S%1").arg(i % 1000), Today.addDays(-(i / 1000)), QTime(8, 0), QTime(8, 30), "2"});
            // Numbers are padded to five digits, 00000 to 09999. The stored clock rows use S0 to
            // S999 instead, so none of them belongs to a punch made below.
            for (int i = 0; i < Employees; ++i)
                conn.Execute("INSERT INTO Employee (empNo, empName, empBadge, empDept, empEmail, empHP, empPhone, "
                             "empVehicleNo) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                             {QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')),
                              QStringLiteral("Employee %1").arg(i), "B1", "ENG", "someone@site.test", "0123456789",
                              "03-555", "ABC 123"});
            t.Commit();
        }
        // The mark between the stored rows and those a run adds. ForgetPunches deletes what lies
        // above it, which brings the table back to its 100,000 rows.
        lastStored = conn.ExecuteScalar("SELECT MAX(ERID) FROM EmpRegistration").ToLong();
        WriteFile("comm.ini", "[COM1]\nActive=1\n");
        // Must agree with the punch lines built below: eight characters of date, four of time, six
        // of staff number and one of mode, with nothing written between them.
        WriteFile("format.ini", "[Format1]\nSaveFormat=DATE:TIME:STAFFNO:MODE\nDateFmt=ddmmyyyy\nTimeFmt=hhnn\n"
                                "StaffNoLen=6\nStaffNoPadding=0\nModeLen=1\n");
        if (const desk::IniWrite written = desk::WriteIniValues(
                {{"ClockSetting", "CommLocation", dir.filePath("comm.ini")},
                 {"ClockSetting", "FileLocation", dir.filePath("format.ini")},
                 {"ClockSetting", "TransLogLocation", dir.filePath("attlog.txt")}});
            !written)
            throw std::runtime_error(written.refusal.toStdString());
        // Out and back for 5,000 employees, half of them breaks.
        for (int i = 0; i < Punches; ++i) {
            // Index 1 and index 5001 give the same employee, 000001, at 09:00 and at 09:20, both
            // with mode 1; even numbers get mode 2. The first punches of all employees come before
            // the second ones.
            const int who = i % (Punches / 2);
            const QTime at = QTime(9, 0).addSecs(60 * (i < Punches / 2 ? 0 : 20));
            punches += Today.toString("ddMMyyyy").toLatin1() + at.toString("HHmm").toLatin1() +
                       QByteArray::number(who).rightJustified(6, '0') + (who % 2 ? '1' : '2') + "\r\n";
        }
        raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_raw"));
        raw.setDatabaseName(dir.filePath("bench.db"));
        raw.open();
    }
    void WriteFile(const char *name, const QByteArray &bytes)
    {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    void ForgetPunches() { conn.Execute("DELETE FROM EmpRegistration WHERE ERID > ?", {lastStored}); }
};

Fixture &fixture()
{
    // Made at the first call, so a run filtered to EmployeeProfileOn does not pay for this fill.
    static Fixture f;
    return f;
}

// Times RunPass over the full log of 10,000 punches. With the timer stopped, the rows of the last
// pass are deleted, the log is rewritten and a new ClockImport is made, so one pass does not
// profit from the one before.
void ClockPass(benchmark::State &state)
{
    Fixture &f = fixture();
    // Stands at 17:00 of the punches' own day, later than the last of them.
    core::testing::FixedClock clock(QDateTime(Today, QTime(17, 0)));
    for (auto _ : state) {
        state.PauseTiming();
        f.ForgetPunches();
        f.WriteFile("attlog.txt", f.punches);
        desk::ClockImport import;
        state.ResumeTiming();
        benchmark::DoNotOptimize(import.RunPass(f.conn, "BENCH", Today).registered);
    }
    state.SetItemsProcessed(state.iterations() * Punches);
}
BENCHMARK(ClockPass)->Unit(benchmark::kMillisecond);

// A pass over a work file of many punches already applied, to which the
// clock added one: only the added line is read and applied.
void ClockPassOverAnAppliedWorkFile(benchmark::State &state)
{
    Fixture &f = fixture();
    core::testing::FixedClock clock(QDateTime(Today, QTime(17, 0)));
    f.ForgetPunches();
    QFile::remove(f.dir.filePath("attlog.txt.work"));
    f.WriteFile("attlog.txt", f.punches);
    // Kept for the whole loop, unlike in ClockPass. Its first pass applies the 10,000 punches
    // before the timed loop begins.
    desk::ClockImport import;
    import.RunPass(f.conn, "BENCH", Today);
    int minute = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile work(f.dir.filePath("attlog.txt.work"));
        work.open(QIODevice::Append);
        // minute % 400 keeps the added times between 10:00 and 16:39, before the fixed 17:00.
        // Staff number 999999 is not among the 0 to 4999 of the fixture's punches.
        work.write(Today.toString("ddMMyyyy").toLatin1() +
                   QTime(10, 0).addSecs(60 * (minute++ % 400)).toString("HHmm").toLatin1() + "999999" + "2\r\n");
        // Closed before the timer resumes, so the line has left QFile's buffer when the pass reads
        // the file.
        work.close();
        state.ResumeTiming();
        benchmark::DoNotOptimize(import.RunPass(f.conn, "BENCH", Today).registered);
    }
    state.counters["work file lines"] = double(Punches + minute);
}
BENCHMARK(ClockPassOverAnAppliedWorkFile)->Unit(benchmark::kMillisecond);

// The same rows written straight: half inserted, half completing them.
void ClockBare(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.ForgetPunches();
        state.ResumeTiming();
        f.raw.transaction();
        QSqlQuery insert(f.raw), complete(f.raw);
        insert.prepare("INSERT INTO EmpRegistration (empNo, Date, timeOUT, trackingCode) VALUES (?, ?, ?, ?)");
        // Index 7 inserts employee 7 without a timein; index 5007 finds that row by its NULL and
        // completes it. The numbers are unpadded in insert and update alike, or the two would not
        // meet.
        complete.prepare("UPDATE EmpRegistration SET timein = ? WHERE empNo = ? AND Date = ? AND timein IS NULL");
        for (int i = 0; i < Punches; ++i) {
            const QString who = QString::number(i % (Punches / 2));
            if (i < Punches / 2) {
                insert.addBindValue(who);
                insert.addBindValue(Today.toString(Qt::ISODate));
                insert.addBindValue("09:00:00");
                insert.addBindValue(i % 2 ? "1" : "2");
                insert.exec();
            } else {
                complete.addBindValue("09:20:00");
                complete.addBindValue(who);
                complete.addBindValue(Today.toString(Qt::ISODate));
                complete.exec();
            }
        }
        f.raw.commit();
    }
    state.SetItemsProcessed(state.iterations() * Punches);
}
BENCHMARK(ClockBare)->Unit(benchmark::kMillisecond);

void Export(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(desk::ExportEmployees(f.conn, f.dir.filePath("export.xls")));
    state.SetItemsProcessed(state.iterations() * Employees);
}
BENCHMARK(Export)->Unit(benchmark::kMillisecond);

void ExportBare(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        QSqlQuery rows(f.raw);
        rows.exec("SELECT * FROM Employee");
        // The length is passed because the bytes contain zeros, and without it the array would end
        // at the first one.
        QByteArray bytes("\x09\x00\x04\x00\x02\x00\x0A\x00", 8);
        quint16 row = 0;
        while (rows.next()) {
            // Raised before use, so the first employee gets row 1. The number goes out low byte
            // first: row 300 becomes 44 and 1.
            ++row;
            for (int c = 0; c < 8; ++c) {
                const QByteArray text = rows.value(c).toString().toLatin1();
                // The text's length and that length plus 8 take one byte each: a text of 17
                // characters gives 17 and 25. The fixture's values are short enough for both to
                // fit.
                const char head[] = {4, 0, char(8 + text.size()), 0, char(row & 0xFF), char(row >> 8), char(c), 0, 0,
                                     0, 0, char(text.size())};
                bytes.append(head, sizeof head).append(text);
            }
        }
        bytes.append("\x0A\x00\x00\x00", 4);
        QFile file(f.dir.filePath("bare.xls"));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    state.SetItemsProcessed(state.iterations() * Employees);
}
BENCHMARK(ExportBare)->Unit(benchmark::kMillisecond);

void Import(benchmark::State &state)
{
    Fixture &f = fixture();
    // Writes the sheet once before the loop, from the same table it is then imported into. Reading
    // the sheet back is part of the time measured.
    if (!desk::ExportEmployees(f.conn, f.dir.filePath("employee.xls")).written)
        throw std::runtime_error("no employees to import");
    for (auto _ : state) {
        const spreadsheet::Table sheet = desk::ReadEmployeeSheet(f.dir.filePath("employee.xls"));
        benchmark::DoNotOptimize(desk::ImportEmployees(f.conn, sheet));
    }
    state.SetItemsProcessed(state.iterations() * Employees);
}
BENCHMARK(Import)->Unit(benchmark::kMillisecond);

// The same updates written straight from the rows read.
void ImportBare(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        // Reads the employee.xls that Import writes, so Import has to run before this benchmark.
        const spreadsheet::Table sheet = spreadsheet::ReadSheet(f.dir.filePath("employee.xls"), "employee");
        f.raw.transaction();
        QSqlQuery update(f.raw);
        update.prepare("UPDATE Employee SET empName = ?, empBadge = ?, empDept = ?, empEmail = ?, empHP = ?, "
                       "empPhone = ?, empVehicleNo = ? WHERE empNo = ?");
        for (const auto &row : sheet.rows) {
            // Sheet columns in the order of the placeholders: the name from column 1, the badge
            // from 0, then 3 to 7 as they stand, and last the employee number from column 2 for
            // the WHERE.
            for (int c : {1, 0, 3, 4, 5, 6, 7, 2})
                update.addBindValue(row[size_t(c)].ToString());
            update.exec();
        }
        f.raw.commit();
    }
    state.SetItemsProcessed(state.iterations() * Employees);
}
BENCHMARK(ImportBare)->Unit(benchmark::kMillisecond);

// A database of that many employees, made at its first use.
struct EmployeeTable {
    // path is initialised from dir, so dir has to be declared before it.
    QTemporaryDir dir;
    QString path = dir.filePath("employees.db");
    explicit EmployeeTable(int rows)
    {
        {
            db::Connection connection;
            connection.Open(QStringLiteral("Provider=SQLite;Data Source=") + path, db::OpenMode::Create);
            schema::CreateTables(connection);
        }
        QSqlDatabase fill = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_fill"));
        fill.setDatabaseName(path);
        fill.open();
        fill.transaction();
        {
            QSqlQuery insert(fill);
            insert.prepare("INSERT INTO Employee (empNo, empName, empBadge, empDept, empEmail, empHP, empPhone, "
                           "empVehicleNo) VALUES (?, ?, 'B1', 'ENG', 'someone@site.test', '0123456789', '03-555', "
                           "'ABC 123')");
            for (int i = 0; i < rows; ++i) {
                // Seven digits with leading zeros make the text order that of the numbers: 0000009
                // comes before 0000010. The largest table ends at 0999999.
                insert.addBindValue(QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0')));
                insert.addBindValue(QStringLiteral("Employee %1").arg(i));
                insert.exec();
            }
        }
        fill.commit();
        fill.close();
        // Qt wants no query or handle left on a connection when it is removed. The query ended
        // with its block and this drops the handle; the removal then frees the name for the table
        // of the next size.
        fill = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("bench_fill"));
    }
};

EmployeeTable &EmployeeTableOf(int rows)
{
    // Holds one table per size until the program ends, so a repeated call does not insert a
    // million rows again and the reference returned stays good.
    static std::map<int, std::unique_ptr<EmployeeTable>> tables;
    auto &table = tables[rows];
    if (!table)
        table = std::make_unique<EmployeeTable>(rows);
    return *table;
}

// Compares the window's switch to On with bare statements, at the table size given as the
// argument. The window works through the program's connection and the bare side through its own
// read-only one, both on the same file.
void EmployeeProfileOn(benchmark::State &state)
{
    const int rows = int(state.range(0));
    EmployeeTable &table = EmployeeTableOf(rows);
    QTemporaryDir program;
    core::SetProgramFolder(program.path());
    desk::DbConnection().Open(QStringLiteral("Provider=SQLite;Data Source=") + table.path);
    // The bare side: the window's statements (the empty read it stands on
    // and the numbers of its pick list), prepared once through the bare
    // library, every row read.
    sqlite3 *bare = nullptr;
    desk::testing::Check(sqlite3_open_v2(table.path.toUtf8().constData(), &bare, SQLITE_OPEN_READONLY, nullptr), bare);
    {
        desk::testing::Statement empty(bare, QStringLiteral("SELECT empNo, empName, empBadge, empDept, empEmail, "
                                                            "empHP, empPhone, empVehicleNo FROM Employee WHERE 1 = 0"));
        // The limit is bound to PickListRows, so the bare side returns no more numbers than that
        // however large the table is.
        desk::testing::Statement numbers(bare, QStringLiteral("SELECT empNo FROM Employee ORDER BY empNo LIMIT ?"));
        desk::FrmEmployeeProfile window;
        window.Show();
        const auto bareOn = [&] {
            benchmark::DoNotOptimize(empty.ReadAll());
            benchmark::DoNotOptimize(numbers.Bind(1, qint64(desk::records::PickListRows)).ReadAll());
        };
        // Off comes first so that On is a change at each call; both belong to the step compared.
        const auto on = [&] {
            window.OptionOff.SetValue(true);
            window.OptionOn.SetValue(true);
        };
        desk::testing::RequireEveryStatement(on, bareOn, bare);
        db::bench::Interleaved(state, "Employee Profile On", bareOn, on);
        window.Unload();
    }
    // sqlite3_close refuses while prepared statements remain, so it stands after the block that
    // holds them.
    sqlite3_close(bare);
    desk::CurrentSession().End();
    core::SetProgramFolder({});
}
// With manual time the benchmark takes the time handed to it instead of its own clock, as the loop
// also runs the bare side. The count is fixed at 20 for each size.
BENCHMARK(EmployeeProfileOn)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so this comes first;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Stands after the run, because the ratio of the 1 M and 10 k times needs both.
    db::bench::PrintSizeRatios();
    return 0;
}
