/*
 * Builds table rows for tests and reads tables back as text. A table's function returns a Row
 * already holding its usual values; the test may override or add columns with Set, and Insert then
 * writes the row through the session's connection, which must be open by then. TableRows reads
 * over the same connection. The builders touch no database themselves, so a Row can be prepared
 * early, changed and inserted more than once.
 */
#include "desk/testing/rows.h"

#include "desk/base/session.h"

#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace desk::testing {

// Table and order are put into the SQL text as they stand. For a before-and-after comparison,
// orderBy should settle the order of the rows completely, since ties may come back in a different
// order. A row of 7, Null and x reads "7|-|x"; a text that is itself "-" looks the same as Null.
QStringList TableRows(const QString &table, const QString &orderBy)
{
    db::Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, orderBy), {}, DbConnection(),
            db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    QStringList rows;
    for (; !rs.Eof(); rs.MoveNext()) {
        QStringList values;
        for (int i = 0; i < rs.FieldCount(); ++i)
            values << (rs.Field(i).IsNull() ? QStringLiteral("-") : rs.Field(i).ToString());
        rows << values.join(u'|');
    }
    return rows;
}

// Column names are compared without regard to case, because the tables' own spellings vary (Id,
// ID, timein, TIMEBLK). Set("Id", "1") followed by Set("ID", "2") leaves one entry, still spelled
// Id and in its first place, with value 2. Appending a second entry instead would name the column
// twice in the INSERT.
Row &Row::Set(const QString &column, const core::Value &value)
{
    for (auto &[name, v] : values_) {
        if (name.compare(column, Qt::CaseInsensitive) == 0) {
            v = value;
            return *this;
        }
    }
    values_.emplace_back(column, value);
    return *this;
}

// Builds three lists in one pass, so that the nth column, mark and parameter belong together.
// MasterRow("1") gives INSERT INTO Master (Id,Name) VALUES (?,?) with the parameters 1 and Tan.
// Columns that were not set are left out, and the database fills them with their defaults. At
// least one Set is needed, or both lists come out empty.
void Row::Insert() const
{
    // Table and column names come from the tests themselves; values are bound.
    QStringList columns, marks;
    db::Params params;
    for (const auto &[name, value] : values_) {
        columns << name;
        marks << QStringLiteral("?");
        params.push_back(value);
    }
    DbConnection().Execute(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table_, columns.join(u','), marks.join(u',')), params);
}

// The id serves as user name too. storedPassword is written just as given, so the caller passes it
// in the form the table is to hold; the modify and delete rights are both on.
Row PasswordsRow(const QString &id, int level, const core::Value &storedPassword)
{
    // Set returns a reference to the temporary Row; returning it by value copies the row before
    // the temporary goes, here and in the other builders that chain.
    return Row(QStringLiteral("Passwords"))
        .Set(QStringLiteral("user_id"), id)
        .Set(QStringLiteral("user_name"), id)
        .Set(QStringLiteral("user_Password"), storedPassword)
        .Set(QStringLiteral("user_level"), level)
        .Set(QStringLiteral("usrModify"), true)
        .Set(QStringLiteral("usrDelete"), true);
}

Row MasterRow(const QString &id, const QString &name)
{
    return Row(QStringLiteral("Master")).Set(QStringLiteral("Id"), id).Set(QStringLiteral("Name"), name);
}

// Sets no leaving date or time. Purpose, host, category and department are fixed fillers; a test
// that depends on one of them should Set it itself.
Row RegistrationRow(const QString &id, const QString &badge, const QDate &day, const QTime &time)
{
    return Row(QStringLiteral("Registration"))
        .Set(QStringLiteral("Id"), id)
        .Set(QStringLiteral("Purpose"), QStringLiteral("Meeting"))
        .Set(QStringLiteral("Person"), QStringLiteral("Host"))
        .Set(QStringLiteral("cat"), QStringLiteral("VISITOR"))
        .Set(QStringLiteral("Dept"), QStringLiteral("ADM"))
        .Set(QStringLiteral("Badge"), badge)
        .Set(QStringLiteral("DATEIN"), day)
        .Set(QStringLiteral("timein"), time)
        .Set(QStringLiteral("KeyedBy"), QStringLiteral("ADMIN"));
}

