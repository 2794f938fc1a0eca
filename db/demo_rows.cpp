/*
 * Fills a new database with a small, connected set of sample data, from code lists and visitors to
 * visits, gate items, appointments and black-list entries. The constants hold the people and
 * codes, and the insert functions take their values from them, so a visitor has the same number in
 * each table. Dates are counted from the day passed in, while times of day are fixed. The
 * statements run on the caller's connection without a transaction of their own.
 */
#include "db/demo_rows.h"

#include "platform/db/connection.h"

#include <QTime>

namespace schema {

namespace {

// Serves both badges and departments, whose tables each take a code, a description and a date.
struct CodeRow {
    const char *code;
    const char *description;
};

// Alice holds V001 and Bruno V002 on their open visits. V003 appears only on a finished visit, so
// it is free again along with V004 and V005.
constexpr CodeRow Badges[] = {
    {"V001", "Visitor badge 1"}, {"V002", "Visitor badge 2"}, {"V003", "Visitor badge 3"},
    {"V004", "Visitor badge 4"}, {"V005", "Visitor badge 5"},
};

constexpr CodeRow Departments[] = {
    {"ADM", "Administration"},
    {"ENG", "Engineering"},
    {"STO", "Stores"},
};

struct CategoryRow {
    const char *code;
    const char *description;
    // Stored as TrainingFlag; among the categories below only CONTRACT sets it.
    bool training;
};

constexpr CategoryRow Categories[] = {
    {"VISITOR", "General visitor", false},
    {"VENDOR", "Vendor or supplier", false},
    {"CONTRACT", "Contractor working on site", true},
};

struct Visitor {
    const char *id;
    const char *name;
    const char *company;
    const char *contact;
};

// The visitors' numbers are twelve characters long and differ from each other, which matters
// because open visits are unique on the first twelve characters.
constexpr Visitor Alice{"800101015001", "Alice Sample", "Sample Trading", "555-0101"};
constexpr Visitor Bruno{"810202025002", "Bruno Example", "Example Works", "555-0202"};
constexpr Visitor Carla{"820303035003", "Carla Demo", "Demo Haulage", "555-0303"};

struct Employee {
    const char *number;
    const char *name;
    const char *badge;
    const char *department;
    const char *email;
    const char *hp; // the mobile number an SMS notice goes to
};

// The first entry is used by its position for the property release and the tracking row, so
// putting another employee before it moves both to that person.
constexpr Employee Employees[] = {
    {"00101", "Chandra Sample", "E101", "ENG", "chandra@example.test", "0125550101"},
    {"00102", "Dana Example", "E102", "STO", "dana@example.test", "0195550102"},
};
// A contractor whose safety training has run out.
constexpr Visitor Dewi{"830404045004", "Dewi Contoh", "Contoh Builders", "555-0404"};

// Adds a visit that is still open. Neither the badge nor the visitor may be on site already, or
// the unique indexes refuse the row. Person, category and the keying user are the same for each
// visit made here.
void InsertVisit(db::Connection &connection, const Visitor &who, const char *badge, const char *dept, const QDate &day,
                 const QTime &time, const char *purpose)
{
    connection.Execute(
        "INSERT INTO Registration (Id, Purpose, Person, Carno, cat, Dept, Badge, DATEIN, timein, KeyedBy) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {who.id, purpose, "Reception", "", "VISITOR", dept, badge, day, time, "ADMIN"});
}

// The gate: Bruno left a camera behind at last week's visit and declared two
// items today; Alice took out two tools for Chandra today, one of them due back.
void InsertGateRows(db::Connection &connection, const QDate &today, const QDate &lastWeek)
{
    // One text serves a closed and an open declaration, so the values for leaving are parameters.
    // They bind in the order date, user, time, flag.
    const QString master =
        "INSERT INTO ItemDeclaration_Master (IDNo, Name, Company, KeyedByIn, DateIn, TimeIn, DateOut, "
        "KeyedByOut, TimeOut, FlagOut) VALUES (?, ?, ?, 'ADMIN', ?, ?, ?, ?, ?, ?)";
    const QString line = "INSERT INTO ItemDeclaration_Details (IDId, LineNo, Description, Model, Qty, Remarks, "
                         "ItemDateOut, ItemTimeOut) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
    // The key returned is the IDId that ties the detail lines to this declaration.
    const qint64 earlier = connection.InsertReturningKey(
        master, {Bruno.id, Bruno.name, Bruno.company, lastWeek, QTime(10, 0), lastWeek, "ADMIN", QTime(11, 45), true},
        "IDId");
    connection.Execute(line, {earlier, 1, "Laptop", "LT-4410", 1, "", lastWeek, QTime(11, 44)});
    // The declaration is closed, but this line has no date or time out, unlike the laptop's 11:44;
    // that is how the camera shows as left behind.
    connection.Execute(line, {earlier, 2, "Camera", "CM-77", 1, "left at reception", nullptr, nullptr});
    // Still open: date, user and time out are null and FlagOut is false. The time in, 8:30, is
    // that of Bruno's visit today.
    const qint64 pending = connection.InsertReturningKey(
        master, {Bruno.id, Bruno.name, Bruno.company, today, QTime(8, 30), nullptr, nullptr, nullptr, false}, "IDId");
    connection.Execute(line, {pending, 1, "Tool case", "TC-12", 1, "", nullptr, nullptr});
    connection.Execute(line, {pending, 2, "Sample boxes", "SB", 3, "for stores", nullptr, nullptr});

    const qint64 release = connection.InsertReturningKey(
        "INSERT INTO PropertyRelease_Master (BearerIDNo, BearerName, BearerCompany, EmpNo, EmpName, EmpDept, KeyedBy, "
        "DateOut, TimeOut) VALUES (?, ?, ?, ?, ?, ?, 'ADMIN', ?, ?)",
        {Alice.id, Alice.name, Alice.company, Employees[0].number, Employees[0].name, Employees[0].department, today,
         QTime(9, 40)},
        "PRId");
    const QString released = "INSERT INTO PropertyRelease_Details (PRId, LineNo, Description, Model, Qty, Remarks, "
                             "ExpectedReturnDate, PRReturnable) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
    // Due back seven days from today, whereas the gloves have neither a return date nor the
    // returnable flag.
    connection.Execute(released, {release, 1, "Torque wrench", "TW-200", 1, "calibrated", today.addDays(7), true});
    connection.Execute(released, {release, 2, "Safety gloves", "SG", 4, "", nullptr, false});
}

} // namespace

void InsertDemoRows(db::Connection &connection, const QDate &today)
{
    // For 1 March 2024 these are 29 February and 23 February. The day passed in must be valid,
    // since addDays on an invalid date gives an invalid one.
    const QDate yesterday = today.addDays(-1);
    const QDate lastWeek = today.addDays(-7);

    for (const CodeRow &b : Badges)
        connection.Execute("INSERT INTO Badge (badge_no, badge_desc, badge_date) VALUES (?, ?, ?)",
                           {b.code, b.description, lastWeek});
    for (const CodeRow &d : Departments)
        connection.Execute("INSERT INTO Department (dept_code, dept_desc, dept_date) VALUES (?, ?, ?)",
                           {d.code, d.description, lastWeek});
    for (const CategoryRow &c : Categories)
        connection.Execute(
            "INSERT INTO preVisitorCategory (Visitor_Category, Visitor_Desc, TrainingFlag) VALUES (?, ?, ?)",
            {c.code, c.description, c.training});
    // All four go into Master, because the visits, black-list entries and training row below refer
    // to their numbers.
    for (const Visitor *v : {&Alice, &Bruno, &Carla, &Dewi})
        connection.Execute("INSERT INTO Master (Id, Name, Company, contact) VALUES (?, ?, ?, ?)",
                           {v->id, v->name, v->company, v->contact});

    // Came in yesterday and has no checkout, so by today this visit is the overstay.
    InsertVisit(connection, Alice, "V001", "ENG", yesterday, QTime(9, 15), "Maintenance meeting");
    InsertVisit(connection, Bruno, "V002", "STO", today, QTime(8, 30), "Delivery");

    // The finished visit goes straight to RegistrationOut, with no row in Registration, so Bruno
    // can be on site today as well. Its times, 10:00 to 11:45, are those of last week's gate
    // declaration.
    connection.Execute("INSERT INTO RegistrationOut (ID, Badge, Dept, DateIn, TimeIn, Cat, KeyedBy, DateOut, TimeOut, "
                       "Purpose, Person, CarNo, KeyedOutBy, CompanyName, ContactNo) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       {Bruno.id, "V003", "ADM", lastWeek, QTime(10, 0), "VENDOR", "ADMIN", lastWeek, QTime(11, 45),
                        "Quotation", "Reception", "", "ADMIN", Bruno.company, Bruno.contact});

