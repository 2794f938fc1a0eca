// The registration out report from query to PDF, each stage timed apart,
// against a bare PDF writer painting the same texts on as many pages; and
// the memory of its preview at a day's and at a year's rows.

#include "desk/reports/designs.h"
#include "desk/reports/option_window_setup.h"
#include "desk/testing/bench_kit.h"

#include "db/create_database.h"

#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/report/layout.h"
#include "platform/report/preview.h"
#include "platform/report/recordset_source.h"
#include "platform/report/render.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace desk::reports;

const QDate Day(2026, 1, 5);

// Fonts and the progress bar need an application object; the benchmarks run
// without a display.
void NeedApplication()
{
    static int argc = 1;
    static char name[] = "reports_bench";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
}

// The rows of a case; CI's smoke run of every bench takes a few of them.
int Rows(const benchmark::State &state)
{
    return desk::testing::SmokeRun() ? std::min(int(state.range(0)), 2000) : int(state.range(0));
}

// A database of `visits` finished visits of as many visitors.
struct Visits {
    QTemporaryDir dir;
    db::Connection c;
    explicit Visits(int visits)
    {
        c.Open(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("r.db")),
               db::OpenMode::Create);
        schema::CreateTables(c);
        c.BeginTrans();
        for (int v = 0; v < visits; ++v) {
            const QString id = QStringLiteral("ID%1").arg(v, 8, 10, QChar(u'0'));
            c.Execute(
                QStringLiteral("INSERT INTO Master (Id, Name, Company, contact) VALUES (?, ?, 'Acme Sdn Bhd', '012')"),
                {id, QStringLiteral("Visitor %1").arg(v)});
            c.Execute(
                QStringLiteral("INSERT INTO RegistrationOut (ID, Badge, Dept, DateIn, TimeIn, Cat, KeyedBy, DateOut, "
                               "TimeOut, Purpose, CarNo, KeyedOutBy, CompanyName, ContactNo) VALUES (?, 'V1', 'ADM', "
                               "?, '08:00:00', 'VISITOR', 'ADMIN', ?, '17:00:00', 'Meeting', 'WXY 1', 'GUARD', "
                               "'Acme', '012')"),
                {id, Day, Day});
        }
        c.CommitTrans();
    }
};

// The out report's rows of every finished visit of the day, as the window opens them.
void OpenOutReport(db::Recordset &rs, db::Connection &connection)
{
    Choices all;
    all.dayFrom = all.dayTo = Day;
    OpenReportRows(rs, connection, RegistrationWindow(RegistrationList::Out), nullptr, all, QString());
}

// The out report's rows of a database of `visits` finished visits, opened.
struct OutReportRows {
    Visits visits;
    db::Recordset rs;
    explicit OutReportRows(int count) : visits(count) { OpenOutReport(rs, visits.c); }
};

report::Design BoundDesign(const report::DataSource &rows)
{
    report::Design design = MakeDesign(QStringLiteral("RegDateIn"));
    design.SetDataSource(&rows);
    report::Section &details = design.Sections(QStringLiteral("Details"));
    for (const Binding &b : RegistrationWindow(RegistrationList::Out).bindings)
        details.Controls(b.box).SetDataField(b.column);
    return design;
}

void BM_OutReportQuery(benchmark::State &state)
{
    Visits v(Rows(state));
    for (auto _ : state) {
        db::Recordset rs;
        OpenOutReport(rs, v.c);
        benchmark::DoNotOptimize(rs.RecordCount());
    }
}

