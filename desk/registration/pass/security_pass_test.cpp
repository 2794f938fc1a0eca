/*
 * Lays out the security pass with short values and with values as long as the schema allows,
 * renders it to a PDF and expects no text to be cut off by its box. The widths come from the
 * database schema, so widening a column there tests the pass again without a change here.
 */
#include "desk/registration/pass/security_pass.h"

#include "db/schema.h"

#include "platform/report/test_support.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace desk::registration {
namespace {

// The table and the column must exist in the schema: the lookup results are used without a check.
QString Longest(const char *table, const char *column)
{
    return report::testing::LongestText(schema::FindTable(table)->column(column)->width);
}

// The pass is a form of fixed boxes: its captions and, short or as long as
// their columns allow, its values print whole inside their boxes.
TEST(SecurityPass, PrintsEveryCaptionAndValueWholeInItsBox)
{
    // The check needs this external program, so the test is skipped, not failed, on a machine
    // without it.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // Each visit below gives its nine values in this order. Remark is supplied although the pass
    // has no box for it.
    const QStringList columns{"Name", "Company", "ID", "Badge", "DateIn", "TimeIn", "Purpose", "Person", "Remark"};
    const struct {
        QString title;
        std::vector<core::Value> visit;
    } cases[] = {
        {"Acme Sdn Bhd",
         {"Tan", "Acme", "800101015555", "V01", QDate(2026, 3, 10), QTime(9, 5), "Meeting", "Mr Lim", ""}},
        {report::testing::LongestText(80),
         {Longest("Master", "Name"), Longest("Master", "Company"), Longest("Registration", "Id"),
          Longest("Registration", "Badge"), QDate(2026, 3, 10), QTime(23, 59), Longest("Registration", "Purpose"),
          Longest("Registration", "Person"), Longest("Registration", "Remark")}},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        report::testing::TableRows rows(columns, {c.visit});
        report::Design design = SecurityPassDesign(c.title);
        design.SetDataSource(&rows);
        const QStringList faults = report::testing::TextsNotWholeInTheirBoxes(
            report::LayOut(design, QDateTime(QDate(2026, 3, 10), QTime(23, 59, 58))), dir.filePath("pass.pdf"));
        EXPECT_TRUE(faults.isEmpty()) << c.title.toStdString() << '\n' << faults.join('\n').toStdString();
    }
}

} // namespace
} // namespace desk::registration
