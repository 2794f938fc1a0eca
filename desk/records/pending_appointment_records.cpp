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
    const QString timeText = time.isNull() ? QString() : core::FormatHourMinuteAmPm(time.ToTime());
    const bool whole = !name.isNull() && !company.isNull() && !time.isNull();
    const QString entry = whole ? name.toString() + u'(' + company.toString() + QStringLiteral(")(") + timeText + u')'
                                : QString();
    return {qint32(rs.Field(0).toLong()),
            entry,
            name.toString(),
            company.toString(),
            rs.Field(3).toString(),
            rs.Field(4).toString(),
            rs.Field(5).toString(),
            rs.Field(6).toString(),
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
