#pragma once

// Rows for the desk's tables, for tests to fill them. One builder serves every
// table; each table's function starts it with the values its rows need, and
// the test sets what it cares about.

#include "platform/core/value.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <utility>
#include <vector>

namespace desk::testing {

// Every row of the table as text, one line a row ("a|b|c", Null as "-"), in
// the order given: to compare a table before and after a failed write.
QStringList TableRows(const QString &table, const QString &orderBy);

class Row {
public:
    explicit Row(QString table) : table_(std::move(table)) {}

    // Sets a column; a later Set of the same column wins.
    Row &Set(const QString &column, const core::Value &value);
    // Inserts the row through the session's connection.
    void Insert() const;

private:
    QString table_;
    std::vector<std::pair<QString, core::Value>> values_;
};

Row PasswordsRow(const QString &id, int level, const core::Value &storedPassword);
Row MasterRow(const QString &id, const QString &name = QStringLiteral("Tan"));
// A visit still on site.
Row RegistrationRow(const QString &id, const QString &badge, const QDate &day, const QTime &time);
Row RegistrationOutRow(const QString &id, const QDate &dayIn, const QDate &dayOut);
Row BadgeRow(const QString &badge, const QString &description);
Row BlackListedRow(const QString &id);
Row ItemDeclarationMasterRow(const QString &id, bool out = false);
Row ItemDeclarationDetailsRow(long declaration, int line);
Row VehicleRegistrationRow(const QString &id);
// A release made at 09:00 of the day.
Row PropertyReleaseMasterRow(const QString &bearerId, const QString &employee, const QDate &day);
// A returnable line is due back a week after 5 Jan 2026.
Row PropertyReleaseDetailsRow(long release, int line, bool returnable);
Row VisitorCategoryRow(const QString &category, bool training = false);
Row DeviceSetupRow(bool active, const QString &port, bool showPhoto);
Row EmployeeRow(const QString &number, const QString &name, const QString &department = QStringLiteral("ADM"));
// A break or exit permit of the day, open unless timeIn is valid.
Row EmpRegistrationRow(const QString &number, const QDate &day, const QTime &timeOut, const QString &code,
                       const QTime &timeIn = QTime());
Row DepartmentRow(const QString &code);
// A pending appointment ('F') of day at time.
Row AppointmentRow(const QString &name, const QString &company, const QDate &day, const QTime &time);
Row SafetyTrainingRow(const QString &id, int line, const QDate &expiry);
Row MailServerSetupRow(const QString &server, const QString &user, const core::Value &password, const QString &sender,
                       const QString &address);

} // namespace desk::testing
