// The item declaration report at the size of a busy month, on SQLite: 10,000
// declarations with 30,000 lines in the range, among 40,000 declarations of
// other months. From the command to the PDF file, as the report window runs
// it, against a bare QPdfWriter loop painting the same texts on the same
// pages.

#include "desk/gate/bench/bench_support.h"

#include "desk/gate/gate_report_data.h"
#include "desk/gate/gate_report_designs.h"

#include "db/schema_ddl.h"
#include "desk/base/session.h"
#include "desk/testing/bench_kit.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"
#include "platform/report/layout.h"
#include "platform/report/render.h"
#include "platform/report/text_font.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// A smoke run of CI lays out a fiftieth of it.
const int InRange = desk::testing::SmokeRun() ? 200 : 10'000;
const int Others = desk::testing::SmokeRun() ? 800 : 40'000;
const QDate First(2026, 1, 1), Last(2026, 1, 31);

void Fill(db::Connection &db)
{
    for (const QString &create : schema::CreateStatements(db.dialect()))
        db.Execute(create);
    db.BeginTrans();
    for (int id = 1; id <= InRange + Others; ++id) {
        // The range's declarations are every fifth, the others in other months.
        const bool inRange = id % 5 == 0;
        const QDate day = inRange ? First.addDays(id % 31) : First.addMonths(1 + id % 11);
        db.Execute(QStringLiteral("INSERT INTO ItemDeclaration_Master (IDId, IDNo, Name, Company, KeyedByIn, DateIn, "
                                  "TimeIn, FlagOut) VALUES (?, ?, ?, ?, 'ADMIN', ?, ?, 0)"),
                   {id, QStringLiteral("8501010%1").arg(id, 5, 10, QLatin1Char('0')),
                    QStringLiteral("Visitor number %1 of the month").arg(id),
                    QStringLiteral("Company %1 Sdn Bhd").arg(id % 500), day, QTime(8, 0).addSecs(60 * (id % 600))});
        for (int n = 1; n <= 3; ++n)
            db.Execute(QStringLiteral("INSERT INTO ItemDeclaration_Details (IDId, LineNo, Description, Model, Qty, "
                                      "Remarks) VALUES (?, ?, ?, ?, 1, ?)"),
                       {id, n, QStringLiteral("Laptop bag with charger"), QStringLiteral("SN-%1-%2").arg(id).arg(n),
                        n == 2 ? QStringLiteral("Scratched lid, noted at the gate by the guard on duty") : QString()});
    }
    db.CommitTrans();
}