    for (const Employee &e : Employees)
        connection.Execute("INSERT INTO Employee (empNo, empName, empBadge, empDept, empEmail, empHP, empPhone, "
                           "empVehicleNo) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                           {e.number, e.name, e.badge, e.department, e.email, e.hp, "", ""});
    // Code 1 is Break among the delivered tracking codes. The late time is stored as ready text;
    // nothing here works it out from the two times.
    connection.Execute("INSERT INTO EmpRegistration (empNo, Date, timeOUT, timein, timelate, KeyedBy, trackingCode) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?)",
                       {Employees[0].number, yesterday, QTime(12, 30), QTime(12, 41), "0 hr 06 min", "ADMIN", "1"});
    // For the reports: an appointment still to come and one a check-in used;
    // a black-list entry in force and one released.
    const char *appointment =
        "INSERT INTO Appointment (Name, Company, contact, Purpose, Trigger, DATEIN, timein, KeyedBy, "
        "PersonToVisit, Flag) VALUES (?, ?, ?, ?, 'E', ?, ?, 'ADMIN', 'Reception', ?)";
    connection.Execute(appointment,
                       {Alice.name, Alice.company, Alice.contact, "Site survey", today.addDays(1), QTime(10, 0), "F"});
    // Day and time are those of Bruno's visit above, the check-in that used this appointment.
    connection.Execute(appointment, {Bruno.name, Bruno.company, Bruno.contact, "Delivery", today, QTime(8, 30), "T"});
    const char *blackListed = "INSERT INTO BlackListed (Id, PURGE, Action, dateblk, TIMEBLK, DateRelease, KeyedBy) "
                              "VALUES (?, ?, ?, ?, ?, ?, 'ADMIN')";
    connection.Execute(blackListed, {Carla.id, "N", "Refused entry", lastWeek, QTime(14, 20), core::Value()});
    // For 1 March 2024 this entry dates from 24 January and was released on 23 February. PURGE Y
    // keeps it out of the rule of one entry in force.
    connection.Execute(blackListed, {Bruno.id, "Y", "Warned", lastWeek.addDays(-30), QTime(9, 0), lastWeek});
    InsertGateRows(connection, today, lastWeek);
    // For 1 March 2024 the training was on 1 March 2023 and ran out on 1 February 2024, so it has
    // expired whatever day is passed in.
    connection.Execute("INSERT INTO SafetyTraining (STIdenNo, STLineNo, STDate, STExpiryDate, STRemarks) "
                       "VALUES (?, ?, ?, ?, ?)",
                       {Dewi.id, 1, today.addYears(-1), today.addMonths(-1), "Site induction"});
    // A visitor expected today, not yet arrived.
    connection.Execute("INSERT INTO Appointment (Name, Company, contact, Purpose, PersonToVisit, Department, DATEIN, "
                       "timein, KeyedBy, Flag) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       {"Evan Demo", "Demo Supplies", "555-0505", "Delivery of parts", "Reception", "STO", today,
                        QTime(10, 30), "ADMIN", "F"});
    // The card reader of the demo: the simulated one, on the USB port.
    connection.Execute("INSERT INTO preDeviceSetup (DeviceType, DeviceActivation, COMPort, ShowICFoto) "
                       "VALUES (?, ?, ?, ?)",
                       {"Quendel(PLV22K)", true, "USB", true});
}

} // namespace schema