void BM_OutReportLayout(benchmark::State &state)
{
    NeedApplication();
    OutReportRows out(Rows(state));
    report::RecordsetSource rows(out.rs);
    const report::Design design = BoundDesign(rows);
    // As the desk lays a long report out: with a progress bar kept up to date.
    QProgressBar bar;
    bar.show();
    const auto step = [&](int done, int total) {
        bar.setMaximum(total);
        bar.setValue(done);
        bar.repaint();
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(
            report::LayOut(design, QDateTime(Day, QTime(9, 0)), report::MeasureText, step).pages.size());
}

void BM_OutReportPdf(benchmark::State &state)
{
    NeedApplication();
    OutReportRows out(Rows(state));
    report::RecordsetSource rows(out.rs);
    const report::Layout layout = report::LayOut(BoundDesign(rows), QDateTime(Day, QTime(9, 0)));
    state.counters["pages"] = double(layout.pages.size());
    for (auto _ : state)
        report::ExportPdf(layout, out.visits.dir.filePath(QStringLiteral("out.pdf")));
}

// The floor: the same texts painted by hand, three lines of cells a row.
void PaintBare(const db::Recordset &rs, const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(1440);
    QPainter painter(&writer);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(165);
    painter.setFont(font);
    constexpr int Band = 810, Top = 2000, Bottom = 16000;
    int y = Top;
    for (qint64 r = 0; r < rs.RecordCount(); ++r) {
        if (y + Band > Bottom) {
            writer.newPage();
            y = Top;
        }
        for (int c = 0; c < rs.FieldCount(); ++c)
            painter.drawText(QRect(400 + (c / 3) * 1800, y + (c % 3) * 240, 1740, 225), 0, rs.ValueAt(r, c).ToString());
        y += Band;
    }
}

void BM_BarePdf(benchmark::State &state)
{
    NeedApplication();
    OutReportRows out(Rows(state));
    for (auto _ : state)
        PaintBare(out.rs, out.visits.dir.filePath(QStringLiteral("bare.pdf")));
}

double Seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// The whole out report (query, layout, PDF) and the bare loop (the same
// query, then the painting by hand), run by turns in this process so that
// a slow moment of the machine falls on both: the ratio of their minima and
// of their medians.
void BM_OutReportOverBare(benchmark::State &state)
{
    NeedApplication();
    Visits v(Rows(state));
    const QString reportPath = v.dir.filePath(QStringLiteral("out.pdf"));
    const QString barePath = v.dir.filePath(QStringLiteral("bare.pdf"));
    std::vector<double> report, bare;
    for (auto _ : state) {
        for (int turn = 0; turn < int(state.range(1)); ++turn) {
            bare.push_back(Seconds([&] {
                db::Recordset rs;
                OpenOutReport(rs, v.c);
                PaintBare(rs, barePath);
            }));
            report.push_back(Seconds([&] {
                db::Recordset rs;
                OpenOutReport(rs, v.c);
                report::RecordsetSource rows(rs);
                // Laid out a batch at a time, as the preview does before its export, which lays the
                // pages out again one at a time.
                const report::Design design = BoundDesign(rows);
                report::LayoutRun run(design, QDateTime(Day, QTime(9, 0)));
                while (!run.Advance(report::ProgressStep)) {
                }
                report::ExportPdf(run, reportPath);
            }));
        }
    }
    std::sort(report.begin(), report.end());
    std::sort(bare.begin(), bare.end());
    state.counters["report_min_s"] = report.front();
    state.counters["bare_min_s"] = bare.front();
    state.counters["x_bare_min"] = report.front() / bare.front();
    state.counters["x_bare_median"] = report[report.size() / 2] / bare[bare.size() / 2];
}

// The out report's query into a spooled set against the same into memory,
// by turns in this process: the ratio of their minima and of their medians.
void BM_SpooledOverMemory(benchmark::State &state)
{
    Visits v(Rows(state));
    std::vector<double> spooled, memory;
    for (auto _ : state) {
        for (int turn = 0; turn < int(state.range(1)); ++turn) {
            memory.push_back(Seconds([&] {
                db::Recordset rs;
                OpenOutReport(rs, v.c);
            }));
            spooled.push_back(Seconds([&] {
                db::Recordset rs;
                rs.SetSpooled(true);
                OpenOutReport(rs, v.c);
            }));
        }
    }
    std::sort(spooled.begin(), spooled.end());
    std::sort(memory.begin(), memory.end());
    state.counters["spooled_min_s"] = spooled.front();
    state.counters["memory_min_s"] = memory.front();
    state.counters["x_memory_min"] = spooled.front() / memory.front();
    state.counters["x_memory_median"] = spooled[spooled.size() / 2] / memory[memory.size() / 2];
}

BENCHMARK(BM_OutReportQuery)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OutReportLayout)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OutReportPdf)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BarePdf)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OutReportOverBare)->Args({100000, 5})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SpooledOverMemory)->Args({100000, 5})->Unit(benchmark::kMillisecond)->Iterations(1);

// Rows shaped as the out report's, made from the row's number as they are
// read: a year of them costs the bench no memory, so that what the preview
// takes shows alone.
class MadeRows : public report::DataSource {
public:
    MadeRows(const db::Recordset &shape, int count) : count_(count)
    {
        for (int c = 0; c < shape.FieldCount(); ++c) {
            names_ << shape.FieldName(c);
            values_.push_back(shape.ValueAt(0, c));
        }
    }