struct Fixture {
    QTemporaryDir dir;
    Fixture()
    {
        const QString path = dir.filePath(QStringLiteral("gate.db"));
        desk::DbConnection().Open(QStringLiteral("Provider=SQLite;Data Source=") + path, db::OpenMode::Create);
        Fill(desk::DbConnection());
    }
    ~Fixture() { desk::CurrentSession().End(); }
    QString Pdf() const { return dir.filePath(QStringLiteral("report.pdf")); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

report::Layout LaidOut(desk::gate::ShapedCommand &command, const report::Design &design)
{
    command.SetParameter(QStringLiteral("DateFrom"), QStringLiteral("01 Jan 2026"));
    command.SetParameter(QStringLiteral("Dateto"), QStringLiteral("31 Jan 2026"));
    command.Execute();
    report::Design bound = design;
    bound.SetDataSource(&command.Rows());
    // A batch at a time, as the preview lays a report out.
    report::LayoutRun run(bound, QDateTime(Last, QTime(18, 0)));
    while (!run.Advance(report::ProgressStep)) {
    }
    report::Layout layout = run.Take();
    command.Close();
    return layout;
}

// The window's run without the preview: the command, the layout, the PDF.
void ItemReportToPdf(benchmark::State &state)
{
    Fixture &f = fixture();
    const report::Design design = desk::gate::ItemDeclarationDesign();
    auto &command = desk::gate::GateDataEnvironment().Commands(design.DataMember());
    for (auto _ : state) {
        const report::Layout layout = LaidOut(command, design);
        report::ExportPdf(layout, f.Pdf());
        state.counters["pages"] = double(layout.pages.size());
    }
    state.counters["rows/s"] = benchmark::Counter(double(InRange * 4), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(ItemReportToPdf)->Unit(benchmark::kMillisecond);

// Of that, the command and the layout alone.
void ItemReportLayout(benchmark::State &state)
{
    fixture();
    const report::Design design = desk::gate::ItemDeclarationDesign();
    auto &command = desk::gate::GateDataEnvironment().Commands(design.DataMember());
    for (auto _ : state)
        benchmark::DoNotOptimize(LaidOut(command, design));
}
BENCHMARK(ItemReportLayout)->Unit(benchmark::kMillisecond);

// The same texts and rules at the same places on the same pages, painted
// straight onto a QPdfWriter.
void PaintBare(const report::Layout &layout, const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(1440);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    painter.setPen(QPen(Qt::black, 15));
    const QFont font = report::TwipsFont(report::Font());
    QFont bold = font;
    bold.setBold(true);
    for (size_t p = 0; p < layout.pages.size(); ++p) {
        if (p > 0)
            writer.newPage();
        for (const report::Item &item : layout.pages[p].items) {
            if (item.kind == report::Control::Kind::Line) {
                painter.drawLine(item.rect.topLeft(), item.rect.topLeft() + QPoint(item.rect.width(), 0));
                continue;
            }
            painter.setFont(item.font.bold ? bold : font);
            painter.drawText(item.rect, Qt::AlignTop | (item.wrap ? Qt::TextWordWrap : 0), item.text);
        }
    }
    painter.end();
}

void BarePdfLoop(benchmark::State &state)
{
    Fixture &f = fixture();
    const report::Design design = desk::gate::ItemDeclarationDesign();
    const report::Layout layout = LaidOut(desk::gate::GateDataEnvironment().Commands(design.DataMember()), design);
    for (auto _ : state)
        PaintBare(layout, f.Pdf());
    state.counters["rows/s"] = benchmark::Counter(double(InRange * 4), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BarePdfLoop)->Unit(benchmark::kMillisecond);

double Seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// The window's run and the bare loop (the same command, then the same pages
// painted by hand) by turns in this process, so that a slow moment of the
// machine falls on both: the ratio of their minima and of their medians.
void ItemReportOverBare(benchmark::State &state)
{
    Fixture &f = fixture();
    const report::Design design = desk::gate::ItemDeclarationDesign();
    auto &command = desk::gate::GateDataEnvironment().Commands(design.DataMember());
    const report::Layout pages = LaidOut(command, design);
    std::vector<double> window, bare;
    for (auto _ : state) {
        for (int turn = 0; turn < int(state.range(0)); ++turn) {
            bare.push_back(Seconds([&] {
                command.SetParameter(QStringLiteral("DateFrom"), QStringLiteral("01 Jan 2026"));
                command.SetParameter(QStringLiteral("Dateto"), QStringLiteral("31 Jan 2026"));
                command.Execute();
                benchmark::DoNotOptimize(command.Rows().RowCount());
                command.Close();
                PaintBare(pages, f.Pdf());
            }));
            window.push_back(Seconds([&] { report::ExportPdf(LaidOut(command, design), f.Pdf()); }));
        }
    }
    std::sort(window.begin(), window.end());
    std::sort(bare.begin(), bare.end());
    state.counters["report_min_s"] = window.front();
    state.counters["bare_min_s"] = bare.front();
    state.counters["x_bare_min"] = window.front() / bare.front();
    state.counters["x_bare_median"] = window[window.size() / 2] / bare[bare.size() / 2];
}
BENCHMARK(ItemReportOverBare)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) { return gate_bench::RunBenchmarks(argc, argv); }
