#include "desk/records/pending_appointment_records.h"

#include "desk/base/row_list.h"

#include "platform/core/datetime_format.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace desk::records {

namespace {

PendingAppointment PendingOf(const db::Recordset &rs)
{
    const core::Value name = rs.Field(1), company = rs.Field(2), time = rs.Field(7);
    const QString timeText = time.IsNull() ? QString() : core::FormatHourMinuteAmPm(time.ToTime());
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

void SetAppointmentPurpose(db::Connection &connection, qint32 id, const QString &purpose)
{
    connection.Execute(QStringLiteral("UPDATE Appointment SET Purpose = ? WHERE ID = ?"), {purpose, id});
}

} // namespace desk::records
