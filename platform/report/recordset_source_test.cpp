/*
 * Checks the recordset adapter on recordsets built in memory, first alone under a filter and then
 * as a two-level source. The second test lays out a real report, so that the relation is judged by
 * the order of the texts on the page.
 */
#include "platform/report/recordset_source.h"

#include "platform/report/layout.h"

#include "platform/core/runtime_error.h"
#include "platform/db/errors.h"
#include "platform/db/recordset.h"

#include <gtest/gtest.h>

namespace report {
namespace {

void Fill(db::Recordset &set, const std::vector<std::pair<QString, db::FieldType>> &fields,
          const std::vector<std::vector<core::Value>> &rows)
{
    // The fields are appended before Open, and each row is then stored by its own AddNew and
    // Update.
    for (const auto &[name, type] : fields)
        set.AppendField(name, type);
    set.Open();
    for (const auto &row : rows) {
        set.AddNew();
        for (size_t c = 0; c < row.size(); ++c)
            set.SetField(int(c), row[c]);
        set.Update();
    }
}

TEST(RecordsetSource, ReadsTheRowsTheFilterLetsThrough)
{
    db::Recordset visits;
    Fill(visits, {{"Id", db::FieldType::Text}, {"DateIn", db::FieldType::Date}},
         {{"A", QDate(2026, 12, 1)}, {"B", QDate(2026, 12, 18)}, {"C", nullptr}});
    visits.SetFilter([](const db::Recordset::Row &row) { return row["Id"].ToString() != "B"; });

    const RecordsetSource source(visits);

    ASSERT_EQ(source.RowCount(), 2);
    EXPECT_EQ(source.ColumnIndex("dateIN"), 1);
    // Row numbers count filtered rows: with B left out, row 1 is C.
    EXPECT_EQ(source.ValueAt(1, 0), core::Value("C"));
    EXPECT_TRUE(source.ValueAt(1, 1).IsNull());
    EXPECT_EQ(source.Child(0, "Lines"), nullptr);
}

TEST(RecordsetSource, RelatesDetailLinesToTheirMasterRows)
{
    db::Recordset masters;
    Fill(masters, {{"IDId", db::FieldType::Long}, {"IDNo", db::FieldType::Text}},
         {{1, "M-1"}, {2, "M-2"}, {nullptr, "M-none"}, {1, "M-1 again"}});
    db::Recordset lines;
    Fill(lines, {{"IDId", db::FieldType::Long}, {"Model", db::FieldType::Text}},
         {{1, "X1"}, {3, "Z"}, {1, "X2"}, {nullptr, "orphan"}});
    RecordsetSource source(masters);
    source.Relate("ItemDetail", lines, "IDId", "idid");

    Design design("Item Declaration Report");
    design.AddSection(Section::Kind::GroupHeader, "GroupHeader", 300).AddTextBox("txtIDNo", {0, 0, 1000, 200}, "IDNo");
    design.AddSection(Section::Kind::Detail, "Details", 240).AddTextBox("txtModel", {0, 0, 1000, 200}, "Model");
    // Spelt in another case than in Relate, as member names match regardless of it.
    design.SetDetailMember("itemdetail");
    design.SetDataSource(&source);

    const Layout layout = LayOut(design, QDateTime());
    QStringList printed;
    for (const Item &item : layout.pages.at(0).items)
        printed << item.text;
    // Both masters with key 1 get X1 and X2. M-2 has no lines and prints its header alone, as does
    // M-none: its null key does not meet the null of "orphan". Z has no master and is left out.
    EXPECT_EQ(printed, QStringList({"M-1", "X1", "X2", "M-2", "M-none", "M-1 again", "X1", "X2"}));

    try {
        source.Relate("Other", lines, "IDId", "NoColumn");
        FAIL() << "no error";
    } catch (const core::RuntimeError &e) {
        EXPECT_EQ(e.Number(), db::errors::ItemNotFound);
    }
}

} // namespace
} // namespace report
