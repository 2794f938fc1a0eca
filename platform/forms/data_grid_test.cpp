/*
 * Binds a grid to a recordset of three visitors and checks that position, highlight and texts stay
 * in step in both directions. The grid catches up with its recordset when it is painted, so the
 * tests force a paint by grabbing the viewport. A changed count also needs the event loop to run,
 * because the paint only schedules the refresh.
 */
#include "platform/forms/data_grid.h"

#include "platform/core/testing/error_of.h"
#include "platform/db/recordset.h"
#include "platform/forms/testing.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <gtest/gtest.h>

namespace forms::testing {
namespace {

class GridWindow : public Window {
public:
    GridWindow() : Window("frmGrid")
    {
        SetClientSize(6000, 4000);
        grdVisitors.Move(120, 120, 5700, 3000);
        // Logs Row(), which reads the recordset, so the entry shows that the recordset had moved
        // before the event fired.
        grdVisitors.RowColChange = [this] { events << QStringLiteral("RowColChange:%1").arg(grdVisitors.Row()); };
    }

    DataGrid grdVisitors{*this, "grdVisitors"};
    QStringList events;
};

class DataGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rs.AppendField("Name", db::FieldType::Text);
        rs.AppendField("DateIn", db::FieldType::Date);
        rs.AppendField("TimeIn", db::FieldType::Time);
        rs.Open();
        const struct {
            const char *name;
            QDate day;
        } rows[] = {{"Ann", QDate(2026, 1, 5)}, {"Bob", QDate(2026, 1, 6)}, {"Cy", {}}};
        // Cy gets a null date, which gives the tests an empty cell.
        for (const auto &row : rows) {
            rs.AddNew();
            rs.SetField("Name", row.name);
            rs.SetField("DateIn", row.day);
            rs.SetField("TimeIn", QTime(14, 5, 9));
            rs.Update();
        }
        // Puts the position on Ann before the grid is bound, so the highlight starts at row 0.
        rs.MoveFirst();
        w.Show();
        w.grdVisitors.SetRecordset(&rs);
    }
    // The grid only borrows rs, so the tie is cut while both still exist.
    void TearDown() override { w.grdVisitors.SetRecordset(nullptr); }

    QTableView *View() { return static_cast<QTableView *>(w.grdVisitors.widget()); }
    // The row the grid shows as current once it has been drawn.
    int Highlighted()
    {
        // Renders the viewport at once, which runs paintEvent and through it FollowRecordset.
        View()->viewport()->grab();
        return View()->currentIndex().isValid() ? View()->currentIndex().row() : -1;
    }

    db::Recordset rs;
    GridWindow w;
};

TEST_F(DataGridTest, ShowsTheFieldsAsColumnsAndTheRowsAsTheDeskFormatsThem)
{
    EXPECT_EQ(w.grdVisitors.Rows(), 3);
    EXPECT_EQ(w.grdVisitors.Cols(), 3);
    EXPECT_EQ(View()->model()->headerData(1, Qt::Horizontal).toString(), "DateIn");
    EXPECT_EQ(w.grdVisitors.TextMatrix(0, 0), "Ann");
    // The sixth of January shows the order of day and month; swapped, it would read 01/06/2026.
    EXPECT_EQ(w.grdVisitors.TextMatrix(1, 1), "06/01/2026");
    EXPECT_EQ(w.grdVisitors.TextMatrix(1, 2), "2:05:09 PM");
    EXPECT_EQ(w.grdVisitors.TextMatrix(2, 1), ""); // Null
    // Three rows end at index 2, so 3 is the first one outside.
    EXPECT_EQ(core::testing::ErrorOf([&] { w.grdVisitors.TextMatrix(3, 0); }), 380);
    EXPECT_EQ(View()->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(DataGridTest, TheCurrentRowFollowsTheRecordsetsPosition)
{
    EXPECT_EQ(Highlighted(), 0);
    rs.MoveLast();
    // Row() asks the recordset and is right at once; the highlight follows with the paint in the
    // next check.
    EXPECT_EQ(w.grdVisitors.Row(), 2);
    EXPECT_EQ(Highlighted(), 2);
    rs.MoveNext(); // EOF: no current row
    EXPECT_EQ(w.grdVisitors.Row(), -1);
    EXPECT_EQ(Highlighted(), -1);
    // Moves made by code never count as the user's, so RowColChange stays silent.
    EXPECT_TRUE(w.events.isEmpty());
}

TEST_F(DataGridTest, ClickingARowMovesTheRecordset)
{
    ClickRow(w.grdVisitors, 1);
    // Row 1 of the grid is position 2 of the recordset.
    EXPECT_EQ(rs.AbsolutePosition(), 2);
    EXPECT_EQ(rs.Field("Name").ToString(), "Bob");
    EXPECT_TRUE(w.grdVisitors.HasFocus());
    PressKey(w, Qt::Key_Down);
    EXPECT_EQ(rs.Field("Name").ToString(), "Cy");
    EXPECT_EQ(w.events, QStringList({"RowColChange:1", "RowColChange:2"}));
}

TEST_F(DataGridTest, RefreshReadsChangedRowsAndACountChangeIsNoticedWhenDrawn)
{
    rs.AddNew();
    rs.SetField("Name", "Dee");
    rs.Update();
    EXPECT_EQ(w.grdVisitors.Rows(), 3); // counted at the last read
    // The paint finds four rows against three counted and sets a zero timer; processEvents then
    // lets it run Refresh.
    View()->viewport()->grab();
    QApplication::processEvents();
    EXPECT_EQ(w.grdVisitors.Rows(), 4);
    // Leaves Bob, Cy and Dee of the four rows, so Bob moves up to row 0.
    rs.SetFilter([](const db::Recordset::Row &row) { return row["Name"].ToString() != "Ann"; });
    w.grdVisitors.Refresh();
    EXPECT_EQ(w.grdVisitors.Rows(), 3);
    EXPECT_EQ(w.grdVisitors.TextMatrix(0, 0), "Bob");
}

TEST_F(DataGridTest, AMoveTheRecordsetRefusesShowsTheErrorAndKeepsItsRow)
{
    // The set shrinks under the grid before it is drawn again: the third row
    // the user clicks is no longer there.
    rs.SetFilter([](const db::Recordset::Row &row) { return row["Name"].ToString() == "Ann"; });
    ScriptedMessageBoxes boxes{{{.text = "Error No. : 3001\nDescription : Arguments are of the wrong type, are out "
                                         "of acceptable range, or are in conflict with one another."}}};
    // The model still counts three rows, so the click asks for position 3 of a set that now holds
    // one. The scripted box stands ready beforehand because the error is shown during the click.
    ClickRow(w.grdVisitors, 2);
    // The recordset stays on Ann, and a refused move fires no RowColChange.
    EXPECT_EQ(rs.AbsolutePosition(), 1);
    EXPECT_TRUE(w.events.isEmpty());
}

TEST_F(DataGridTest, AnUnboundOrClosedRecordsetShowsNothing)
{
    rs.Close();
    // Closing tells the grid nothing; it is this paint that finds the counts changed, and the
    // timer after it that empties the grid.
    View()->viewport()->grab();
    QApplication::processEvents();
    EXPECT_EQ(w.grdVisitors.Rows(), 0);
    EXPECT_EQ(w.grdVisitors.Row(), -1);
    w.grdVisitors.SetRecordset(nullptr);
    EXPECT_EQ(w.grdVisitors.Cols(), 0);
}

} // namespace
} // namespace forms::testing
