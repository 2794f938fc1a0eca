// Every gate report printed with the longest values its columns hold, read
// back from its PDF: each value whole, inside its box.

#include "desk/gate/gate_report_designs.h"

#include "db/schema.h"

#include "platform/report/test_support.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace desk::gate {
namespace {

// The longest value a column of one of the tables holds: a text at its
// width, the last minute of a day, the largest whole number; a line number
// of a declaration as long as its three-digit numbers.
core::Value Longest(const QStringList &tables, const QString &column)
{
    if (column == QLatin1String("LineNo"))
        return 999;
    for (const QString &table : tables) {
        const schema::Column *c = schema::FindTable(table.toStdString())->column(column.toStdString());
        if (!c)
            continue;
        switch (c->type) {
        case db::ColumnKind::Text: return report::testing::LongestText(c->width);
        case db::ColumnKind::Date: return QDate(2026, 12, 28);
        case db::ColumnKind::Time: return QTime(23, 59);
        default: return 32767;
        }
    }
    ADD_FAILURE() << "no table has " << column.toStdString();
    return {};
}

// One row of the columns that the section's fields print, each at its longest.
std::unique_ptr<report::testing::TableRows> LongestRow(const report::Section &section, const QStringList &tables)
{
    QStringList columns;
    std::vector<core::Value> values;
    for (const report::Control &c : section.ControlsInOrder()) {
        if (c.kind() != report::Control::Kind::TextBox || c.DataField().isEmpty() || columns.contains(c.DataField()))
            continue;
        columns << c.DataField();
        values.push_back(Longest(tables, c.DataField()));
    }
    return std::make_unique<report::testing::TableRows>(columns, std::vector<std::vector<core::Value>>{values});
}

struct Case {
    const char *name;
    std::function<report::Design()> design;
    QStringList tables; // the master's first
};

TEST(GateReportFit, EveryReportPrintsTheLongestValuesWhole)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QStringList items{"ItemDeclaration_Master", "ItemDeclaration_Details"};
    const QStringList releases{"PropertyRelease_Master", "PropertyRelease_Details"};
    // The vehicle reports' fields are bound by the window before each run.
    const auto vehicles = [](bool out) {
        report::Design design = VehicleRegistrationDesign(out);
        for (const VehicleField &field : VehicleFields(out))
            design.Sections(QStringLiteral("Details")).Controls(field.box).SetDataField(field.column);
        return design;
    };
    const Case cases[] = {
        {"ItemDeclaration", ItemDeclarationDesign, items},
        {"ItemNotDeclareOut", ItemNotDeclareOutDesign, items},
        {"PropertryRelease", PropertryReleaseDesign, releases},
        {"PropertryNotReturn", PropertryNotReturnDesign, releases},
        {"VehicleRegistrationIn", [&] { return vehicles(false); }, {"VehicleRegistration"}},
        {"VehicleRegistrationOut", [&] { return vehicles(true); }, {"VehicleRegistration"}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        report::Design design = c.design();
        std::unique_ptr<report::testing::TableRows> rows;
        if (design.DetailMember().isEmpty()) {
            rows = LongestRow(design.Sections(QStringLiteral("Details")), c.tables);
        } else {
            rows = LongestRow(design.Sections(QStringLiteral("GroupHeader")), c.tables);
            rows->AddChild(0, design.DetailMember(), LongestRow(design.Sections(QStringLiteral("Details")), c.tables));
        }
        design.SetDataSource(rows.get());
        const report::Layout layout = report::LayOut(design, QDateTime(QDate(2026, 12, 28), QTime(23, 59, 58)));
        const QStringList faults = report::testing::TextsNotWholeInTheirBoxes(
            layout, dir.filePath(QLatin1String(c.name) + ".pdf"));
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    }
}

} // namespace
} // namespace desk::gate