// The times are fixed at 08:00 in and 17:00 out, so the same day for both gives a nine-hour visit.
// dayOut before dayIn is not checked.
Row RegistrationOutRow(const QString &id, const QDate &dayIn, const QDate &dayOut)
{
    return Row(QStringLiteral("RegistrationOut"))
        .Set(QStringLiteral("ID"), id)
        .Set(QStringLiteral("DateIn"), dayIn)
        .Set(QStringLiteral("TimeIn"), QTime(8, 0))
        .Set(QStringLiteral("DateOut"), dayOut)
        .Set(QStringLiteral("TimeOut"), QTime(17, 0));
}

Row BadgeRow(const QString &badge, const QString &description)
{
    return Row(QStringLiteral("Badge"))
        .Set(QStringLiteral("badge_no"), badge)
        .Set(QStringLiteral("badge_desc"), description);
}

// The entry is dated 5 January 2026 at 08:00 whatever the test's clock says; a test that depends
// on the date sets dateblk.
Row BlackListedRow(const QString &id)
{
    return Row(QStringLiteral("BlackListed"))
        .Set(QStringLiteral("Id"), id)
        .Set(QStringLiteral("PURGE"), QStringLiteral("N"))
        .Set(QStringLiteral("dateblk"), QDate(2026, 1, 5))
        .Set(QStringLiteral("TIMEBLK"), QTime(8, 0));
}

// Carries no declaration number, while ItemDeclarationDetailsRow needs one: the test has to supply
// the number that ties the two together.
Row ItemDeclarationMasterRow(const QString &id, bool out)
{
    return Row(QStringLiteral("ItemDeclaration_Master"))
        .Set(QStringLiteral("IDNo"), id)
        .Set(QStringLiteral("DateIn"), QDate(2026, 1, 5))
        .Set(QStringLiteral("TimeIn"), QTime(8, 0))
        .Set(QStringLiteral("FlagOut"), out);
}

Row ItemDeclarationDetailsRow(long declaration, int line)
{
    return Row(QStringLiteral("ItemDeclaration_Details"))
        .Set(QStringLiteral("IDId"), declaration)
        .Set(QStringLiteral("LineNo"), line)
        .Set(QStringLiteral("Qty"), 1);
}

Row VehicleRegistrationRow(const QString &id)
{
    return Row(QStringLiteral("VehicleRegistration")).Set(QStringLiteral("IDNo"), id);
}

// Bearer name and company are fixed; only the bearer's ID, the employee and the day tell releases
// apart until the test sets more.
Row PropertyReleaseMasterRow(const QString &bearerId, const QString &employee, const QDate &day)
{
    return Row(QStringLiteral("PropertyRelease_Master"))
        .Set(QStringLiteral("BearerIDNo"), bearerId)
        .Set(QStringLiteral("BearerName"), QStringLiteral("Bearer"))
        .Set(QStringLiteral("BearerCompany"), QStringLiteral("Carrier"))
        .Set(QStringLiteral("EmpNo"), employee)
        .Set(QStringLiteral("KeyedBy"), QStringLiteral("ADMIN"))
        .Set(QStringLiteral("DateOut"), day)
        .Set(QStringLiteral("TimeOut"), QTime(9, 0));
}

