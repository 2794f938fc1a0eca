// The registration out report from query to PDF, each stage timed apart,
// against a bare PDF writer painting the same texts on as many pages.

#include "desk/reports/designs.h"
#include "desk/reports/option_window_setup.h"

#include "db/create_database.h"

#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/report/layout.h"
#include "platform/report/recordset_source.h"
#include "platform/report/render.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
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
    Visits v(int(state.range(0)));
    for (auto _ : state) {
        db::Recordset rs;
        OpenOutReport(rs, v.c);
        benchmark::DoNotOptimize(rs.RecordCount());
    }
}

void BM_OutReportLayout(benchmark::State &state)
{
    NeedApplication();
    OutReportRows out(int(state.range(0)));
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
    OutReportRows out(int(state.range(0)));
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
    OutReportRows out(int(state.range(0)));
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
    Visits v(int(state.range(0)));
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
                // Laid out a batch at a time, as the preview does before its export.
                const report::Design design = BoundDesign(rows);
                report::LayoutRun run(design, QDateTime(Day, QTime(9, 0)));
                while (!run.Advance(report::ProgressStep)) {
                }
                report::ExportPdf(run.Take(), reportPath);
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

BENCHMARK(BM_OutReportQuery)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OutReportLayout)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OutReportPdf)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BarePdf)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OutReportOverBare)->Args({100000, 5})->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
