#include "demo_rows.h"

#include "db/connection.h"

#include <QTime>

namespace schema {

namespace {

struct CodeRow {
    const char *code;
    const char *description;
};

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

constexpr Visitor Alice{"800101015001", "Alice Sample", "Sample Trading", "555-0101"};
constexpr Visitor Bruno{"810202025002", "Bruno Example", "Example Works", "555-0202"};
// Barred from the site: the lookup warns of him.
constexpr Visitor Carl{"820303035003", "Carl Placeholder", "Nowhere Ltd", "555-0303"};
// A contractor whose safety training has run out.
constexpr Visitor Dewi{"830404045004", "Dewi Contoh", "Contoh Builders", "555-0404"};

void InsertVisit(db::Connection &connection, const Visitor &who, const char *badge, const char *dept, const QDate &day,
                 const QTime &time, const char *purpose)
{
    connection.Execute(
        "INSERT INTO Registration (Id, Purpose, Person, Carno, cat, Dept, Badge, DATEIN, timein, KeyedBy) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {who.id, purpose, "Reception", "", "VISITOR", dept, badge, day, time, "ADMIN"});
}

} // namespace

void InsertDemoRows(db::Connection &connection, const QDate &today)
{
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
    for (const Visitor *v : {&Alice, &Bruno, &Carl, &Dewi})
        connection.Execute("INSERT INTO Master (Id, Name, Company, contact) VALUES (?, ?, ?, ?)",
                           {v->id, v->name, v->company, v->contact});

    InsertVisit(connection, Alice, "V001", "ENG", yesterday, QTime(9, 15), "Maintenance meeting");
    InsertVisit(connection, Bruno, "V002", "STO", today, QTime(8, 30), "Delivery");

    connection.Execute("INSERT INTO RegistrationOut (ID, Badge, Dept, DateIn, TimeIn, Cat, KeyedBy, DateOut, TimeOut, "
                       "Purpose, Person, CarNo, KeyedOutBy, CompanyName, ContactNo) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       {Bruno.id, "V003", "ADM", lastWeek, QTime(10, 0), "VENDOR", "ADMIN", lastWeek, QTime(11, 45),
                        "Quotation", "Reception", "", "ADMIN", Bruno.company, Bruno.contact});

    connection.Execute(
        "INSERT INTO BlackListed (Id, PURGE, Action, dateblk, TIMEBLK, KeyedBy) VALUES (?, ?, ?, ?, ?, ?)",
        {Carl.id, "N", "Not to be admitted", lastWeek, QTime(16, 0), "ADMIN"});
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
