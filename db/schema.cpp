/*
 * Holds the delivered database's design as one in-memory list of tables and answers lookups in it
 * by name. BuildTables makes the list, and Tables keeps the one copy that the rest of the program
 * shares, built on first use. FindTable and Table::column scan that copy through SameName, so the
 * case of the name asked for does not matter, and they hand back pointers into it rather than
 * copies. IsPrefix12 and IsUnique split an index kind into its two independent traits, which the
 * statement generator asks about separately. Nothing here opens a database.
 */
#include "db/schema.h"

#include <algorithm>
#include <cctype>

namespace schema {

namespace {

using enum db::ColumnKind; // ColumnType names it; clang takes the enumeration itself
using enum IndexKind;

// Lookups ignore case because the tables themselves spell alike columns differently: the identity
// number is Id in Registration and ID in RegistrationOut. Only the case may differ, so "id"
// matches "ID" but not "IDNo", as sequences of unequal length are never equal.
bool SameName(std::string_view a, std::string_view b)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, and a plain char can be negative for bytes above 127.
    return std::ranges::equal(a, b,
                              [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The row key of the tables that have no key of their own but whose rows the
// recordset layer writes back one at a time.
const Column RowId{"RowId", AutoNumber, 0, NotNull};

// The initialisers are positional: a table is name, columns, key, indexes, and a column is name,
// kind, width, nullability. A non-text column therefore needs the 0 before NotNull. NotNull is
// plain false, so {"DATEIN", Date, NotNull} would still compile, but the false would become the
// width and the column would stay nullable. A column that stops after its kind or width may be
// null. The names are views of string literals, which live as long as the program; a view of a
// string built at run time would dangle once that string is gone.
std::vector<Table> BuildTables()
{
    // An index with no kind is Plain, and with no condition it covers every row. UniquePrefix12 on
    // Registration refuses ABCDEFGHIJKL2 while ABCDEFGHIJKL1 is present, since both begin with the
    // same 12 characters. A partial unique index binds only the rows that meet its condition:
    // VehicleRegistration takes a second row for an IDNo once the first has a Date_Out, and
    // refuses it while that is null. The index ix_BlackListed_in_force is named by hand because
    // the name composed from its seven columns would be 72 characters, over PostgreSQL's limit of
    // 63.
    return {
        {"Passwords",
         {{"user_id", Text, 10, NotNull},
          {"user_name", Text, 20},
          {"user_Password", Text, 255},
          {"user_level", Integer, 0, NotNull},
          {"usrModify", YesNo, 0, NotNull},
          {"usrDelete", YesNo, 0, NotNull}},
         {"user_id"},
         {}},

        {"preDeviceSetup",
         {{"DeviceType", Text, 20, NotNull},
          {"DeviceActivation", YesNo, 0, NotNull},
          {"COMPort", Text, 4},
          {"ShowICFoto", YesNo, 0, NotNull}},
         {},
         {}},

        {"MailServerSetup",
         {{"MailServer", Text, 50, NotNull},
          {"MailServerUserID", Text, 50, NotNull},
          {"MailServerPassword", Text, 255, NotNull},
          {"SenderName", Text, 50, NotNull},
          {"SenderEmailAddr", Text, 50, NotNull}},
         {},
         {}},

        {"Master",
         {{"Id", Text, 16, NotNull}, {"Name", Text, 80}, {"Company", Text, 40}, {"contact", Text, 15}},
         {"Id"},
         {{{"Id"}, Prefix12}, {{"Name", "Company"}}}},

        {"Registration",
         {RowId,
          {"Id", Text, 16, NotNull},
          {"Purpose", Text, 50},
          {"Person", Text, 50},
          {"Carno", Text, 15},
          {"cat", Text, 10},
          {"Dept", Text, 10},
          {"Badge", Text, 10, NotNull},
          {"DATEIN", Date, 0, NotNull},
          {"timein", Time, 0, NotNull},
          {"KeyedBy", Text, 10},
          {"Remark", Text, 50}},
         {"RowId"},
         // One visit on site per visitor (by the first 12 characters of the
         // number) and per badge, whichever desk checks it in.
         {{{"Id"}}, {{"Id"}, UniquePrefix12}, {{"Badge"}, Unique}, {{"DATEIN"}}, {{"Dept"}}}},

        {"RegistrationOut",
         {RowId,
          {"ID", Text, 16, NotNull},
          {"Badge", Text, 10},
          {"Dept", Text, 10},
          {"DateIn", Date, 0, NotNull},
          {"TimeIn", Time, 0, NotNull},
          {"Cat", Text, 10},
          {"KeyedBy", Text, 10},
          {"DateOut", Date, 0, NotNull},
          {"TimeOut", Time, 0, NotNull},
          {"Purpose", Text, 50},
          {"Person", Text, 50},
          {"CarNo", Text, 15},
          {"KeyedOutBy", Text, 10},
          {"CompanyName", Text, 40},
          {"ContactNo", Text, 15}},
         {"RowId"},
         {{{"ID", "DateOut"}}, {{"ID"}, Prefix12}, {{"DateOut"}}, {{"DateIn"}}, {{"Badge"}}, {{"Dept"}}}},

        {"Appointment",
         {{"ID", AutoNumber, 0, NotNull},
          {"Name", Text, 30},
          {"Company", Text, 40},
          {"contact", Text, 15},
          {"Purpose", Text, 40},
          {"Trigger", Text, 1},
          {"EMail", Text, 50},
          {"HP", Text, 30},
          {"Department", Text, 50},
          {"PersonToVisit", Text, 50},
          {"DATEIN", Date, 0, NotNull},
          {"timein", Time, 0, NotNull},
          {"KeyedBy", Text, 10},
          {"ApmtRemark", Text, 50},
          {"Flag", Text, 1, NotNull}},
         {"ID"},
         {{{"DATEIN"}}}},

        {"BlackListed",
         {RowId,
          {"Id", Text, 16, NotNull},
          {"PURGE", Text, 1, NotNull},
          {"Action", Text, 40},
          {"dateblk", Date, 0, NotNull},
          {"TIMEBLK", Time, 0, NotNull},
          {"DateRelease", Date},
          {"KeyedBy", Text, 10}},
         {"RowId"},
         // At most one entry in force an identity number, whichever desk lists it.
         {{{"Id"}},
          {{"Id"}, Prefix12},
          {{"dateblk"}},
          {{"Id"}, Unique, "PURGE = 'N'"},
          // The Black-Listed tab's browse of the entries in force, every
          // column it shows read from the index in Id order: with statistics
          // saying the entries in force are the whole table, a planner
          // prices the unique index's row lookups above a sort of the table.
          {{"Id", "PURGE", "Action", "dateblk", "TIMEBLK", "DateRelease", "KeyedBy"},
           Plain,
           "PURGE = 'N'",
           "ix_BlackListed_in_force"}}},

        {"Badge", {{"badge_no", Text, 10, NotNull}, {"badge_desc", Text, 30}, {"badge_date", Date}}, {"badge_no"}, {}},

        {"Department",
         {{"dept_code", Text, 10, NotNull}, {"dept_desc", Text, 30}, {"dept_date", Date}},
         {"dept_code"},
         {}},

        {"preVisitorCategory",
         {{"Id", AutoNumber, 0, NotNull},
          {"Visitor_Category", Text, 10, NotNull},
          {"Visitor_Desc", Text, 60},
          {"TrainingFlag", YesNo, 0, NotNull}},
         {"Id"},
         {{{"Visitor_Category"}, Unique}}},

        {"SafetyTraining",
         {{"STIdenNo", Text, 16, NotNull},
          {"STLineNo", Integer, 0, NotNull},
          {"STDate", Date, 0, NotNull},
          {"STExpiryDate", Date, 0, NotNull},
          {"STRemarks", Text, 60}},
         {"STIdenNo", "STLineNo"},
         {}},

        {"ItemDeclaration_Master",
         {{"IDId", AutoNumber, 0, NotNull},
          {"IDNo", Text, 16, NotNull},
          {"Name", Text, 80},
          {"Company", Text, 40},
          {"KeyedByIn", Text, 10},
          {"DateIn", Date, 0, NotNull},
          {"TimeIn", Time, 0, NotNull},
          {"DateOut", Date},
          {"KeyedByOut", Text, 10},
          {"TimeOut", Time},
          {"FlagOut", YesNo, 0, NotNull},
          {"EmployeeNo", Text, 20}},
         {"IDId"},
         {{{"IDNo"}}, {{"IDNo"}, Prefix12}, {{"DateIn"}}}},

        {"ItemDeclaration_Details",
         {{"IDId", Long, 0, NotNull},
          {"LineNo", Integer, 0, NotNull},
          {"Description", Text, 50},
          {"Model", Text, 30},
          {"Qty", Integer, 0, NotNull},
          {"Remarks", Text, 50},
          {"ItemDateOut", Date},
          {"ItemTimeOut", Time}},
         {"IDId", "LineNo"},
         // The lines not taken out: the out window's and the search's lists
         // read only these few among millions.
         {{{"IDId"}, Plain, "ItemDateOut IS NULL"}}},

        {"PropertyRelease_Master",
         {{"PRId", AutoNumber, 0, NotNull},
          {"BearerIDNo", Text, 16},
          {"BearerName", Text, 80},
          {"BearerCompany", Text, 40},
          {"EmpNo", Text, 20, NotNull},
          {"EmpName", Text, 50},
          {"EmpDept", Text, 10},
          {"KeyedBy", Text, 10},
          {"DateOut", Date, 0, NotNull},
          {"TimeOut", Time, 0, NotNull}},
         {"PRId"},
         {{{"BearerIDNo", "DateOut"}}, {{"EmpNo", "DateOut"}}, {{"DateOut"}}}},

        {"PropertyRelease_Details",
         {{"PRId", Long, 0, NotNull},
          {"LineNo", Integer, 0, NotNull},
          {"Description", Text, 50},
          {"Model", Text, 30},
          {"Qty", Integer, 0, NotNull},
          {"Remarks", Text, 50},
          {"ExpectedReturnDate", Date},
          {"PRReturnable", YesNo, 0, NotNull},
          {"PRReturnDate", Date},
          {"PRReturnTime", Time}},
         {"PRId", "LineNo"},
         // The returnable lines still out, which make a release open.
         {{{"PRId"}, Plain, "PRReturnable = 1 AND PRReturnDate IS NULL"}}},

        {"VehicleRegistration",
         {{"VRId", AutoNumber, 0, NotNull},
          {"IDNo", Text, 16, NotNull},
          {"Name", Text, 30},
          {"Company", Text, 40},
          {"BadgeNo", Text, 10},
          {"ContactNo", Text, 15},
          {"VehicleNo", Text, 10},
          {"VehicleType", Text, 10},
          {"DONo_In", Text, 30},
          {"InvoiceNo_In", Text, 30},
          {"Remarks", Text, 50},
          {"Location_In", Text, 40},
          {"KeyedBy_In", Text, 10},
          {"Date_In", Date},
          {"Time_In", Time},
          {"DONo_Out", Text, 30},
          {"InvoiceNo_Out", Text, 30},
          {"Location_Out", Text, 40},
          {"KeyedBy_Out", Text, 10},
          {"Date_Out", Date},
          {"Time_Out", Time}},
         {"VRId"},
         // One open entry per badge and per number, whichever desk lets the
         // vehicle in.
         {{{"IDNo"}},
          {{"IDNo"}, Prefix12},
          {{"BadgeNo"}},
          {{"VehicleNo"}},
          {{"Date_In"}},
          {{"Date_Out"}},
          {{"IDNo"}, Unique, "Date_Out IS NULL"},
          // The open entries of a card number, read without the visits.
          {{"IDNo"}, Prefix12, "Date_Out IS NULL"},
          {{"BadgeNo"}, Unique, "Date_Out IS NULL"}}},

        {"preVehicleType", {{"VehicleType", Text, 10, NotNull}, {"VehicleDesc", Text, 50}}, {"VehicleType"}, {}},

        {"Employee",
         {{"empNo", Text, 20, NotNull},
          {"empName", Text, 50},
          {"empBadge", Text, 40},
          {"empDept", Text, 10},
          {"empEmail", Text, 50},
          {"empHP", Text, 20},
          {"empPhone", Text, 20},
          {"empVehicleNo", Text, 20}},
         {"empNo"},
         {{{"empName"}}}},

        {"EmpRegistration",
         {{"ERID", AutoNumber, 0, NotNull},
          {"empNo", Text, 20, NotNull},
          {"Date", Date, 0, NotNull},
          {"timeOUT", Time, 0, NotNull},
          {"timein", Time},
          {"timelate", Text, 20},
          {"KeyedBy", Text, 10},
          {"trackingCode", Text, 1, NotNull},
          {"Purpose", Text, 50},
          {"approveBy", Text, 40}},
         {"ERID"},
         {{{"empNo", "Date"}}, {{"Date"}}}},

        {"Tracking", {{"TrackingCode", Text, 1, NotNull}, {"TrackingDesc", Text, 50, NotNull}}, {"TrackingCode"}, {}},

        {"ARCHREG",
         {RowId,
          {"Id", Text, 16, NotNull},
          {"Purpose", Text, 50},
          {"Carno", Text, 15},
          {"Dept", Text, 10},
          {"Badge", Text, 10},
          {"DATEIN", Date},
          {"DATEOUT", Date, 0, NotNull},
          {"timein", Time},
          {"timeOUT", Time},
          {"KeyedBy", Text, 10},
          {"cat", Text, 10},
          {"KeyedOutBy", Text, 10},
          {"CompanyName", Text, 40},
          {"ContactNo", Text, 15},
          {"Person", Text, 50},
          // The visit's RowId in RegistrationOut, which a restore gives it
          // back; none in rows archived before it was kept.
          {"OutRowId", Long}},
         {"RowId"},
         {{{"DATEOUT"}}, {{"Id"}}}},

        {"ARCHAPP",
         {RowId,
          {"Name", Text, 30},
          {"Company", Text, 40},
          {"Purpose", Text, 40},
          {"Contact", Text, 15},
          {"Flag", Text, 1},
          {"Trigger", Text, 1},
          {"EMail", Text, 50},
          {"DateIn", Date, 0, NotNull},
          {"TimeIn", Time},
          {"KeyedBy", Text, 10},
          {"HP", Text, 30},
          {"Department", Text, 50},
          {"PersonToVisit", Text, 50},
          {"ApmtRemark", Text, 50},
          // The appointment's ID, which a restore gives it back; none in
          // rows archived before it was kept.
          {"AppointmentID", Long}},
         {"RowId"},
         {{{"DateIn"}}}},

        {"ARCHBLACK",
         {RowId,
          {"Id", Text, 16, NotNull},
          {"Action", Text, 40},
          {"PURGE", Text, 1},
          {"dateblk", Date, 0, NotNull},
          {"TIMEBLK", Time},
          {"DateRelease", Date},
          {"KeyedBy", Text, 10}},
         {"RowId"},
         {{{"dateblk"}}}},
    };
}

} // namespace

// Tells whether the index is built on the dialect's first-12 expression instead of the bare
// column; such an index also gets _12 in its composed name. A kind added to IndexKind must be
// weighed here and in IsUnique, because one that neither names is generated as a plain index.
bool IsPrefix12(IndexKind kind) { return kind == IndexKind::Prefix12 || kind == IndexKind::UniquePrefix12; }

// Tells whether the index refuses a second equal entry. It also decides the upgrade: an index for
// which this is true is dropped and made again, while the others are made only if their name is
// missing. UniquePrefix12 answers true both here and in IsPrefix12.
bool IsUnique(IndexKind kind) { return kind == IndexKind::Unique || kind == IndexKind::UniquePrefix12; }

// The result points into this Table's own columns, so it is good only as long as that Table is.
// From a table reached through Tables or FindTable that is the life of the program; from a local
// copy it ends with the copy.
const Column *Table::column(std::string_view columnName) const
{
    // A scan in declaration order that stops at the first match, so of two columns differing only
    // in case the later one could not be reached.
    auto it = std::ranges::find_if(columns, [&](const Column &c) { return SameName(c.name, columnName); });
    // Callers that dereference the result straight away must already know that the column exists,
    // as KeyIsAutoNumber does with a key column.
    return it == columns.end() ? nullptr : &*it;
}

// The list is the source for both new and older databases, but they take changes differently.
// CreateStatements emits every table and index in it, while UpgradeStatements emits index
// statements only. A column added to the list reaches an existing table through AddColumnStatement
// instead.
const std::vector<Table> &Tables()
{
    // A function-local static is built once, on the first call, even when several threads arrive
    // together, and it also avoids depending on the order in which other source files set up their
    // globals. Being const, the vector is not resized afterwards, which is what keeps the pointers
    // given out by FindTable valid.
    static const std::vector<Table> tables = BuildTables();
    return tables;
}

// Finds a table for callers that have its name from elsewhere, in whatever case: "passwords" gives
// the entry spelled "Passwords". The entry's own name is the declared spelling, so use that one
// when text must match the schema exactly.
const Table *FindTable(std::string_view name)
{
    const auto &tables = Tables();
    // A linear scan is enough for a list of 24 tables; no index by name has to be kept in step
    // with it.
    auto it = std::ranges::find_if(tables, [&](const Table &t) { return SameName(t.name, name); });
    // The address is taken from the shared list, not from a copy, so two lookups of one table
    // return the same pointer. An unknown or empty name gives nullptr.
    return it == tables.end() ? nullptr : &*it;
}

} // namespace schema
