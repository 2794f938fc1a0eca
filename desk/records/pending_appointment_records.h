#pragma once

#include <QDate>
#include <QString>

#include <vector>

namespace db {
class Connection;
}

// Today's pending appointments for the appointment picker. Both raise what
// the connection raises.
namespace desk::records {

struct PendingAppointment {
    qint32 id;
    // Name + "(" + Company + ")" + "(" + the time as "HH:MM AMPM" + ")", as
    // the list shows it; "" when a part is Null. The time is in the form the
    // Appointment tab's lists give it.
    QString entry;
    QString name, company, contact, purpose, person, department, time;
};

// The appointments of `day` whose Flag is 'F', in name order.
std::vector<PendingAppointment> PendingAppointmentsOn(db::Connection &connection, const QDate &day);

// Stores the purpose of appointment id.
void SetAppointmentPurpose(db::Connection &connection, qint32 id, const QString &purpose);

} // namespace desk::records
