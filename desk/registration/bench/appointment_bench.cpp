// The Appointment tab's lists at 10 k pending appointments (beside as many
// checked in), each in turn with its bare statement through the SQLite
// library on the same file ("x_bare", the ratio of the medians), and one
// notice sent to a throw-away SMTP sink with STARTTLS and a login.

#include "desk/records/appointment_records.h"
#include "desk/registration/appointments/appointment_notice.h"

#include "db/create_database.h"
#include "desk/base/session.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/mail/smtp.h"
#include "platform/mail/testing/smtp_sink.h"

#include "desk/testing/bench_kit.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>

namespace {

using namespace desk::records;
using namespace desk::registration;
using desk::testing::BindText;
using desk::testing::Interleave;

constexpr int Pending = 10'000;
const QDate FirstDay(2026, 1, 1);

void Exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        fprintf(stderr, "%s: %s\n", sql, error);
        std::abort();
    }
}

// The tables through the desk's schema; 10 k pending and 10 k checked-in
// appointments straight into SQLite.
void MakeFile(const QString &path)
{
    {
        db::Connection connection;
        connection.Open(QStringLiteral("Provider=SQLite;Data Source=") + path, db::OpenMode::Create);
        schema::CreateTables(connection);
        connection.Close();
    }
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    Exec(db, "BEGIN");
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Appointment (Name, Company, contact, Purpose, Trigger, EMail, PersonToVisit, "
                       "DATEIN, timein, KeyedBy, Flag) VALUES (?, ?, '555', 'Meeting', 'M', 'host@calvane.test', "
                       "'Host', ?, ?, 'ADMIN', ?)",
                       -1, &insert, nullptr);
    for (int i = 0; i < 2 * Pending; ++i) {
        BindText(insert, 1, QStringLiteral("Visitor %1").arg(i));
        BindText(insert, 2, QStringLiteral("Company %1").arg(i % 700));
        BindText(insert, 3, FirstDay.addDays(i % 365).toString(Qt::ISODate));
        BindText(insert, 4, QTime(8 + i % 9, (i * 7) % 60).toString(QStringLiteral("HH:mm:ss")));
        BindText(insert, 5, i % 2 ? QStringLiteral("T") : QStringLiteral("F"));
        if (sqlite3_step(insert) != SQLITE_DONE)
            std::abort();
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec(db, "COMMIT; ANALYZE");
    sqlite3_close(db);
}

struct Bench {
    Bench()
    {
        static int argc = 1;
        static char name[] = "appointment_bench";
        static char *argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        path = dir.filePath(QStringLiteral("appointments.db"));
        MakeFile(path);
        desk::DbConnection().Open(QStringLiteral("Provider=SQLite;Data Source=") + path);
        sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~Bench()
    {
        sqlite3_close(raw);
        desk::CurrentSession().End();
    }
    QTemporaryDir dir;
    QString path;
    sqlite3 *raw = nullptr;
};

Bench &bench()
{
    static Bench b;
    return b;
}

// The statements the lists run: the entries' columns of the pending rows in
// the name list's order, and of the search list's rows by company.
const QString PendingRows = QStringLiteral("SELECT ID, Name, Company, DATEIN, timein FROM Appointment WHERE "
                                           "(Flag IS NULL OR Flag <> 'T') ORDER BY Name, Company, DATEIN, timein, ID");
const QString SearchRows = QStringLiteral("SELECT ID, Name, Company, DATEIN, timein FROM Appointment WHERE "
                                          "Flag = 'F' ORDER BY Company, Name, DATEIN, timein, ID");
const QString RowById = QStringLiteral("SELECT * FROM Appointment WHERE ID = ?");

qint32 PickedId(int turn) { return 1 + (turn * 7919) % (2 * Pending); }

// The name list or the edit picker: the tab's recordset and every entry,
// against its statement stepped through bare.
void PendingList(benchmark::State &state)
{
    desk::testing::Statement bare(bench().raw, PendingRows);
    Interleave(state,
               [](int) {
                   db::Recordset rs;
                   desk::records::OpenPendingAppointments(rs);
                   benchmark::DoNotOptimize(desk::records::EntriesOf(rs, desk::records::EntryForm::ByName).size());
               },
               {{"x_bare", [&](int) { benchmark::DoNotOptimize(bare.ReadAll()); }}});
}
BENCHMARK(PendingList)->UseManualTime()->Unit(benchmark::kMillisecond);

// The search list by company, then a pick found again by its entry and its
// whole row fetched by ID, against the list's statement and the row's read
// bare.
void SearchListAndPick(benchmark::State &state)
{
    desk::testing::Statement list(bench().raw, SearchRows), pick(bench().raw, RowById);
    qint32 picked = 0;
    Interleave(
        state,
        [&](int) {
            db::Recordset rs, row;
            desk::records::OpenAppointmentSearch(rs, u'C');
            const auto entries = desk::records::EntriesOf(rs, desk::records::EntryForm::ByCompany);
            if (!desk::records::FindAppointment(rs, u'C', entries, entries[entries.size() / 2].text) ||
                !desk::records::OpenAppointmentRow(row, picked = qint32(rs.Field(QStringLiteral("ID")).ToLong())))
                std::abort();
        },
        {{"x_bare", [&](int) {
              benchmark::DoNotOptimize(list.ReadAll());
              benchmark::DoNotOptimize(pick.Bind(1, qint64(picked)).ReadAll());
          }}});
}
BENCHMARK(SearchListAndPick)->UseManualTime()->Unit(benchmark::kMillisecond);

// A pick's fetch of the whole row by its ID, against the same read bare.
void RowByPick(benchmark::State &state)
{
    desk::testing::Statement bare(bench().raw, RowById);
    db::Recordset row;
    Interleave(
        state, [&](int turn) { benchmark::DoNotOptimize(desk::records::OpenAppointmentRow(row, PickedId(turn))); },
        {{"x_bare", [&](int turn) { benchmark::DoNotOptimize(bare.Bind(1, qint64(PickedId(turn))).ReadAll()); }}});
}
BENCHMARK(RowByPick)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The rule against a second pending appointment, asked of the table at Save.
void PendingDuplicate(benchmark::State &state)
{
    bench();
    int i = 0;
    for (auto _ : state) {
        const int row = (i++ * 2) % (2 * Pending);
        benchmark::DoNotOptimize(desk::records::PendingAppointmentExists(
            QStringLiteral("Visitor %1").arg(row), QStringLiteral("Company %1").arg(row % 700),
            FirstDay.addDays(row % 365), QTime(8 + row % 9, (row * 7) % 60)));
    }
}
BENCHMARK(PendingDuplicate)->Unit(benchmark::kMicrosecond);

// One notice through the mail layer: connect, STARTTLS, login, send.
void OneNotice(benchmark::State &state)
{
    bench();
    auto sink = mail::testing::SmtpSink::Start(mail::testing::SmtpSink::Kind::Login);
    if (!sink) {
        state.SkipWithError(mail::testing::SmtpSink::Why().toStdString().c_str());
        return;
    }
    mail::Server server;
    server.address = sink->Address();
    server.userId = QStringLiteral("desk");
    server.caFile = sink->CertificateFile();
    const mail::Message message{
        QStringLiteral("Front Desk"), QStringLiteral("desk@calvane.test"), QStringLiteral("host@calvane.test"),
        NoticeSubject,
        NoticeBody({QStringLiteral("Visitor 1"), QStringLiteral("Company 1"), QDate(2026, 3, 5), QTime(10, 30)})};
    for (auto _ : state)
        mail::Send(server, message, [] { return QStringLiteral("bench-pass"); });
}
BENCHMARK(OneNotice)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
