// Every save that commits, through a proxy that drops the answer to its
// COMMIT, or to its single change outside a transaction (the server has kept
// it): the save looks its record up and says Saved, and the record is stored
// once.
#include "desk/base/session.h"
#include "desk/common/id_number_update.h"
#include "desk/common/settings_file.h"
#include "desk/employees/clock_import.h"
#include "desk/employees/employee_spreadsheet.h"
#include "desk/records/account_records.h"
#include "desk/records/appointment_records.h"
#include "desk/records/black_list_records.h"
#include "desk/records/code_records.h"
#include "desk/records/declaration_records.h"
#include "desk/records/device_setup_records.h"
#include "desk/records/employee_records.h"
#include "desk/records/mail_server_records.h"
#include "desk/records/pending_appointment_records.h"
#include "desk/records/release_records.h"
#include "desk/records/safety_training_records.h"
#include "desk/records/tracking_records.h"
#include "desk/records/vehicle_records.h"
#include "desk/records/vehicle_type_records.h"
#include "desk/records/visit_save_records.h"
#include "desk/testing/desk_test.h"

#include "platform/core/runtime_error.h"
#include "platform/db/connection.h"
#include "platform/db/datalink.h"
#include "platform/db/recordset.h"
#include "platform/db/testing/tcp_proxy.h"
#include "platform/spreadsheet/workbook.h"

#include <QDateTime>
#include <QFile>
#include <functional>
#include <memory>

