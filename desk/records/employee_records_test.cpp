/*
 * Checks two employee reads against real rows: the list of numbers, highest first, and the name
 * and department found by one number.
 */
#include "desk/records/employee_records.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

namespace desk::testing {
namespace {

class EmployeeRecordsTest : public DeskTest {
protected:
    EmployeeRecordsTest() : DeskTest(Start::OpenTables) {}
};

TEST_F(EmployeeRecordsTest, NumbersComeHighestFirstInTextOrder)
{
    // Text order ignoring case puts e2 between E9 and E10, and E10 below e2 because 1 sorts before
    // 2.
    for (const char *number : {"E10", "E9", "A100", "e2"})
        EmployeeRow(QLatin1String(number), QStringLiteral("Someone"), QStringLiteral("ENG")).Insert();
    EXPECT_EQ(records::EmployeeNumbersHighestFirst(DbConnection()), QStringList({"E9", "e2", "E10", "A100"}));
}

TEST_F(EmployeeRecordsTest, NameAndDepartmentOfOneComeTrimmedAndNoneForAnUnknownNumber)
{
    // The row is stored with spaces and as E1, so the look-up by e1 also shows that case is
    // ignored.
    EmployeeRow(QStringLiteral("E1"), QStringLiteral("  Mira Tan "), QStringLiteral(" ENG")).Insert();
    const auto found = records::FindEmployeeNameAndDepartment(DbConnection(), QStringLiteral("e1"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "Mira Tan");
    EXPECT_EQ(found->department, "ENG");
    EXPECT_FALSE(records::FindEmployeeNameAndDepartment(DbConnection(), QStringLiteral("E2")));
}

} // namespace
} // namespace desk::testing
