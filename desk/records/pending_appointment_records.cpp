/*
 * Lists a day's pending appointments and stores a changed purpose for one of them. Each row the
 * query gives becomes a PendingAppointment through PendingOf, whose id is what a caller hands back
 * to SetAppointmentPurpose.
 */
#include "desk/records/pending_appointment_records.h"

#include "desk/base/row_list.h"
#include "desk/records/stored_row.h"

#include "platform/core/datetime_format.h"
#include "platform/db/connection.h"
#include "platform/db/lost_outcome.h"
#include "platform/db/recordset.h"

namespace desk::records {

namespace {

PendingAppointment PendingOf(const db::Recordset &rs)
{
    // Fields are read by place, so the numbers here must follow the SELECT list in
    // PendingAppointmentsOn, from ID at 0 to timein at 7.
    const core::Value name = rs.Field(1), company = rs.Field(2), time = rs.Field(7);
    const QString timeText = time.IsNull() ? QString() : core::FormatHourMinuteAmPm(time.ToTime());
    // One Null part blanks the whole entry, yet the row stays in the list with its other fields
    // filled. Amy of Bolt at 14:00 gives "Amy(Bolt)(02:00 PM)".
    const bool whole = !name.IsNull() && !company.IsNull() && !time.IsNull();
    const QString entry = whole ? name.ToString() + u'(' + company.ToString() + QStringLiteral(")(") + timeText + u')'
                                : QString();
    return {qint32(rs.Field(0).ToLong()),
            entry,
            name.ToString(),
            company.ToString(),
            rs.Field(3).ToString(),
            rs.Field(4).ToString(),
            rs.Field(5).ToString(),
            rs.Field(6).ToString(),
            timeText};
}

} // namespace

std::vector<PendingAppointment> PendingAppointmentsOn(db::Connection &connection, const QDate &day)
{
    return RowList(connection,
                   QStringLiteral("SELECT ID, Name, Company, contact, Purpose, PersonToVisit, Department, timein "
                                  "FROM Appointment WHERE Flag = 'F' AND DATEIN = ? ORDER BY Name"),
                   {day}, PendingOf);
}

// A single change: one whose outcome was lost is looked up
// (db::SavedOrLookedUp), done when the server kept it.
void SetAppointmentPurpose(db::Connection &connection, qint32 id, const QString &purpose)
{
    db::SavedOrLookedUp(
        [&] {
            connection.Execute(QStringLiteral("UPDATE Appointment SET Purpose = ? WHERE ID = ?"), {purpose, id});
            return true;
        },
        [&] {
            // A row that held this purpose beforehand also answers true, which does no harm: the
            // state wanted is there either way.
            return RowHolds(connection, QStringLiteral("Appointment"),
                            {{QStringLiteral("ID"), db::FieldType::Long, id},
                             {QStringLiteral("Purpose"), db::FieldType::Text, purpose}});
        },
        QStringLiteral("appointment"), true);
}

} // namespace desk::records