    int ColumnCount() const override { return int(names_.size()); }
    QString ColumnName(int column) const override { return names_.at(column); }
    int RowCount() const override { return count_; }
    core::Value ValueAt(int row, int column) const override
    {
        const QString &name = names_.at(column);
        if (name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("ID%1").arg(row, 8, 10, QChar(u'0'));
        if (name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Visitor %1").arg(row);
        return values_.at(size_t(column));
    }

private:
    QStringList names_;
    std::vector<core::Value> values_;
    int count_;
};

// A line of /proc/self/status in megabytes.
double StatusMb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// Starts the peak over again from the memory the process holds now.
void ResetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// The preview of `design` as the user meets it: shown, its rows read by
// `read`, laid out to its end from the event loop, its last page shown, then
// closed. Counts its pages, the peak memory of the process while it was open
// and what the process holds once it has closed.
struct PreviewMemory {
    int pages = 0;
    double peak = 0, closed = 0;
};

PreviewMemory PreviewRun(const std::function<std::unique_ptr<report::Preview>()> &open)
{
    PreviewMemory seen;
    ResetPeak();
    {
        const std::unique_ptr<report::Preview> shown = open();
        report::Preview &preview = *shown;
        preview.Show();
        while (preview.LayingOut())
            QApplication::processEvents();
        preview.cmdLast.Click();
        QApplication::processEvents();
        seen.pages = preview.PageCount();
        preview.cmdClose.Click();
        QApplication::processEvents();
    }
    seen.peak = StatusMb("VmHWM:");
    seen.closed = StatusMb("VmRSS:");
    return seen;
}

// Prints the memory of a preview run; a 1 M run also as ratios of the 10 k
// run of the same case, run before it in this process.
void ReportMemory(benchmark::State &state, const PreviewMemory &seen, PreviewMemory &day)
{
    state.counters["pages"] = seen.pages;
    state.counters["peak_rss_mb"] = seen.peak;
    state.counters["closed_rss_mb"] = seen.closed;
    if (state.range(0) == 10000) {
        day = seen;
    } else if (day.peak > 0) {
        state.counters["x_10k_peak"] = seen.peak / day.peak;
        state.counters["x_10k_closed"] = seen.closed / day.closed;
    }
}

// The out report's preview over rows made as they are read: what the
// preview itself takes.
void BM_ReportPreview(benchmark::State &state)
{
    NeedApplication();
    static PreviewMemory day;
    OutReportRows shape(1);
    const MadeRows rows(shape.rs, int(state.range(0)));
    const report::Design design = BoundDesign(rows);
    PreviewMemory seen;
    for (auto _ : state)
        seen = PreviewRun([&] { return std::make_unique<report::Preview>(design, [] {}); });
    ReportMemory(state, seen, day);
}

// The same over the query's rows as the option window reads them, apart on
// a connection of their own: the preview and what the spooled recordset
// keeps of the rows while it is open, closed with the recordset.
void BM_ReportPreviewQuery(benchmark::State &state)
{
    NeedApplication();
    static PreviewMemory day;
    Visits visits(int(state.range(0)));
    PreviewMemory seen;
    for (auto _ : state) {
        {
            db::Recordset rs;
            rs.SetSpooled(true);
            report::RecordsetSource rows(rs);
            const report::Design design = BoundDesign(rows);
            seen = PreviewRun([&] {
                return std::make_unique<report::Preview>(design, visits.c,
                                                         [&](db::Connection &c) { OpenOutReport(rs, c); });
            });
        }
        // Closed as the window's run ends: with its recordset.
        report::GiveBackFreedMemory();
        seen.closed = StatusMb("VmRSS:");
    }
    ReportMemory(state, seen, day);
}

// The export of a whole preview over rows made as read: its pages go one at
// a time, and the file is written as it is made.
void BM_ReportExport(benchmark::State &state)
{
    NeedApplication();
    static PreviewMemory day;
    OutReportRows shape(1);
    const MadeRows rows(shape.rs, int(state.range(0)));
    const report::Design design = BoundDesign(rows);
    const QString path = shape.visits.dir.filePath(QStringLiteral("export.pdf"));
    PreviewMemory seen;
    for (auto _ : state) {
        report::LayoutRun run(design, QDateTime(Day, QTime(9, 0)));
        while (!run.Advance(report::ProgressStep)) {
        }
        ResetPeak();
        report::ExportPdf(run, path);
        seen.pages = run.ReadyPages();
        seen.peak = StatusMb("VmHWM:");
        seen.closed = StatusMb("VmRSS:");
    }
    state.counters["pdf_mb"] = double(QFileInfo(path).size()) / (1 << 20);
    ReportMemory(state, seen, day);
}

BENCHMARK(BM_ReportPreview)->Arg(10000)->Arg(1000000)->Name("ReportPreview")->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ReportExport)->Arg(10000)->Arg(1000000)->Name("ReportExport")->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ReportPreviewQuery)
    ->Arg(10000)
    ->Arg(1000000)
    ->Name("ReportPreviewQuery")
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace
