// A window that uses the newer controls together, as the coming desk windows
// will: tabs holding pickers, a checked list, a recordset grid and a photo,
// with a status bar kept current by a timer.

#include "platform/core/clock.h"
#include "platform/core/testing/error_of.h"
#include "platform/db/recordset.h"
#include "platform/forms/buttons.h"
#include "platform/forms/common_dialog.h"
#include "platform/forms/data_grid.h"
#include "platform/forms/date_time_picker.h"
#include "platform/forms/image_box.h"
#include "platform/forms/label.h"
#include "platform/forms/list_view.h"
#include "platform/forms/progress_bar.h"
#include "platform/forms/status_bar.h"
#include "platform/forms/tab_strip.h"
#include "platform/forms/testing.h"
#include "platform/forms/text_box.h"
#include "platform/forms/timer.h"
#include "platform/forms/wait_cursor.h"
#include "platform/imaging/image_file.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace forms::testing {
namespace {

using namespace std::chrono_literals;

// A window with its controls as members, all placed and wired in the constructor. The tabs, the
// list, the grid and the day picker report to the second status panel, while the first belongs to
// the clock timer.
class RecordsWindow : public Window {
public:
    RecordsWindow() : Window("frmRecords")
    {
        SetCaption("Records");
        SetClientSize(9000, 6600);
        tabMain.Move(120, 120, 8760, 5400);
        lblName.Move(240, 600, 300, 255);
        lblName.SetAutoSize(true);
        txtName.Move(1800, 570, 3000, 315);
        chkActive.Move(240, 1080, 1700, 420);
        dtpDay.Move(240, 600, 1800, 315);
        dtpTime.Move(2280, 600, 1500, 315);
        lvwItems.Move(240, 600, 8280, 4200);
        lvwItems.AddColumn("Item", 3000);
        lvwItems.AddColumn("Serial No", 2000);
        lvwItems.AddColumn("Key", 0);
        lvwItems.SetCheckBoxes(true);
        grdRows.Move(240, 600, 8280, 4200);
        imgPhoto.Move(240, 600, 3000, 3600);
        cmdBrowse.Move(3480, 600, 1215, 495);
        prgSave.Move(120, 5640, 4000, 255);
        cmdSave.Move(7440, 5580, 1440, 375);
        sbStatus.AddPanel({}, 3000);
        sbStatus.AddPanel();
        tmrClock.SetInterval(1000);

        rows_.AppendField("Name", db::FieldType::Text);
        rows_.AppendField("DateIn", db::FieldType::Date);
        rows_.Open();
        for (const char *name : {"Ann", "Bob"}) {
            rows_.AddNew();
            rows_.SetField("Name", name);
            rows_.SetField("DateIn", QDate(2026, 1, 5));
            rows_.Update();
        }
        // Puts the recordset on Ann before the grid is bound, so that a later move to Bob is a
        // change.
        rows_.MoveFirst();
        grdRows.SetRecordset(&rows_);

        // The handlers are set last, so nothing raised while the window is being filled can write
        // to the status bar.
        dtpDay.Change = [this] { Status("Day " + dtpDay.Value().toString("dd/MM/yyyy")); };
        // The row passed in is not needed, as the handler counts the ticks afresh.
        lvwItems.ItemCheck = [this](int) { Status(QStringLiteral("%1 item(s) checked").arg(CheckedItems())); };
        // Reads the recordset rather than the grid, so it relies on the grid having moved the
        // current record before the event.
        grdRows.RowColChange = [this] { Status("Record " + rows_.Field("Name").ToString()); };
        tabMain.Click = [this](int) { Status(tabMain.TabCaption(tabMain.Tab())); };
        tmrClock.Elapsed = [this] { sbStatus.SetPanelText(0, core::Now().time().toString("hh:mm:ss")); };
        cmdBrowse.Click = [this] { cmdBrowse_Click(); };
        cmdSave.Click = [this] { cmdSave_Click(); };
    }
    // Members are destroyed in reverse order, rows_ first, so the grid must let go of it here,
    // before any member goes.
    ~RecordsWindow() override { grdRows.SetRecordset(nullptr); }

    // Comes first because the members below call tabMain.Page() in their initializers, and members
    // are built in declaration order.
    TabStrip tabMain{*this, "tabMain", {"General", "Dates", "Items", "Records", "Photo"}};
    Label lblName{tabMain.Page(0), "lblName", "Name:"};
    TextBox txtName{tabMain.Page(0), "txtName"};
    CheckBox chkActive{tabMain.Page(0), "chkActive", "Active member of staff"};
    DatePicker dtpDay{tabMain.Page(1), "dtpDay"};
    TimePicker dtpTime{tabMain.Page(1), "dtpTime"};
    ListView lvwItems{tabMain.Page(2), "lvwItems"};
    DataGrid grdRows{tabMain.Page(3), "grdRows"};
    ImageBox imgPhoto{tabMain.Page(4), "imgPhoto"};
    CommandButton cmdBrowse{tabMain.Page(4), "cmdBrowse", "Browse For Photo"};
    ProgressBar prgSave{*this, "prgSave"};
    CommandButton cmdSave{*this, "cmdSave", "&Save"};
    StatusBar sbStatus{*this, "sbStatus"};
    Timer tmrClock{*this, "tmrClock"};

    bool busyWhileSaving = false;

private:
    void Status(const QString &text) { sbStatus.SetPanelText(1, text); }

    int CheckedItems() const
    {
        int checked = 0;
        for (int row = 0; row < lvwItems.ListCount(); ++row)
            checked += lvwItems.Checked(row);
        return checked;
    }

    void cmdBrowse_Click()
    {
        const QString path = ShowOpen({.title = "Photo", .filter = "JPEG Files (*.jpg)|*.jpg", .defaultExt = "jpg"});
        if (!path.isEmpty())
            imgPhoto.Load(path);
    }

    void cmdSave_Click()
    {
        // The hourglass lasts as long as this object, to the end of the handler, so it must be a
        // named local and not a temporary.
        WaitCursor busy;
        busyWhileSaving = QGuiApplication::overrideCursor() != nullptr;
        prgSave.SetMax(lvwItems.ListCount());
        // Row + 1 brings the bar to Max on the last row: with two items it goes 1, 2.
        for (int row = 0; row < lvwItems.ListCount(); ++row)
            prgSave.SetValue(row + 1);
        MsgBox("Saved.", VbInformation);
    }

    db::Recordset rows_; // before the grid that borrows it: it goes after
};

// Shows the window under a fixed clock, with two items in the list. clock is declared before w so
// that it is in place when the timer is made and still there when the timer goes.
class CombinedWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        w.Show();
        w.lvwItems.AddItem({"Laptop", "SN-1", "17"});
        w.lvwItems.AddItem({"Camera", "SN-2", "18"});
    }
    QString StatusText() { return w.sbStatus.PanelText(1); }

    core::testing::FixedClock clock{QDateTime(QDate(2026, 1, 5), QTime(9, 0))};
    RecordsWindow w;
};

TEST_F(CombinedWindow, EveryCaptionFitsAtTheDeskFont) { EXPECT_EQ(CaptionsThatDoNotFit(w), QStringList()); }

TEST_F(CombinedWindow, EachTabShowsItsOwnControlsAndReportsThroughTheStatusBar)
{
    Type(w.txtName, "Ann");
    // SetFocus raises error 5 for a control that cannot take the focus, here because its tab is
    // not in front.
    EXPECT_EQ(core::testing::ErrorOf([&] { w.dtpDay.SetFocus(); }), 5); // another tab
    SelectTab(w.tabMain, 1);
    EXPECT_EQ(StatusText(), "Dates");
    PickDate(w.dtpDay, QDate(2026, 2, 1));
    EXPECT_EQ(StatusText(), "Day 01/02/2026");
    w.tabMain.SetTab(2);
    ToggleCheck(w.lvwItems, 1);
    EXPECT_EQ(StatusText(), "1 item(s) checked");
    SelectTab(w.tabMain, 3);
    ClickRow(w.grdRows, 1);
    EXPECT_EQ(StatusText(), "Record Bob");
    // Leaving the tab hides the text box but does not clear it.
    EXPECT_FALSE(w.txtName.widget()->isVisible());
    EXPECT_EQ(w.txtName.Text(), "Ann");
}

TEST_F(CombinedWindow, TheTimerKeepsTheClockPanelCurrent)
{
    EXPECT_EQ(w.sbStatus.PanelText(0), "");
    clock.Advance(1000ms);
    EXPECT_EQ(w.sbStatus.PanelText(0), "09:00:01");
    // With the second before, this makes a full minute: 09:00:00 plus 60 s.
    clock.Advance(59000ms);
    EXPECT_EQ(w.sbStatus.PanelText(0), "09:01:00");
}

TEST_F(CombinedWindow, BrowsingLoadsThePhotoTheUserPicks)
{
    QTemporaryDir dir;
    QImage photo(30, 40, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    imaging::SaveJpeg(photo, dir.filePath("photo.jpg"));
    // The answers are used in order, the file for the first click and a cancel for the second.
    ScriptedDialogs dialogs{{
        {.kind = DialogKind::OpenFile, .answer = dir.filePath("photo.jpg"), .filter = "JPEG Files (*.jpg)|*.jpg"},
        {.kind = DialogKind::OpenFile, .answer = ""},
    }};
    // The Browse button is on the fifth page, which is brought to the front before the click.
    w.tabMain.SetTab(4);
    Click(w.cmdBrowse);
    EXPECT_EQ(w.imgPhoto.Image().size(), QSize(30, 40));
    Click(w.cmdBrowse); // cancelled: the photo stays
    EXPECT_EQ(w.imgPhoto.FileName(), dir.filePath("photo.jpg"));
}

TEST_F(CombinedWindow, SavingShowsTheHourglassAndTheProgress)
{
    // The save handler ends in a message box, so its answer must be scripted before the click.
    ScriptedMessageBoxes boxes{{{.text = "Saved.", .icon = VbInformation}}};
    Click(w.cmdSave);
    // The flag was taken inside the handler; by now the cursor must be back, as the next line
    // checks.
    EXPECT_TRUE(w.busyWhileSaving);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(w.prgSave.Value(), 2);
    EXPECT_EQ(w.prgSave.Max(), 2);
}

} // namespace
} // namespace forms::testing
