/*
 * Checks the table list itself, without opening a database or running a statement. Most of the
 * tests walk Tables() and compare what they collect with a list written out here, so a deliberate
 * change to the schema has to be made in both places. The last test instead checks rules that the
 * statement builders rely on, and takes index names from IndexName to do so.
 */
#include "db/schema.h"
#include "db/schema_ddl.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace schema {
namespace {

TEST(SchemaTable, HasEveryTableOnce)
{
    const std::set<std::string_view> expected = {"Passwords",
                                                 "preDeviceSetup",
                                                 "MailServerSetup",
                                                 "Master",
                                                 "Registration",
                                                 "RegistrationOut",
                                                 "Appointment",
                                                 "BlackListed",
                                                 "Badge",
                                                 "Department",
                                                 "preVisitorCategory",
                                                 "SafetyTraining",
                                                 "ItemDeclaration_Master",
                                                 "ItemDeclaration_Details",
                                                 "PropertyRelease_Master",
                                                 "PropertyRelease_Details",
                                                 "VehicleRegistration",
                                                 "preVehicleType",
                                                 "Employee",
                                                 "EmpRegistration",
                                                 "Tracking",
                                                 "ARCHREG",
                                                 "ARCHAPP",
                                                 "ARCHBLACK"};
    std::set<std::string_view> names;
    for (const Table &t : Tables())
        names.insert(t.name);
    // The set below would hide a table declared twice: 25 entries with one repeat still give 24
    // names. The count catches that.
    EXPECT_EQ(Tables().size(), 24u);
    EXPECT_EQ(names, expected);
}

TEST(SchemaTable, FindsNamesInAnyCase)
{
    // ASSERT, not EXPECT, because the next lines dereference the result.
    ASSERT_NE(FindTable("passwords"), nullptr);
    EXPECT_EQ(FindTable("passwords")->name, "Passwords");
    EXPECT_EQ(FindTable("Passwords")->column("USER_PASSWORD")->name, "user_Password");
    EXPECT_EQ(FindTable("NoSuchTable"), nullptr);
    EXPECT_EQ(FindTable("Master")->column("NoSuchColumn"), nullptr);
}

// One table with the key it should have; an empty key stands for a table without a primary key.
struct KeyCase {
    std::string_view table;
    std::vector<std::string_view> key;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in KeyCase's namespace.
// Failures then show the table's name.
void PrintTo(const KeyCase &c, std::ostream *os) { *os << c.table; }

class SchemaKey : public testing::TestWithParam<KeyCase> {};

TEST_P(SchemaKey, IsAsDesigned)
{
    const Table *t = FindTable(GetParam().table);
    ASSERT_NE(t, nullptr);
    // Vectors compare in order and by exact spelling, so swapping STIdenNo and STLineNo fails, as
    // does "Id" for "ID".
    EXPECT_EQ(t->key, GetParam().key);
}

// Covers 11 tables; the keys of the RowId tables are checked in the next test. The lambda makes
// the table name part of the test name, so each table can appear only once and its name must suit
// a test name.
INSTANTIATE_TEST_SUITE_P(Tables, SchemaKey,
                         testing::Values(KeyCase{"Passwords", {"user_id"}}, KeyCase{"preDeviceSetup", {}},
                                         KeyCase{"MailServerSetup", {}}, KeyCase{"Master", {"Id"}},
                                         KeyCase{"Appointment", {"ID"}}, KeyCase{"preVisitorCategory", {"Id"}},
                                         KeyCase{"SafetyTraining", {"STIdenNo", "STLineNo"}},
                                         KeyCase{"ItemDeclaration_Details", {"IDId", "LineNo"}},
                                         KeyCase{"PropertyRelease_Details", {"PRId", "LineNo"}},
                                         KeyCase{"EmpRegistration", {"ERID"}}, KeyCase{"Tracking", {"TrackingCode"}}),
                         [](const auto &tableCase) { return std::string(tableCase.param.table); });

// Works both ways: a listed table must have RowId as its AutoNumber key, and any other table must
// have no such column.
TEST(SchemaTable, RowIdIsTheKeyOfExactlyTheSixKeylessRecordsetTables)
{
    const std::set<std::string_view> rowIdTables = {"Registration", "RegistrationOut", "BlackListed",
                                                    "ARCHREG",      "ARCHAPP",         "ARCHBLACK"};
    for (const Table &t : Tables()) {
        const Column *rowId = t.column("RowId");
        if (rowIdTables.contains(t.name)) {
            ASSERT_NE(rowId, nullptr) << t.name;
            EXPECT_EQ(rowId->type, ColumnType::AutoNumber) << t.name;
            EXPECT_EQ(t.key, std::vector<std::string_view>{"RowId"}) << t.name;
        } else {
            EXPECT_EQ(rowId, nullptr) << t.name;
        }
    }
}

// Found entries go into a set, so VehicleRegistration's two prefix indexes on IDNo, one of them
// partial, count as one.
TEST(SchemaTable, TwelveCharacterIndexesAreOnTheIdentityColumns)
{
    const std::set<std::string> expected = {"Master.Id",
                                            "Registration.Id",
                                            "RegistrationOut.ID",
                                            "BlackListed.Id",
                                            "ItemDeclaration_Master.IDNo",
                                            "VehicleRegistration.IDNo"};
    std::set<std::string> found;
    for (const Table &t : Tables())
        for (const Index &i : t.indexes)
            if (IsPrefix12(i.kind)) {
                // CreateIndex reads just the first column of such an index, so a second would be
                // dropped without a word.
                ASSERT_EQ(i.columns.size(), 1u);
                found.insert(std::string(t.name) + '.' + std::string(i.columns.front()));
            }
    EXPECT_EQ(found, expected);
}

// Facts every table must keep for the generated statements to be valid.
TEST(SchemaTable, IsConsistent)
{
    // Shared by all tables, since index names must be unique across the database and not just
    // within one table.
    std::set<QString> indexNames;
    for (const Table &t : Tables()) {
        std::set<std::string_view> columns;
        for (const Column &c : t.columns) {
            EXPECT_TRUE(columns.insert(c.name).second) << t.name << '.' << c.name << " twice";
            // Width goes with text and nothing else: a Text column left at 0 fails, and so does a
            // Date given 4.
            EXPECT_EQ(c.width > 0, c.type == ColumnType::Text) << t.name << '.' << c.name;
            // ColumnDefinition writes no NOT NULL for these kinds, so a nullable flag on one would
            // have no effect on the statement.
            if (c.type == ColumnType::YesNo || c.type == ColumnType::AutoNumber) {
                EXPECT_FALSE(c.nullable) << t.name << '.' << c.name;
            }
            // KeyIsAutoNumber leaves out the PRIMARY KEY clause only when the AutoNumber column is
            // the whole key.
            if (c.type == ColumnType::AutoNumber) {
                EXPECT_EQ(t.key, std::vector<std::string_view>{c.name}) << t.name << ": AutoNumber must be the key";
            }
        }
        for (auto k : t.key) {
            // Stops the test before the next line dereferences a null; KeyIsAutoNumber relies on
            // the same fact.
            ASSERT_NE(t.column(k), nullptr) << t.name << '.' << k;
            EXPECT_FALSE(t.column(k)->nullable) << t.name << '.' << k;
        }
        for (const Index &i : t.indexes) {
            for (auto c : i.columns)
                EXPECT_NE(t.column(c), nullptr) << t.name << '.' << c;
            // Lower-cased because PostgreSQL folds unquoted names, so two that differ only in case
            // would collide.
            EXPECT_TRUE(indexNames.insert(IndexName(t, i).toLower()).second) << IndexName(t, i).toStdString();
            EXPECT_LE(IndexName(t, i).size(), 63) << "PostgreSQL cuts longer names";
        }
    }
}

} // namespace
} // namespace schema
