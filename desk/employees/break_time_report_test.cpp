/*
 * Checks that the break report prints its widest possible row without cutting a value. The row's
 * texts take their lengths from the database schema, so widening a database column also tests the
 * report's columns. The design is laid out, written as a PDF to a temporary directory and compared
 * with its boxes.
 */
#include "desk/employees/break_time_report.h"

#include "db/schema.h"

#include "platform/report/test_support.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace desk {
namespace {

// Both names must exist in the schema, because the lookups are dereferenced unchecked.
QString Longest(const char *table, const char *column)
{
    return report::testing::LongestText(schema::FindTable(table)->column(column)->width);
}

// A row whose every value is as long as its column allows prints whole,
// each value inside its column.
TEST(BreakTimeReport, PrintsTheLongestValuesWhole)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // The names are the fields the report's columns bind, and the values follow in the same order.
    report::testing::TableRows rows(
        {"Date", "empNo", "empName", "TimeOut", "TimeIn", "timeLate", "purpose", "trackingDesc", "KeyedBy"},
        {{QDate(2026, 3, 9), Longest("EmpRegistration", "empNo"), Longest("Employee", "empName"), QTime(23, 59),
          QTime(12, 59), Longest("EmpRegistration", "timelate"), Longest("EmpRegistration", "Purpose"),
          Longest("Tracking", "TrackingDesc"), Longest("EmpRegistration", "KeyedBy")}});
    report::Design design = BreakTimeDate();
    design.SetDataSource(&rows);
    QTemporaryDir dir;
    const QStringList faults = report::testing::TextsNotWholeInTheirBoxes(
        report::LayOut(design, QDateTime(QDate(2026, 3, 10), QTime(23, 59, 58))), dir.filePath("breaks.pdf"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

} // namespace
} // namespace desk