Row PropertyReleaseDetailsRow(long release, int line, bool returnable)
{
    Row row = Row(QStringLiteral("PropertyRelease_Details"))
                  .Set(QStringLiteral("PRId"), release)
                  .Set(QStringLiteral("LineNo"), line)
                  .Set(QStringLiteral("Model"), QStringLiteral("M%1").arg(line))
                  .Set(QStringLiteral("Description"), QStringLiteral("Item %1").arg(line))
                  .Set(QStringLiteral("Qty"), 1)
                  .Set(QStringLiteral("PRReturnable"), returnable);
    // For a line that does not come back the column is not set at all, so it is missing from the
    // INSERT rather than written with an empty date.
    if (returnable)
        row.Set(QStringLiteral("ExpectedReturnDate"), QDate(2026, 1, 12));
    return row;
}

Row VisitorCategoryRow(const QString &category, bool training)
{
    return Row(QStringLiteral("preVisitorCategory"))
        .Set(QStringLiteral("Visitor_Category"), category)
        .Set(QStringLiteral("TrainingFlag"), training);
}

// The device type is fixed text; the caller chooses activation, port and photo display.
Row DeviceSetupRow(bool active, const QString &port, bool showPhoto)
{
    return Row(QStringLiteral("preDeviceSetup"))
        .Set(QStringLiteral("DeviceType"), QStringLiteral("Quendel(PLV22K)"))
        .Set(QStringLiteral("DeviceActivation"), active)
        .Set(QStringLiteral("COMPort"), port)
        .Set(QStringLiteral("ShowICFoto"), showPhoto);
}

Row EmployeeRow(const QString &number, const QString &name, const QString &department)
{
    return Row(QStringLiteral("Employee"))
        .Set(QStringLiteral("empNo"), number)
        .Set(QStringLiteral("empName"), name)
        .Set(QStringLiteral("empDept"), department);
}

// timein is set in either case: an open permit passes on the default, invalid QTime instead of
// leaving the column out.
Row EmpRegistrationRow(const QString &number, const QDate &day, const QTime &timeOut, const QString &code,
                       const QTime &timeIn)
{
    return Row(QStringLiteral("EmpRegistration"))
        .Set(QStringLiteral("empNo"), number)
        .Set(QStringLiteral("Date"), day)
        .Set(QStringLiteral("timeOUT"), timeOut)
        .Set(QStringLiteral("timein"), timeIn)
        .Set(QStringLiteral("trackingCode"), code);
}

Row DepartmentRow(const QString &code)
{
    return Row(QStringLiteral("Department"))
        .Set(QStringLiteral("dept_code"), code)
        .Set(QStringLiteral("dept_desc"), code);
}

Row AppointmentRow(const QString &name, const QString &company, const QDate &day, const QTime &time)
{
    return Row(QStringLiteral("Appointment"))
        .Set(QStringLiteral("Name"), name)
        .Set(QStringLiteral("Company"), company)
        .Set(QStringLiteral("DATEIN"), day)
        .Set(QStringLiteral("timein"), time)
        .Set(QStringLiteral("Flag"), QStringLiteral("F"));
}

// The training date is derived as one year before expiry: 1 March 2026 gives 1 March 2025. From 29
// February 2028 addYears goes to 28 February 2027, as that year has no 29th.
Row SafetyTrainingRow(const QString &id, int line, const QDate &expiry)
{
    return Row(QStringLiteral("SafetyTraining"))
        .Set(QStringLiteral("STIdenNo"), id)
        .Set(QStringLiteral("STLineNo"), line)
        .Set(QStringLiteral("STDate"), expiry.addYears(-1))
        .Set(QStringLiteral("STExpiryDate"), expiry);
}

// password is a core::Value, unlike the text parameters beside it, so the test also decides the
// type that is stored.
Row MailServerSetupRow(const QString &server, const QString &user, const core::Value &password, const QString &sender,
                       const QString &address)
{
    return Row(QStringLiteral("MailServerSetup"))
        .Set(QStringLiteral("MailServer"), server)
        .Set(QStringLiteral("MailServerUserID"), user)
        .Set(QStringLiteral("MailServerPassword"), password)
        .Set(QStringLiteral("SenderName"), sender)
        .Set(QStringLiteral("SenderEmailAddr"), address);
}

} // namespace desk::testing