namespace desk::testing {
namespace {

// Runs the desk's save functions against a real server while their answers go missing on the way
// back. SetUp moves the session's connection behind a TCP proxy and opens a second connection
// straight to the server. The single test then walks a table of saves in order: each entry
// prepares its record, has the proxy drop one answer, runs the save, and reads the outcome on the
// straight connection. Entries share rows, recordsets and locals with earlier ones, so their order
// matters.
class LostCommitTest : public DeskTest {
protected:
    LostCommitTest() : DeskTest(Start::OpenTables) {}
    void SetUp() override
    {
        // The base class has to set up first, since the lines below read the connection string of
        // the session it prepares.
        DeskTest::SetUp();
        // The string is resolved into its parts because two things come from them: the engine,
        // which decides whether the test can run, and the server the proxy forwards to.
        const db::DataLink link = db::ResolveConnectionString(DbConnection().ConnectionString());
        // The skip leaves SetUp at once, with the session's connection untouched and proxy still
        // null; the test body does not run after it.
        if (link.engine != db::Engine::PostgreSQL)
            GTEST_SKIP() << "a connection that can be lost only on PostgreSQL";
        proxy = std::make_unique<db::testing::TcpProxy>(db::FormatInitString(link));
        // The session's connection, which the saves use, goes through the
        // proxy; the test reads what the server kept on one of its own.
        direct.Open(DbConnection().ConnectionString());
        // The direct connection is already open at this point, from the string the session had
        // before the switch. Opening it after the next line would risk taking the proxy's string
        // and putting the checks behind the dropped answers too.
        DbConnection().Close();
        DbConnection().Open(proxy->ProxyConnectionString());
    }
    // Takes finished SQL without parameters, so callers write their values into the text; they
    // pass only literals and numbers of this test. It serves for max() and plain columns as well
    // as for count(*).
    long Count(const QString &sql) { return long(direct.ExecuteScalar(sql).ToLong()); }
    // The row of the visit on site or of the entry, 0 for none.
    qint64 OnSite(const QString &id) { return RowOf(QStringLiteral("Registration"), id); }
    // An entry deleted from the list has no row left, so this turns to 0, which is what the delete
    // step checks for.
    qint64 Listed(const QString &id) { return RowOf(QStringLiteral("BlackListed"), id); }
    qint64 RowOf(const QString &table, const QString &id)
    {
        // A table name cannot be a bound parameter, so it is put into the text, while the identity
        // number is bound. There is no ORDER BY: the result is meaningful only while the number
        // has at most one row in the table.
        const core::Value row = direct.ExecuteScalar(QStringLiteral("SELECT RowId FROM %1 WHERE Id = ?").arg(table),
                                                     {id});
        return row.IsNull() ? 0 : row.ToLong();
    }
    // The vehicle row of the driver, 0 for none.
    qint64 VrIdOf(const QString &idNo)
    {
        // Reads one row without an order, so each driver number used here must have a single row.
        // The test keeps to that: one number enters and is later deleted, the other gets only an
        // exit row.
        const core::Value row = direct.ExecuteScalar(
            QStringLiteral("SELECT VRId FROM VehicleRegistration WHERE IDNo = ?"), {idNo});
        return row.IsNull() ? 0 : row.ToLong();
    }
    // Held by pointer because the proxy can be made only in SetUp, once the server's address is
    // known.
    std::unique_ptr<db::testing::TcpProxy> proxy;
    // Never routed through the proxy, so what it runs can neither use up a drop nor lose its
    // answer. Besides the checks, it stores some of the records the saves start from.
    db::Connection direct;
};

// Only the identity number and the badge vary. The badge marks the step that wrote the row: B1 for
// the check-in, B2 for the edit and the check-out, B3 for the visit that is deleted.
records::VisitValues Visit(const QString &id, const QString &badge)
{
    records::VisitValues v;
    v.idNumber = id;
    v.name = QStringLiteral("Tan Ah Kow");
    v.company = QStringLiteral("Acme");
    v.purpose = QStringLiteral("Meeting");
    v.badge = badge;
    v.dateIn = QStringLiteral("05 Mar 2026");
    v.timeIn = QTime(9, 30);
    v.keyedBy = QStringLiteral("GUARD");
    return v;
}

// Sets no release fields; the edit step copies this entry and adds them, so the release is the
// only difference between the two saves.
records::BlackEntry Entry(const QString &id)
{
    records::BlackEntry e;
    e.id = id;
    e.name = QStringLiteral("Lim Bad");
    e.company = QStringLiteral("Shady Co");
    e.listed = QDate(2026, 3, 5);
    e.listedAt = QTime(14, 30);
    e.keyedBy = QStringLiteral("GUARD");
    e.action = QStringLiteral("Barred from site");
    return e;
}

// The declaration window's handed-back record: lines added in it (IDId 0)
// with the models given.
void AddedLines(db::Recordset &record, const QStringList &models)
{
    // The fields are appended before Open, and Open gets no connection: the record is built in
    // memory, and nothing reaches the server until a save is given it.
    record.AppendField("LineNo", db::FieldType::Long);
    record.AppendField("Model", db::FieldType::Text);
    record.AppendField("Description", db::FieldType::Text);
    record.AppendField("Qty", db::FieldType::Long);
    record.AppendField("Remarks", db::FieldType::Text);
    record.AppendField("IDId", db::FieldType::Double);
    record.Open();
    for (const QString &model : models) {
        record.AddNew();
        // The number comes from the record count read after AddNew, so lines are numbered in the
        // order of the models. Laptop and Camera are expected back as 1:Laptop and 2:Camera.
        record.SetField("LineNo", int(record.RecordCount()));
        record.SetField("Model", model);
        record.SetField("Description", model + " item");
        record.SetField("Qty", 2);
        record.SetField("Remarks", "");
        record.SetField("IDId", 0.0);
        record.Update();
    }
}

// Only the bearer varies, which lets the edit step find its release by the changed number.
records::ReleaseMaster Release(const QString &bearer)
{
    return {bearer, "Tan", "Acme", "E01", "Siti", "Stores", "GUARD", QDate(2026, 3, 5), QTime(10, 0)};
}

// The remarks are the marker of the vehicle steps: each save writes a different text, and its
// check reads that text back, so a value left by the step before cannot pass.
records::VehicleValues Driver(const QString &idNo, const QString &remarks)
{
    records::VehicleValues v;
    v.idNo = idNo;
    v.name = QStringLiteral("Raju");
    v.company = QStringLiteral("Haulage Co");
    v.badgeNo = QStringLiteral("V1");
    v.vehicleNo = QStringLiteral("WXY 1234");
    v.remarks = remarks;
    v.location = QStringLiteral("Gate A");
    v.keyedBy = QStringLiteral("GUARD");
    v.date = QDate(2026, 3, 5);
    v.time = QTime(8, 15);
    return v;
}

// Covers all saves in one test because later entries work on what earlier ones stored: the visit
// checked in is the one edited and checked out, and the release created is the one edited,
// returned and emptied. An entry moved or removed can therefore break those after it.
TEST_F(LostCommitTest, EverySaveLooksItsRecordUpAndSaysSaved)
{
    // The first number goes through the visit and training steps, the second is black-listed. They
    // are kept apart so that the black-list entry does not touch the check-ins.
    const QString in = QStringLiteral("S1234567A"), listed = QStringLiteral("S7654321B");
    // Entries are aggregates of callbacks, not values, so that row numbers and dates are looked up
    // when the step runs and not when the table is built. An empty before means that the step uses
    // what the earlier ones left.
    struct Save {
        const char *name;
        const char *file;             // where the save is (scripts/check-lost-outcomes.sh)
        std::function<void()> before; // the record it works on, stored as usual
        std::function<bool()> run;    // the save, its COMMIT's answer lost: whether it says Saved
        std::function<bool()> stored; // what the server kept
        // A save of a single change outside a transaction loses that
        // statement's answer; the others their COMMIT's.
        enum Lost { Commit, Statement } lost = Commit;
    };
    // Compares with Saved alone, so any other outcome, even one that throws nothing, fails the
    // step. The two lambdas below do the same for their own outcome types.
    const auto saved = [](records::SaveOutcome o) { return o == records::SaveOutcome::Saved; };
    const auto listedSaved = [](records::BlackSaveOutcome o) { return o == records::BlackSaveOutcome::Saved; };
    const auto vehicleSaved = [](records::VehicleOutcome o) { return o == records::VehicleOutcome::Saved; };
    const QString driver = QStringLiteral("D1234567E"), exitOnly = QStringLiteral("D7654321F");
    const auto remarks = [&](const QString &idNo) {
        return direct.ExecuteScalar(QStringLiteral("SELECT Remarks FROM VehicleRegistration WHERE IDNo = ?"), {idNo})
            .ToString();
    };
    // Starts true so that the vehicle delete has to change it: its check wants false, which can
    // come only from the call that is handed this variable.
    bool remaining = true;
    const auto trained = [](records::TrainingSave o) { return o == records::TrainingSave::Saved; };
    // The text marks the step, as the remarks do for vehicles: the new line is looked for as
    // "first course", the updated one as "refresher".
    const auto Training = [&](const QString &text) {
        records::TrainingEntry t;
        t.id = in;
        t.visitor.name = QStringLiteral("Tan Ah Kow");
        t.date = QDate(2026, 3, 5);
        t.expiry = QDate(2027, 3, 5);
        t.remarks = text;
        return t;
    };
    const records::VisitHeader declarer{"S5555555G", "Tan Ah Kow", "Acme", "GUARD", QDate(2026, 3, 5), QTime(9, 30)};
    // Gives the lines of the number's declaration that is not yet taken out (FlagOut = 0), as
    // "line:model" in line order. Comparing the whole list also catches a line stored twice or
    // left over from before the edit. The model is trimmed so that trailing spaces do not count.
    const auto declaredLines = [&](const QString &idNo) {
        QStringList lines;
        db::Recordset rs;
        rs.Open("SELECT d.LineNo, d.Model FROM ItemDeclaration_Details d JOIN ItemDeclaration_Master m "
                "ON m.IDId = d.IDId WHERE m.IDNo = ? AND m.FlagOut = 0 ORDER BY d.LineNo",
                {idNo}, direct, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
        for (; !rs.Eof(); rs.MoveNext())
            lines << rs.Field(0).ToString() + ":" + rs.Field(1).ToString().trimmed();
        return lines;
    };
    // Filled in by the "new release" step and used by the three that follow. The lambdas capture
    // it by reference, so they see the number given at that time and not this 0.
    qint64 release = 0;
    // One line has a date in its fifth field and the other a null date, so both kinds are saved.
    // The edit step passes only the first, which must bring the stored lines from 2 down to 1.
    const std::vector<records::ReleaseLine> releaseLines{{"M1", "Projector", 1, "", QDate(2026, 3, 9), 0},
                                                         {"M2", "Cable", 3, "spare", QDate(), 0}};
    // The SQL is put together at each call, with the value release has by then.
    const auto releasedLines = [&] {
        return Count(QStringLiteral("SELECT count(*) FROM PropertyRelease_Details WHERE PRId = %1").arg(release));
    };
    // This employee is added, then edited, and the break and exit permit steps hang their rows on
    // the number E02.
    const records::EmployeeRecord profile{"E02", "Aminah", "B7", "Stores", "", "", "", ""};
    // The row of the employee's day of the code, read on the test's own
    // connection so that the save's statement is the first through the proxy.
    const auto tracked = [&](const QString &code) {
        // max() always answers with one row, and picks the newest if the code had several. The
        // break and the exit permit have different codes, so neither finds the other's row.
        return direct
            .ExecuteScalar("SELECT max(ERID) FROM EmpRegistration WHERE empNo = 'E02' AND trackingCode = ?", {code})
            .ToLong();
    };
    // The sets a window writes through, each opened and written once as
    // usual first, so that its next write is the first statement the proxy
    // sees (a set's first write reads the table's key before it).
    const records::CodeTable badges{"Badge", "badge_no", "badge_desc", "badge_date", "descriptionbadge"};
    // Declared outside the table because each set stays open over several steps: the row a "new"
    // step leaves current is the one the "edit" step changes and the "delete" step removes,
    // without any search in between.
    db::Recordset codes, appointment, accounts;
    // Adds a row and stores it through the shared set, which stands on the new row afterwards.
    // Used for the ordinary first write as well as for the one whose answer is lost.
    const auto code = [&](const QString &no, const QString &description) {
        codes.AddNew();
        codes.SetField(badges.code, no);
        codes.SetField(badges.description, description);
        codes.SetField(badges.date, QDate(2026, 3, 5));
        records::StoreCodeRow(codes, DbConnection(), badges);
    };
    const auto newAppointment = [&](const QString &name) {
        appointment.AddNew();
        appointment.SetField("Name", name);
        appointment.SetField("Company", "Acme");
        appointment.SetField("Purpose", "Meeting");
        appointment.SetField("DATEIN", QDate(2026, 3, 9));
        appointment.SetField("timein", QTime(11, 0));
        appointment.SetField("KeyedBy", "GUARD");
        appointment.SetField("Flag", "F");
        records::StoreAppointment(appointment);
    };
    // Differs between calls only in the user id, which the checks go by. The password is a plain
    // marker text here, not the result of a hash.
    const auto account = [&](const QString &id) {
        accounts.AddNew();
        accounts.SetField("user_id", id);
        accounts.SetField("user_name", "Gate guard");
        accounts.SetField("user_Password", "hashed");
        accounts.SetField("user_level", 2);
        accounts.SetField("usrModify", true);
        accounts.SetField("usrDelete", false);
        records::StoreAccount(accounts, DbConnection());
    };
    const auto appointments = [&](const QString &name) {
        return Count(QStringLiteral("SELECT count(*) FROM Appointment WHERE Name = '%1'").arg(name));
    };
    // The table already holds other accounts, such as the one from the password step, so the
    // account steps compare with this count and not with a fixed number.
    qint64 accountsBefore = 0;
    // A run that ends in "return true" calls a function whose result is not used; there an
    // exception is the sign of failure, and the loop below turns it into one.
    const Save saves[] = {
        {"check-in",
         "desk/records/visit_save_records.cpp",
         {},
         [&] { return saved(records::SaveCheckIn(DbConnection(), records::CheckIn{Visit(in, "B1")}).outcome); },
         [&] { return OnSite(in) > 0; }},
        {"visit edit",
         "desk/records/visit_save_records.cpp",
         {},
         [&] {
             // The row number is read on the direct connection while the arguments are built,
             // before the save sends anything. The identity number stays the same and only the
             // badge changes, to B2.
             records::Edit edit{OnSite(in), in, Visit(in, "B2")};
             return saved(records::SaveEdit(DbConnection(), edit).outcome);
         },
         [&] { return Count("SELECT count(*) FROM Registration WHERE Badge = 'B2'") == 1; }},
        {"check-out",
         "desk/records/visit_save_records.cpp",
         {},
         [&] {
             return saved(records::SaveCheckOut(DbConnection(), OnSite(in), Visit(in, "B2"), "GUARD",
                                                QDateTime(QDate(2026, 3, 5), QTime(17, 0)))
                              .outcome);
         },
         [&] {
             // A check-out moves the visit from one table to another, so both halves are looked
             // at: gone from those on site and present among those out. The next step needs the
             // first half, as it checks the same number in again.
             return OnSite(in) == 0 &&
                    !direct.ExecuteScalar("SELECT 1 FROM RegistrationOut WHERE ID = ?", {in}).IsNull();
         }},
        {"visit delete", "desk/records/visit_save_records.cpp",
         [&] { records::SaveCheckIn(direct, records::CheckIn{Visit(in, "B3")}); },
         [&] { return saved(records::SaveDelete(DbConnection(), OnSite(in), in).outcome); },
         [&] { return OnSite(in) == 0; }},
        {"black-list entry",
         "desk/records/black_list_records.cpp",
         {},
         [&] { return listedSaved(records::SaveNewEntry(DbConnection(), Entry(listed))); },
         [&] { return Listed(listed) > 0; }},
        {"black-list edit",
         "desk/records/black_list_records.cpp",
         {},
         [&] {
             // Marks the stored entry as released one day after its listing. The check finds it by
             // PURGE = 'Y', which no other entry has, so a count of 1 means this row.
             records::BlackEntry released = Entry(listed);
             released.released = true;
             released.releasedOn = QDate(2026, 3, 6);
             return listedSaved(records::SaveEditedEntry(DbConnection(), Listed(listed), released));
         },
         [&] { return Count("SELECT count(*) FROM BlackListed WHERE PURGE = 'Y'") == 1; }},
        {"black-list delete", "desk/records/black_list_records.cpp",
         [&] { records::SaveNewEntry(direct, Entry(QStringLiteral("S1111111C"))); },
         [&] { return listedSaved(records::DeleteEntry(DbConnection(), Listed(QStringLiteral("S1111111C")))); },
         [&] { return Listed(QStringLiteral("S1111111C")) == 0; }, Save::Statement},
        {"vehicle entry",
         "desk/records/vehicle_records.cpp",
         {},
         [&] { return vehicleSaved(records::SaveNewEntry(DbConnection(), Driver(driver, "in"))); },
         [&] { return VrIdOf(driver) > 0; }},
        {"vehicle entry edit",
         "desk/records/vehicle_records.cpp",
         {},
         [&] {
             return vehicleSaved(records::SaveEntryEdit(DbConnection(), VrIdOf(driver), Driver(driver, "in, edited")));
         },
         [&] { return remarks(driver) == "in, edited"; }},
        {"vehicle exit",
         "desk/records/vehicle_records.cpp",
         {},
         [&] {
             records::VehicleValues out = Driver(driver, "out");
             out.time = QTime(17, 45);
             return vehicleSaved(records::SaveExit(DbConnection(), VrIdOf(driver), out));
         },
         [&] {
             // The remarks alone would not tell an exit from an edit, so the date out has to be
             // filled as well.
             return remarks(driver) == "out" &&
                    !direct.ExecuteScalar("SELECT Date_Out FROM VehicleRegistration WHERE IDNo = ?", {driver}).IsNull();
         }},
        {"vehicle exit edit",
         "desk/records/vehicle_records.cpp",
         {},
         [&] {
             records::VehicleValues out = Driver(driver, "out, edited");
             out.time = QTime(17, 50);
             return vehicleSaved(records::SaveExitEdit(DbConnection(), VrIdOf(driver), out));
         },
         [&] { return remarks(driver) == "out, edited"; }},
        {"vehicle delete",
         "desk/records/vehicle_records.cpp",
         {},
         [&] { return vehicleSaved(records::DeleteVisit(DbConnection(), VrIdOf(driver), true, driver, remaining)); },
         [&] { return VrIdOf(driver) == 0 && !remaining; }},
        {"exit-only vehicle row",
         "desk/records/vehicle_records.cpp",
         {},
         [&] { return vehicleSaved(records::SaveExit(DbConnection(), 0, Driver(exitOnly, "no entry"))); },
         [&] { return VrIdOf(exitOnly) > 0; }},
        {"device setup",
         "desk/records/device_setup_records.cpp",
         {},
         [&] {
             // Replaces the setup as a whole; the count of exactly 1 would show a second row if
             // the save had been carried out twice.
             records::ReplaceDeviceSetup(DbConnection(), records::DeviceSetting{true, QStringLiteral("PCSC"), true});
             return true;
         },
         [&] { return Count("SELECT count(*) FROM preDeviceSetup WHERE COMPort = 'PCSC'") == 1; }},
        {"training line",
         "desk/records/safety_training_records.cpp",
         {},
         [&] { return trained(records::SaveNewLine(DbConnection(), Training(QStringLiteral("first course")))); },
         [&] { return Count("SELECT count(*) FROM SafetyTraining WHERE STRemarks = 'first course'") == 1; }},
        {"training line update",
         "desk/records/safety_training_records.cpp",
         {},
         [&] { return trained(records::UpdateLine(DbConnection(), Training(QStringLiteral("refresher")), 1)); },
         [&] { return Count("SELECT count(*) FROM SafetyTraining WHERE STRemarks = 'refresher'") == 1; }},
        {"training line delete",
         "desk/records/safety_training_records.cpp",
         {},
         [&] { return trained(records::DeleteLine(DbConnection(), in, 1)); },
         [&] { return Count("SELECT count(*) FROM SafetyTraining") == 0; }},
        {"item declaration at check-in",
         "desk/records/declaration_records.cpp",
         {},
         [&] {
             db::Recordset record;
             AddedLines(record, {"Laptop", "Camera"});
             records::SaveCheckInDeclaration(DbConnection(), declarer, record);
             return true;
         },
         [&] {
             return declaredLines(declarer.idNumber) == QStringList{"1:Laptop", "2:Camera"};
         }},
        {"item declaration edit",
         "desk/records/declaration_records.cpp",
         {},
         [&] {
             // Saves one new line for the declarer whose declaration holds two. The check expects
             // only 1:Tablet, so the edit must replace the old lines and not add to them.
             db::Recordset record;
             AddedLines(record, {"Tablet"});
             records::SaveDeclaration(DbConnection(), declarer, record);
             return true;
         },
         [&] { return declaredLines(declarer.idNumber) == QStringList{"1:Tablet"}; }},
        {"items taken out",
         "desk/records/declaration_records.cpp",
         {},
         [&] {
             // The optional is dereferenced without a test: the step relies on the declaration
             // left pending by the edit above. Read on the direct connection, so the save's own
             // statements are the only ones through the proxy.
             const qint64 pending = *records::FindPendingDeclaration(direct, declarer.idNumber);
             records::RecordTakingOut(DbConnection(),
                                      records::CheckOut{pending, "GUARD", QDate(2026, 3, 5), QTime(17, 0)},
                                      {{pending, 1, QDate(2026, 3, 5), QTime(17, 0)}});
             return true;
         },
         [&] {
             // The second count covers the whole table, not one declaration. It holds because no
             // other declaration is open at this moment; the next step's pending one is stored
             // only afterwards.
             return !records::FindPendingDeclaration(direct, declarer.idNumber) &&
                    Count("SELECT count(*) FROM ItemDeclaration_Details WHERE ItemDateOut IS NULL") == 0;
         }},
        {"pending declaration delete", "desk/records/declaration_records.cpp",
         [&] {
             db::Recordset record;
             AddedLines(record, {"Drill"});
             records::SaveCheckInDeclaration(
                 direct, {"S2222222D", "Ali", "Acme", "GUARD", QDate(2026, 3, 5), QTime(9, 0)}, record);
         },
         [&] {
             records::DeletePendingDeclaration(DbConnection(), "S2222222D");
             return true;
         },
         [&] { return Count("SELECT count(*) FROM ItemDeclaration_Master WHERE IDNo = 'S2222222D'") == 0; }},
        {"new release",
         "desk/records/release_records.cpp",
         {},
         [&] {
             // A number of 0 asks for a new release, and the number given back is kept for the
             // later steps. The check wants it to be the highest in the table with exactly two
             // lines, so a release stored a second time under a higher number would show.
             release = records::SaveRelease(DbConnection(), 0, Release("S3333333E"), releaseLines);
             return release > 0;
         },
         [&] { return Count("SELECT max(PRId) FROM PropertyRelease_Master") == release && releasedLines() == 2; }},
        {"release edit",
         "desk/records/release_records.cpp",
         {},
         [&] {
             // Changes the bearer and drops the second line in one save, which must keep the
             // release's number. The check wants both changes, so a save kept only in part would
             // fail.
             return records::SaveRelease(DbConnection(), release, Release("S4444444F"), {releaseLines[0]}) == release;
         },
         [&] {
             return Count("SELECT count(*) FROM PropertyRelease_Master WHERE BearerIDNo = 'S4444444F'") == 1 &&
                    releasedLines() == 1;
         }},
        {"release returns",
         "desk/records/release_records.cpp",
         {},
         [&] {
             records::RecordReturns(DbConnection(), {{release, 1, QDate(2026, 3, 6), QTime(16, 0)}});
             return true;
         },
         [&] { return Count("SELECT count(*) FROM PropertyRelease_Details WHERE PRReturnDate IS NOT NULL") == 1; }},
        {"release emptied",
         "desk/records/release_records.cpp",
         {},
         [&] { return records::SaveRelease(DbConnection(), release, Release("S4444444F"), {}) == 0; },
         [&] { return Count("SELECT count(*) FROM PropertyRelease_Master") == 0; }},
        {"mail server setup",
         "desk/records/mail_server_records.cpp",
         {},
         [&] {
             records::ReplaceMailServerSetup(DbConnection(), {"smtp.site", "desk", "secret", "Gate", "gate@site", {}});
             return true;
         },
         [&] { return Count("SELECT count(*) FROM MailServerSetup WHERE MailServer = 'smtp.site'") == 1; }},
        {"identity number unified", "desk/common/id_number_update.cpp",
         [&] {
             UseImagesFolder();
             // The same number with a trailing X is put in two tables. The update gets the number
             // without the X, and both rows must then carry the short form.
             direct.Execute("INSERT INTO Master (Id, Name) VALUES ('800101015555X', 'Tan')");
             direct.Execute("INSERT INTO VehicleRegistration (IDNo) VALUES ('800101015555X')");
         },
         [&] { return UpdateIdNumber("800101015555"); },
         [&] {
             return Count("SELECT count(*) FROM Master WHERE Id = '800101015555'") == 1 &&
                    Count("SELECT count(*) FROM VehicleRegistration WHERE IDNo = '800101015555'") == 1;
         }},
        {"time clock punches", "desk/employees/clock_import.cpp",
         [&] {
             // The employee number is the punches' 000123 without its leading zeros, so the import
             // can match them. The row stays for the sheet import, which changes its name.
             direct.Execute("INSERT INTO Employee (empNo, empName) VALUES ('123', 'Someone')");
             // An ASSERT inside a lambda returns from that lambda only, so a file that cannot be
             // opened is reported but the step goes on. The file is closed when the lambda ends,
             // before the import reads it.
             const auto write = [&](const QString &name, const QByteArray &bytes) {
                 QFile file(File(name));
                 ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                 file.write(bytes);
             };
             write("comm.ini", "[COM2]\nActive=1\n");
             write("format.ini", "[Format2]\nSaveFormat=DATE:TIME:STAFFNO:MODE\nDateFmt=ddmmyyyy\nTimeFmt=hhnn\n"
                                 "StaffNoLen=6\nStaffNoPadding=0\nModeLen=1\n");
             // With the format above, the first line reads as 17032026, 0900, 000123, 1: 17 March
             // 2026, 09:00, staff number 123, mode 1. The second is the same at 09:30.
             write("attlog.txt", "170320260900000123"
                                 "1\r\n170320260930000123"
                                 "1\r\n");
             ASSERT_TRUE(WriteIniValue("ClockSetting", "CommLocation", File("comm.ini")));
             ASSERT_TRUE(WriteIniValue("ClockSetting", "FileLocation", File("format.ini")));
             ASSERT_TRUE(WriteIniValue("ClockSetting", "TransLogLocation", File("attlog.txt")));
         },
         [&] {
             // Both punches are of the day passed in, so two are registered, yet they end in a
             // single row: the check wants one row for the employee with its time in filled.
             ClockImport clock;
             return clock.RunPass(DbConnection(), "GUARD", QDate(2026, 3, 17)).registered == 2;
         },
         [&] { return Count("SELECT count(*) FROM EmpRegistration WHERE empNo = '123' AND timein IS NOT NULL") == 1; }},
        {"employee sheet import",
         "desk/employees/employee_spreadsheet.cpp",
         {},
         [&] {
             spreadsheet::Table sheet;
             // The cells of each row follow the order of these names, which is not the field order
             // of an EmployeeRecord: the badge comes first here and the employee number third.
             sheet.columns = {"badgeNo",  "empName", "empNo",    "empDept",
                              "empEmail", "empHP",   "empPhone", "empVehicleNo"};
             // One row is new (E77) and the other is already there from the clock step (123), so a
             // single import covers both an insert and an update. An empty result counts as
             // success.
             sheet.rows = {{"B7", "Aminah", "E77", "Stores", "", "", "", ""},
                           {"B8", "Kumar", "123", "Gate", "", "", "", ""}};
             return ImportEmployees(DbConnection(), sheet).isEmpty();
         },
         [&] {
             return Count("SELECT count(*) FROM Employee WHERE empNo = 'E77' AND empName = 'Aminah'") == 1 &&
                    Count("SELECT count(*) FROM Employee WHERE empNo = '123' AND empName = 'Kumar'") == 1;
         }},
        {"employee delete", "desk/records/employee_records.cpp",
         [&] {
             records::InsertEmployee(direct, records::EmployeeRecord{"E01", "Siti", "B9", "Stores", "", "", "", ""});
         },
         [&] { return records::DeleteEmployee(DbConnection(), "E01", true); },
         [&] { return Count("SELECT count(*) FROM Employee WHERE empNo = 'E01'") == 0; }},
        {"employee profile new",
         "desk/records/employee_records.cpp",
         {},
         [&] {
             records::InsertEmployee(DbConnection(), profile);
             return true;
         },
         [&] { return Count("SELECT count(*) FROM Employee WHERE empNo = 'E02' AND empDept = 'Stores'") == 1; },
         Save::Statement},
        {"employee profile edit",
         "desk/records/employee_records.cpp",
         {},
         [&] {
             // A copy with only the department changed from Stores to Gate, which is what the
             // check looks for.
             records::EmployeeRecord moved = profile;
             moved.empDept = QStringLiteral("Gate");
             return records::UpdateEmployee(DbConnection(), moved);
         },
         [&] { return Count("SELECT count(*) FROM Employee WHERE empNo = 'E02' AND empDept = 'Gate'") == 1; },
         Save::Statement},
        {"break time out",
         "desk/records/tracking_records.cpp",
         {},
         [&] {
             // Leaves a row without a time in, which the next step completes. Break rows are
             // stored under the code '1' and exit permits under '2', as the checks show.
             records::InsertTimeOut(DbConnection(), "E02", QDate(2026, 3, 5), QTime(12, 0), records::BreakCode,
                                    QStringLiteral("GUARD"));
             return true;
         },
         [&] {
             return Count("SELECT count(*) FROM EmpRegistration WHERE empNo = 'E02' AND trackingCode = '1' "
                          "AND timein IS NULL") == 1;
         },
         Save::Statement},
        {"break time in",
         "desk/records/tracking_records.cpp",
         {},
         [&] {
             // The text about lateness is handed in ready made, so the check can look for it word
             // for word along with the filled time in.
             records::CompleteRow(DbConnection(), tracked(records::BreakCode), QTime(13, 10), "GUARD",
                                  QStringLiteral("10 min"));
             return true;
         },
         [&] {
             return Count("SELECT count(*) FROM EmpRegistration WHERE empNo = 'E02' AND trackingCode = '1' "
                          "AND timelate = '10 min' AND timein IS NOT NULL") == 1;
         },
         Save::Statement},
        {"exit permit out",
         "desk/records/tracking_records.cpp",
         {},
         [&] {
             records::InsertTimeOut(DbConnection(), "E02", QDate(2026, 3, 5), QTime(15, 0), records::ExitPermitCode,
                                    QStringLiteral("GUARD"), QStringLiteral("Bank"), QStringLiteral("Siti"));
             return true;
         },
         [&] {
             return Count("SELECT count(*) FROM EmpRegistration WHERE empNo = 'E02' AND trackingCode = '2' "
                          "AND timein IS NULL") == 1;
         },
         Save::Statement},
        {"exit permit in",
         "desk/records/tracking_records.cpp",
         {},
         [&] {
             // The purpose is widened from "Bank" on the way in, so the check proves that
             // completing the permit rewrites the purpose as well as the time.
             records::CompleteExitPermit(DbConnection(), tracked(records::ExitPermitCode), QTime(15, 40), "GUARD",
                                         "Bank and post office", "Siti");
             return true;
         },
         [&] {
             return Count("SELECT count(*) FROM EmpRegistration WHERE empNo = 'E02' AND trackingCode = '2' "
                          "AND timein IS NOT NULL AND Purpose = 'Bank and post office'") == 1;
         },
         Save::Statement},
        {"vehicle type new",
         "desk/records/vehicle_type_records.cpp",
         {},
         [&] {
             records::AddVehicleType(DbConnection(), "LORRY", "Lorry");
             return true;
         },
         [&] { return Count("SELECT count(*) FROM preVehicleType WHERE VehicleType = 'LORRY'") == 1; },
         Save::Statement},
        {"vehicle type edit",
         "desk/records/vehicle_type_records.cpp",
         {},
         [&] {
             // Only the description changes; the code LORRY stays, and the delete step below finds
             // the row by it.
             records::UpdateVehicleType(DbConnection(), "LORRY", "Lorry, 3 tonnes and over");
             return true;
         },
         [&] {
             return Count("SELECT count(*) FROM preVehicleType WHERE VehicleDesc = 'Lorry, 3 tonnes and over'") == 1;
         },
         Save::Statement},
        {"vehicle type delete",
         "desk/records/vehicle_type_records.cpp",
         {},
         [&] {
             records::DeleteVehicleType(DbConnection(), "LORRY");
             return true;
         },
         [&] { return Count("SELECT count(*) FROM preVehicleType WHERE VehicleType = 'LORRY'") == 0; },
         Save::Statement},
        {"appointment purpose", "desk/records/pending_appointment_records.cpp",
         [&] {
             direct.Execute("INSERT INTO Appointment (Name, Company, Purpose, DATEIN, timein, Flag) "
                            "VALUES ('Tan', 'Acme', 'Meeting', ?, ?, 'F')",
                            {QDate(2026, 3, 5), QTime(10, 0)});
         },
         [&] {
             // The highest ID is that of the appointment just inserted. The count runs on the
             // direct connection, so the change of purpose is still the first statement to meet
             // the drop.
             records::SetAppointmentPurpose(DbConnection(), qint32(Count("SELECT max(ID) FROM Appointment")),
                                            "Delivery");
             return true;
         },
         [&] { return Count("SELECT count(*) FROM Appointment WHERE Purpose = 'Delivery'") == 1; }, Save::Statement},
        {"login's password re-store", "desk/records/account_records.cpp",
         [&] {
             direct.Execute("INSERT INTO Passwords (user_id, user_name, user_Password, user_level, usrModify, "
                            "usrDelete) VALUES ('CLERK', 'Clerk', '1234', 2, 0, 0)");
         },
         [&] {
             records::StorePassword(DbConnection(), "CLERK", "hashed form");
             return true;
         },
         [&] { return Count("SELECT count(*) FROM Passwords WHERE user_Password = 'hashed form'") == 1; },
         Save::Statement},
        {"code tab new", "desk/records/code_records.cpp",
         [&] {
             // The ordinary first row, B00, gets the reading of the key out of the way and is also
             // the row that must survive the delete step.
             records::OpenCodeRows(codes, DbConnection(), badges);
             code("B00", "Contractor");
         },
         [&] {
             code("B77", "Visitor");
             // The set must look as it does after a plain success: no edit pending, both rows
             // present, and standing on the new one, since the edit step changes whichever row is
             // current.
             return !codes.EditInProgress() && codes.RecordCount() == 2 && codes.Field("badge_no") == "B77";
         },
         [&] { return Count("SELECT count(*) FROM Badge WHERE badge_no = 'B77' AND badge_desc = 'Visitor'") == 1; },
         Save::Statement},
        {"code tab edit",
         "desk/records/code_records.cpp",
         {},
         [&] {
             // There is no AddNew here: the change goes to the current row, B77, where the step
             // before left the set.
             codes.SetField(badges.description, "Visitor, red");
             records::StoreCodeRow(codes, DbConnection(), badges);
             return !codes.EditInProgress() && codes.Field("badge_desc") == "Visitor, red";
         },
         [&] { return Count("SELECT count(*) FROM Badge WHERE badge_desc = 'Visitor, red'") == 1; },
         Save::Statement},
        {"code tab delete",
         "desk/records/code_records.cpp",
         {},
         [&] {
             records::DeleteCodeRow(codes, DbConnection(), badges);
             // After a delete the set no longer stands on a live row, so it has to be moved before
             // a field can be read. Only B00 is left to move to.
             codes.MoveFirst();
             return codes.RecordCount() == 1 && codes.Field("badge_no") == "B00";
         },
         [&] { return Count("SELECT count(*) FROM Badge WHERE badge_no = 'B77'") == 0; },
         Save::Statement},
        {"appointment tab new", "desk/records/appointment_records.cpp",
         [&] {
             records::OpenNewAppointment(appointment);
             newAppointment("Lee");
         },
         [&] {
             newAppointment("Ong");
             // Opened again on the row kept, as a plain success leaves it:
             // with the ID the server gave it.
             return !appointment.EditInProgress() && appointment.Field("Name") == "Ong" &&
                    appointment.Field("ID").ToLong() == Count("SELECT ID FROM Appointment WHERE Name = 'Ong'");
         },
         [&] { return appointments("Ong") == 1; }, Save::Statement},
        {"appointment tab edit", "desk/records/appointment_records.cpp",
         [&] {
             // The step before opened the set again, so its first write would read the table's key
             // once more. This ordinary edit takes that on itself, and the change of purpose below
             // is then the statement whose answer is lost.
             appointment.SetField("KeyedBy", "CLERK");
             records::StoreAppointment(appointment);
         },
         [&] {
             appointment.SetField("Purpose", "Interview");
             records::StoreAppointment(appointment);
             return !appointment.EditInProgress() && appointment.Field("Purpose") == "Interview";
         },
         [&] { return Count("SELECT count(*) FROM Appointment WHERE Name = 'Ong' AND Purpose = 'Interview'") == 1; },
         Save::Statement},
        {"appointment tab delete",
         "desk/records/appointment_records.cpp",
         {},
         [&] {
             // The set holds only the second appointment, so it is empty after the delete, while
             // the first one must still be in the table.
             records::DeleteAppointment(appointment);
             return appointment.RecordCount() == 0;
         },
         [&] { return appointments("Ong") == 0 && appointments("Lee") == 1; },
         Save::Statement},
        {"user account new", "desk/records/account_records.cpp",
         [&] {
             records::OpenAccounts(accounts, DbConnection());
             account("GUARD1");
         },
         [&] {
             // Counted after the ordinary first account is in, so that the new account makes
             // exactly one more and its delete brings the set back to this number.
             accountsBefore = accounts.RecordCount();
             account("GUARD2");
             return !accounts.EditInProgress() && accounts.RecordCount() == accountsBefore + 1 &&
                    accounts.Field("user_id") == "GUARD2";
         },
         [&] { return Count("SELECT count(*) FROM Passwords WHERE user_id = 'GUARD2'") == 1; }, Save::Statement},
        {"user account edit",
         "desk/records/account_records.cpp",
         {},
         [&] {
             accounts.SetField("user_level", 1);
             accounts.SetField("usrDelete", true);
             records::StoreAccount(accounts, DbConnection());
             return !accounts.EditInProgress() && accounts.Field("user_level").ToLong() == 1;
         },
         [&] { return Count("SELECT count(*) FROM Passwords WHERE user_id = 'GUARD2' AND user_level = 1") == 1; },
         Save::Statement},
        {"user account delete",
         "desk/records/account_records.cpp",
         {},
         [&] {
             records::DeleteAccount(accounts, DbConnection());
             return accounts.RecordCount() == accountsBefore;
         },
         [&] {
             // The second count makes sure that the row deleted was the current one and not the
             // first account.
             return Count("SELECT count(*) FROM Passwords WHERE user_id = 'GUARD2'") == 0 &&
                    Count("SELECT count(*) FROM Passwords WHERE user_id = 'GUARD1'") == 1;
         },
         Save::Statement},
    };
    for (const Save &s : saves) {
        SCOPED_TRACE(s.name);
        try {
            // An empty std::function tests false, which is how an entry without preparation is
            // passed over; calling it would throw.
            if (s.before)
                s.before();
        } catch (const core::RuntimeError &e) {
            // FAIL leaves the whole test, because later entries build on this record and would
            // only add misleading failures.
            FAIL() << s.name << " before: " << e.Description().toStdString();
        }
        // The proxy's count runs on over all saves, so it is the difference over one save that is
        // checked.
        const int dropped = proxy->Dropped();
        // Armed only after the preparation, which uses the same connection in some entries and
        // would otherwise use up the drop. One answer is dropped: the very next for a single
        // statement, the next one to a COMMIT for the others.
        if (s.lost == Save::Statement)
            proxy->DropAnswers(1);
        else
            proxy->DropCommitAnswers(1);
        try {
            EXPECT_TRUE(s.run());
        } catch (const core::RuntimeError &e) {
            // Records the failure without leaving the test, so the drops are always switched off
            // below and the row on the server is still checked.
            ADD_FAILURE() << e.Description().toStdString();
        }
        // Both kinds are switched off whatever happened. A drop not used by this save would
        // otherwise hit the preparation of the next.
        proxy->DropCommitAnswers(0);
        proxy->DropAnswers(0);
        // Shows that the save really met a lost answer. With no drop, a result of Saved would
        // prove nothing about the look-up.
        EXPECT_EQ(proxy->Dropped(), dropped + 1);
        try {
            // Asked separately from what the save said, so a save that claims success without its
            // record on the server is caught too.
            EXPECT_TRUE(s.stored());
        } catch (const core::RuntimeError &e) {
            FAIL() << s.name << " stored: " << e.Description().toStdString();
        }
    }
}

} // namespace
} // namespace desk::testing
