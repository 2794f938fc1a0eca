// The vehicle window at the size of years of use, on SQLite: ten million
// vehicle visits of 250,000 drivers (the last 2,000 still inside), a
// million visitors in Master and 10,000 entries in force on the black list.
// The identity lookup of a new entry and the entry save, as the window runs
// them. The lookup runs in turn with a bare index probe through the SQLite
// library and with its own statements through the bare library, on the
// same number each turn, and prints the ratios of the medians: "x_bare"
// and "x_bare_statements".

#include "desk/gate/bench/bench_support.h"

#include "desk/gate/vehicles/frm_vehicle_reg.h"
#include "desk/records/vehicle_records.h"
#include "desk/records/visitor_lookup_records.h"

#include "db/create_database.h"
#include "desk/base/session.h"
#include "desk/common/photo_files.h"
#include "platform/core/program_folder.h"
#include "platform/db/connection.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/seam.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <stdexcept>

namespace {

using namespace gate_bench;

// A smoke run of CI makes a hundredth of the visits.
const int Visits = desk::testing::SmokeRun() ? 100'000 : 10'000'000;
constexpr int Drivers = 250'000;
constexpr int Visitors = 1'000'000;
constexpr int Inside = 2'000;       // the last visits are open entries
constexpr int BlackListed = 10'000; // visitors who never drove in
const QDate Today(2026, 1, 5);

QString Number(int n) { return QStringLiteral("8%1").arg(n, 11, 10, QLatin1Char('0')); }

void Fill(sqlite3 *db)
{
    CreateTables(db);
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    Statement master(db, "INSERT INTO Master (Id, Name, Company, contact) VALUES (?, ?, 'Haulage', '0123')");
    for (int n = 0; n < Visitors; ++n)
        master.Bind(1, Number(n)).Bind(2, QStringLiteral("Driver %1").arg(n)).Run();
    Statement visit(db, "INSERT INTO VehicleRegistration (IDNo, Name, Company, BadgeNo, VehicleNo, VehicleType, "
                        "Date_In, Time_In, Date_Out, Time_Out) VALUES (?, ?, 'Haulage', ?, ?, 'LORRY', ?, "
                        "'08:00:00', ?, ?)");
    for (int n = 0; n < Visits; ++n) {
        const bool inside = n >= Visits - Inside;
        const QString day = Today.addDays(-(n % 1000)).toString(Qt::ISODate);
        visit.Bind(1, Number(n % Drivers))
            .Bind(2, QStringLiteral("Driver %1").arg(n % Drivers))
            .Bind(3, QStringLiteral("B%1").arg(n % 5000))
            .Bind(4, QStringLiteral("V%1").arg(n % Drivers));
        visit.Bind(5, day);
        if (inside)
            visit.BindNull(6).BindNull(7);
        else
            visit.Bind(6, day).Bind(7, QStringLiteral("17:00:00"));
        visit.Run();
    }
    Statement badge(db, "INSERT INTO Badge (badge_no, badge_desc) VALUES (?, 'Vehicle')");
    for (int n = 0; n < 6000; ++n)
        badge.Bind(1, QStringLiteral("X%1").arg(n, 5, 10, QLatin1Char('0'))).Run();
    Statement listed(db, "INSERT INTO BlackListed (Id, PURGE, Action, dateblk, TIMEBLK) "
                         "VALUES (?, 'N', 'Call security', '2025-06-01', '08:00:00')");
    for (int n = 0; n < BlackListed; ++n)
        listed.Bind(1, Number(Drivers + n * ((Visitors - Drivers) / BlackListed))).Run();
    Check(sqlite3_exec(db, "INSERT INTO preVehicleType (VehicleType) VALUES ('LORRY')", nullptr, nullptr, nullptr), db);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

// Answers every question Yes; any other box is a fault of the run.
class Answers : public forms::MessageBoxSeam {
public:
    Answers() : previous_(forms::InstallMessageBoxSeam(this)) {}
    ~Answers() override { forms::InstallMessageBoxSeam(previous_); }
    Answers(const Answers &) = delete;
    Answers &operator=(const Answers &) = delete;
    int Show(const QString &prompt, int, const QString &) override
    {
        if (prompt != QLatin1String("Confirm To Save?"))
            throw std::runtime_error("unexpected box: " + prompt.toStdString());
        return forms::VbYes;
    }

private:
    forms::MessageBoxSeam *previous_;
};

// One database for the whole run, open through the desk's connection and
// through the bare library; CALVANE_VEHICLE_BENCH_DB keeps it between runs.
// The program folder holds the settings, the default picture and the images
// folder, where every driver of the save has a photo already.
struct Fixture : BenchDatabase {
    Answers answers;

    Fixture() : BenchDatabase("CALVANE_VEHICLE_BENCH_DB", QStringLiteral("vehicle.db"), Fill)
    {
        // A file kept from an earlier run gets the current indexes.
        schema::UpgradeDatabase(desk::DbConnection());
        core::SetProgramFolder(dir.path());
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        picture.save(dir.filePath(QStringLiteral("Pelmo.jpg")));
        // Delivered with the program, so settled long ago.
        QFile delivered(dir.filePath(QStringLiteral("Pelmo.jpg")));
        delivered.open(QIODevice::ReadWrite);
        delivered.setFileTime(QDateTime::currentDateTime().addDays(-30), QFileDevice::FileModificationTime);
        QDir(dir.path()).mkdir(QStringLiteral("images"));
        if (const desk::IniWrite written = desk::WriteImagesFolder(dir.filePath("images")); !written)
            throw std::runtime_error(written.refusal.toStdString());
        desk::CurrentSession().CurrentUserId = QStringLiteral("GUARD");
    }
    void PhotoOf(const QString &id) const
    {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::green);
        picture.save(QDir(dir.filePath("images")).filePath(id + ".jpg"));
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// A driver with earlier visits and no open entry.
QString KnownDriver(int i) { return Number((i * 7919) % (Drivers - Inside)); }

// The bare sides of the lookup of a number.
struct LookupBare {
    explicit LookupBare(sqlite3 *db)
        : probe(db, "SELECT * FROM VehicleRegistration WHERE substr(IDNo, 1, 12) COLLATE NOCASE = "
                    "substr(?, 1, 12) COLLATE NOCASE ORDER BY VRId DESC LIMIT 1"),
          listed(db, "SELECT Action FROM BlackListed WHERE PURGE = 'N' AND Id = ? ORDER BY RowId"),
          inside(db, "SELECT IDNo FROM VehicleRegistration WHERE substr(IDNo, 1, 12) COLLATE NOCASE = "
                     "substr(?, 1, 12) AND Date_Out IS NULL ORDER BY VRId DESC"),
          master(db, "SELECT Id, Name, Company, contact FROM Master WHERE substr(Id, 1, 12) COLLATE NOCASE = "
                     "substr(?, 1, 12) ORDER BY length(Id), Id")
    {
    }
    // The newest visit of a driver by the 12-character index: what a lookup
    // costs at the least.
    void Probe(const QString &id) { benchmark::DoNotOptimize(probe.Bind(1, id).ReadAll()); }
    // The statements the desk runs for a 12-character number: the black
    // list, an open entry, Master, the newest visit.
    void Statements(const QString &id)
    {
        for (Statement *s : {&listed, &inside, &master, &probe})
            benchmark::DoNotOptimize(s->Bind(1, id).ReadAll());
    }
    Statement probe, listed, inside, master;
};

// The lookup as the window runs it on leaving the number box.
void NewLookup(benchmark::State &state)
{
    LookupBare bare(fixture().bare);
    desk::gate::FrmVehicleReg window;
    window.Load();
    forms::Fire(window.In.cmdNew.Click);
    Interleave(state,
               [&](int turn) {
                   window.In.cboIdentificationNo.SetText(KnownDriver(turn));
                   window.In.cboIdentificationNo_In_Lookup();
               },
               {{"x_bare", [&](int turn) { bare.Probe(KnownDriver(turn)); }},
                {"x_bare_statements", [&](int turn) { bare.Statements(KnownDriver(turn)); }}});
    if (window.In.txtVehicleNo->Text().isEmpty())
        return state.SkipWithError("the lookup found no earlier visit");
}
BENCHMARK(NewLookup)->UseManualTime()->Unit(benchmark::kMillisecond);

// The statements of that lookup alone, without the window: what the
// database takes of it, apart from filling the fields and showing the photo.
void NewLookupStatements(benchmark::State &state)
{
    LookupBare bare(fixture().bare);
    db::Connection &connection = desk::DbConnection();
    Interleave(state,
               [&](int turn) {
                   const QString id = KnownDriver(turn);
                   benchmark::DoNotOptimize(desk::records::BlackListAction(connection, id));
                   benchmark::DoNotOptimize(desk::records::OpenEntryUnderNumber(connection, id));
                   benchmark::DoNotOptimize(desk::records::OpenEntryUnderFirst12(connection, id));
                   benchmark::DoNotOptimize(desk::records::FindVisitor(connection, id));
                   benchmark::DoNotOptimize(desk::records::NewestVisit(connection, id));
               },
               {{"x_bare", [&](int turn) { bare.Probe(KnownDriver(turn)); }},
                {"x_bare_statements", [&](int turn) { bare.Statements(KnownDriver(turn)); }}});
}
BENCHMARK(NewLookupStatements)->UseManualTime()->Unit(benchmark::kMillisecond);

// The entry save of a driver who has a photo: the checks, Master, the row
// and the unification, in one transaction. Each run a new driver.
void EntrySave(benchmark::State &state)
{
    Fixture &f = fixture();
    desk::gate::FrmVehicleReg window;
    window.Load();
    int n = Visitors;
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = Number(++n);
        f.PhotoOf(id);
        forms::Fire(window.In.cmdNew.Click);
        window.In.cboIdentificationNo.SetText(id);
        window.In.txtDriver.SetText(QStringLiteral("New driver"));
        window.In.cboBadgeNo.SetText(QStringLiteral("X%1").arg(n % 6000, 5, 10, QLatin1Char('0')));
        window.In.txtCompany.SetText(QStringLiteral("Haulage"));
        window.In.txtVehicleNo->SetText(QStringLiteral("WXY 1"));
        window.In.cboVehicleType.SetText(QStringLiteral("LORRY"));
        state.ResumeTiming();
        window.In.cmdSaveIn_Click();
        state.PauseTiming();
        if (window.State.Mode != desk::RecordMode::Save)
            state.SkipWithError("the entry was not saved");
        // The entry leaves again, so that the badges stay free.
        desk::DbConnection().Execute("UPDATE VehicleRegistration SET Date_Out = Date_In, Time_Out = Time_In "
                                     "WHERE Date_Out IS NULL AND IDNo = ?",
                                     {id});
        state.ResumeTiming();
    }
}
BENCHMARK(EntrySave)->Unit(benchmark::kMillisecond);

// The bare write: one visit inserted in a transaction of its own.
void EntrySaveBare(benchmark::State &state)
{
    sqlite3 *db = fixture().bare;
    Statement insert(db, "INSERT INTO VehicleRegistration (IDNo, Name, Company, BadgeNo, VehicleNo, VehicleType, "
                         "Date_In, Time_In, Date_Out, Time_Out) VALUES (?, 'New driver', 'Haulage', 'Y', 'WXY 1', "
                         "'LORRY', '2026-01-05', '08:00:00', '2026-01-05', '09:00:00')");
    int n = 2 * Visitors;
    for (auto _ : state) {
        Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        insert.Bind(1, Number(++n)).Run();
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    }
}
BENCHMARK(EntrySaveBare)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return gate_bench::RunBenchmarks(argc, argv); }
