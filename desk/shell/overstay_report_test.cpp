/*
 * Lays out the overstay report with one row of values as long as the schema permits and checks
 * that each text lies whole inside its box.
 */
#include "desk/shell/overstay_report.h"

#include "db/schema.h"

#include "platform/report/test_support.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace desk {
namespace {

// Takes the length from the schema, so widening a database column makes this test stricter by
// itself.
QString Longest(const char *table, const char *column)
{
    return report::testing::LongestText(schema::FindTable(table)->column(column)->width);
}

// A visit whose every value is as long as its column allows prints whole,
// each value inside its column.
TEST(OverstayReport, PrintsTheLongestValuesWhole)
{
    // Without the tool the test is skipped, not failed.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // The field names must match those the design's boxes are bound to.
    report::testing::TableRows rows(
        {"id", "Badge", "name", "company", "contact", "datein", "timein"},
        {{Longest("Registration", "Id"), Longest("Registration", "Badge"), Longest("Master", "Name"),
          Longest("Master", "Company"), Longest("Master", "contact"), QDate(2026, 3, 9), QTime(23, 59)}});
    report::Design design = TriggeringDesign();
    design.SetDataSource(&rows);
    QTemporaryDir dir;
    // The print time is fixed, so the layout does not depend on the clock.
    const QStringList faults = report::testing::TextsNotWholeInTheirBoxes(
        report::LayOut(design, QDateTime(QDate(2026, 3, 10), QTime(23, 59, 58))), dir.filePath("overstay.pdf"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

} // namespace
} // namespace desk
