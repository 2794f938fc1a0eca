/*
 * Fills the Appointment table with rows that differ in day, flag and missing company, then checks
 * which are listed, in what order and with what text. The id of the first listed row then serves
 * to change its purpose, which is read back straight from the table.
 */
#include "desk/records/pending_appointment_records.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"
#include "platform/db/connection.h"

namespace desk::testing {
namespace {

using namespace desk::records;

// A fixed day keeps the result independent of the clock.
const QDate Today(2026, 3, 5);

class AppointmentListTest : public DeskTest {
protected:
    AppointmentListTest() : DeskTest(Start::OpenTables) {}
};

TEST_F(AppointmentListTest, OnlyTodaysPendingAppointmentsAreListedInNameOrder)
{
    // Zed goes in before Amy, so the expected order can only come from the sort by name.
    AppointmentRow(QStringLiteral("Zed"), QStringLiteral("Acme"), Today, QTime(9, 30)).Insert();
    AppointmentRow(QStringLiteral("Amy"), QStringLiteral("Bolt"), Today, QTime(14, 0))
        .Set(QStringLiteral("PersonToVisit"), QStringLiteral("Host"))
        .Set(QStringLiteral("Department"), QStringLiteral("ENG"))
        .Insert();
    AppointmentRow(QStringLiteral("Tomorrow"), QStringLiteral("Acme"), Today.addDays(1), QTime(9, 0)).Insert();
    // Same day as the listed rows, so the flag alone keeps it out.
    AppointmentRow(QStringLiteral("Came"), QStringLiteral("Acme"), Today, QTime(9, 0))
        .Set(QStringLiteral("Flag"), QStringLiteral("T"))
        .Insert();
    // The company is set to Null, not to an empty text: the row is still listed, second by name,
    // with an empty entry.
    AppointmentRow(QStringLiteral("No Company"), QString(), Today, QTime(10, 0)).Set("Company", core::Value()).Insert();

    const std::vector<records::PendingAppointment> list = records::PendingAppointmentsOn(DbConnection(), Today);
    QStringList entries;
    for (const records::PendingAppointment &a : list)
        entries << a.entry;
    // The time in the form the Appointment tab's lists give it.
    EXPECT_EQ(entries, (QStringList{"Amy(Bolt)(02:00 PM)", "", "Zed(Acme)(09:30 AM)"}));
    EXPECT_EQ(list[0].time, "02:00 PM");
    EXPECT_EQ(list[0].person, "Host");
    EXPECT_EQ(list[0].department, "ENG");
    EXPECT_EQ(list[2].department, "");

    // A lone blank must come back as it was given, neither trimmed nor turned into Null.
    records::SetAppointmentPurpose(DbConnection(), list[0].id, QStringLiteral(" "));
    EXPECT_EQ(DbConnection()
                  .ExecuteScalar(QStringLiteral("SELECT Purpose FROM Appointment WHERE ID = ?"), {list[0].id})
                  .ToString(),
              " ");
}

} // namespace
} // namespace desk::testing
