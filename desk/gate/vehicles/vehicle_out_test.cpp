// The "OUT" tab of the vehicle window: exits that complete an open entry or
// add an exit-only row, and finished visits edited and deleted.

#include "desk/gate/vehicles/vehicle_test_support.h"

#include "desk/base/session.h"
#include "desk/common/settings_file.h"
#include "desk/testing/rows.h"
#include "platform/db/connection.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace desk::testing {
namespace {

using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::PressKey;
using forms::testing::SelectTab;
using forms::testing::Type;
using gate::FrmVehicleReg;

const QString Card = QStringLiteral("800101015555");

class VehicleOutTest : public VehicleWindowTest {
protected:
    // The Out tab, New pressed.
    static void NewExit(FrmVehicleReg &w)
    {
        // Tab 1 is the Out tab; it is selected first so that its New button can be clicked.
        SelectTab(w.SSTab_Vehicle, 1);
        Click(w.Out.cmdNew);
    }
    static void CompleteExit(FrmVehicleReg &w)
    {
        // Both texts differ from what the lookup fills in, so finding them in the row proves that
        // the save read the fields.
        w.Out.txtRemarks.SetText("left with goods");
        w.Out.txtDONo.SetText("DO9");
    }
};

TEST_F(VehicleOutTest, AnExitCompletesTheOpenEntryWithoutAPhoto)
{
    OpenEntry(Card, "B01");
    // A finished visit for another number, which must stay out of the lists that New fills with
    // vehicles still inside.
    FinishedVisit("700101015555");
    Open([&](FrmVehicleReg &w) {
        NewExit(w);
        EXPECT_EQ(ComboItems(w.Out.cboIdentificationNo), QStringList{Card});
        EXPECT_EQ(ComboItems(w.Out.cboBadgeNo), QStringList{"B01"});
        EXPECT_EQ(ComboItems(*w.Out.cboVehicleNo), QStringList{"WXY 1234"});
        // The leading blanks check that the lookup trims the number; the row written further down
        // is compared with the bare one.
        EnterId(w.Out, "  " + Card);
        EXPECT_EQ(w.State.CurrentVRId, 1);
        EXPECT_EQ(w.Out.txtDriver.Text(), "Ali");
        EXPECT_EQ(w.Out.txtRemarks.Text(), "entry remark");
        // An open entry has no exit date, so this is the day StampNow put in after the record was
        // shown.
        EXPECT_EQ(w.Out.txtDate.Text(), "05 Jan 2026");
        EXPECT_TRUE(w.Out.cmdCapture.Enabled());
        CompleteExit(w);
        SaveYes(w.Out);
        EXPECT_EQ(w.State.Mode, RecordMode::Save);
        EXPECT_EQ(w.Out.V_Video.DeviceIndex(), -1);
    });
    EXPECT_EQ(Column("SELECT IDNo || '|' || BadgeNo || '|' || Remarks || '|' || DONo_Out || '|' || KeyedBy_Out || "
                     "'|' || Date_Out || '|' || Time_Out || '|' || Date_In FROM VehicleRegistration WHERE VRId = 1"),
              QStringList{Card + "|B01|left with goods|DO9|GUARD|2026-01-05|14:35:00|2026-01-05"});
    // Two rows are the open entry and the finished visit; an exit added as a row of its own would
    // make three.
    EXPECT_EQ(Column("SELECT COUNT(*) FROM VehicleRegistration"), QStringList{"2"});
    // The driver has an open entry, so ConfirmSave is told that no photo is wanted.
    EXPECT_FALSE(QFile::exists(Photo(Card)));
}

TEST_F(VehicleOutTest, LeavingTheNumberAgainKeepsWhatWasTypedSince)
{
    OpenEntry(Card, "B01");
    Open([&](FrmVehicleReg &w) {
        NewExit(w);
        EnterId(w.Out, Card);
        FocusTo(w.Out.txtRemarks);
        // Replaces the remark that came from the entry. A second lookup would run ShowRecord again
        // and bring "entry remark" back.
        w.Out.txtRemarks.SetText("");
        Type(w.Out.txtRemarks, "empty");
        // Back through the number, as Shift+Tab goes to Save.
        FocusTo(w.Out.cboIdentificationNo);
        // Leaving the box fires the lookup once more, which stops because lookedUp_ still equals
        // the number.
        FocusTo(w.Out.cmdSave);
        EXPECT_EQ(w.Out.txtRemarks.Text(), "empty");
        EXPECT_EQ(w.State.CurrentVRId, 1);
        // A number changed is looked up afresh.
        Type(w.Out.cboIdentificationNo, "9");
        FocusTo(w.Out.cmdSave);
        EXPECT_EQ(w.State.CurrentVRId, 0);
    });
}

TEST_F(VehicleOutTest, AnEntryLetOutByAnotherDeskIsNotLetOutTwice)
{
    OpenEntry(Card, "B01");
    Open([&](FrmVehicleReg &w) {
        NewExit(w);
        EnterId(w.Out, Card);
        CompleteExit(w);
        // Plays the other desk: the entry is closed after this window's lookup has stored its id,
        // 1, and before Save.
        DbConnection().Execute("UPDATE VehicleRegistration SET Date_Out = Date_In, Time_Out = '10:00:00'");
        // Taken after the other desk's change, so the comparison below covers only what this save
        // might write.
        const QStringList before = VehicleTables();
        boxes->Expect(Box("Confirm To Save?", forms::VbQuestion, forms::VbYes));
        boxes->Expect(Box("There is no record found!", forms::VbExclamation));
        Click(w.Out.cmdSave);
        // A refused write does not reach Saved, so the entry stays open on the screen.
        EXPECT_EQ(w.State.Mode, RecordMode::New);
        EXPECT_EQ(VehicleTables(), before);
    });
}

TEST_F(VehicleOutTest, ADriverInsideIsNeverGivenAnExitOnlyRow)
{
    OpenEntry(Card, "B01");
    Open([&](FrmVehicleReg &w) {
        NewExit(w);
        // Typed, and Save pressed without the lookup of leaving the box.
        w.Out.cboIdentificationNo.SetText(Card);
        w.Out.txtDriver.SetText("Ali");
        w.Out.txtCompany.SetText("Haulage");
        w.Out.cboVehicleNo->SetText("WXY 1234");
        w.Out.cboVehicleType.SetText("VAN");
        boxes->Expect(Box("Confirm To Save?", forms::VbQuestion, forms::VbYes));
        // Calls the handler directly, without moving the focus, so LostFocus does not run the
        // lookup and CurrentVRId is still 0. SaveNew has to find the open entry by itself.
        w.Out.cmdSave.Click();
    });
    // The one row still has id 1 and now has an exit date; an exit-only row would have shown up as
    // a second one.
    EXPECT_EQ(Column("SELECT VRId || '|' || COALESCE(Date_Out || '', '-') FROM VehicleRegistration"),
              QStringList{"1|2026-01-05"});
}

TEST_F(VehicleOutTest, TheBadgeOrTheVehicleFindsTheDriverInside)
{
    OpenEntry(Card, "B01");
    Open([&](FrmVehicleReg &w) {
        NewExit(w);
        // Setting the index raises Click, which goes through Pick to the identity number and from
        // there to the ordinary lookup.
        w.Out.cboBadgeNo.SetListIndex(0);
        EXPECT_EQ(w.Out.cboIdentificationNo.Text(), Card);
        EXPECT_EQ(w.State.CurrentVRId, 1);
        Click(w.Out.cmdCancel);
        Click(w.Out.cmdNew);
        w.Out.cboVehicleNo->SetListIndex(0);
        EXPECT_EQ(w.Out.cboIdentificationNo.Text(), Card);
        EXPECT_EQ(w.State.CurrentVRId, 1);
        // A badge held by no vehicle inside changes nothing.
        Click(w.Out.cmdCancel);
        Click(w.Out.cmdNew);
        // No identity number comes back for B03, so Pick returns before it touches the number box.
        EnterBadge(w.Out, "B03");
        EXPECT_EQ(w.Out.cboIdentificationNo.Text(), QString());
    });
}

TEST_F(VehicleOutTest, ADriverWhoNeverEnteredLeavesAnExitOnlyRowWithHisPhoto)
{
    Open([&](FrmVehicleReg &w) {
        NewExit(w);
        Type(w.Out.cboIdentificationNo, Card);
        // Return arrives as key 13 in KeyPress and runs the lookup while the focus is still in the
        // box.
        PressKey(w, Qt::Key_Return);
        EXPECT_EQ(w.State.CurrentVRId, 0);
        // Capture is enabled for an open entry; here the picture is taken as part of the save
        // instead.
        EXPECT_FALSE(w.Out.cmdCapture.Enabled());
        Type(w.Out.txtDriver, "Ali");
        w.Out.txtCompany.SetText("Haulage");
        Type(*w.Out.cboVehicleNo, "WXY 1234");
        w.Out.cboVehicleType.SetText("VAN");
        SaveYes(w.Out);
        EXPECT_EQ(w.State.Mode, RecordMode::Save);
        EXPECT_EQ(w.Out.V_Video.DeviceIndex(), -1);
        // WriteWithPhoto shows the driver's photo again after the write, so the new picture has
        // replaced the default one.
        EXPECT_FALSE(ShowsDefault(w.Out));
    });
    EXPECT_FALSE(QImage(Photo(Card)).isNull());
    // COALESCE turns the missing badge and entry date into "-", since joining a NULL would make
    // the whole text NULL.
    EXPECT_EQ(Column("SELECT IDNo || '|' || COALESCE(BadgeNo, '-') || '|' || COALESCE(Date_In || '', '-') || '|' || "
                     "Date_Out FROM VehicleRegistration"),
              QStringList{Card + "|-|-|2026-01-05"});
}

TEST_F(VehicleOutTest, TheFolderMessageTurnsTheCameraOffAndWritesNothing)
{
    Open([&](FrmVehicleReg &w) {
        NewExit(w);
        EnterId(w.Out, Card);
        w.Out.txtDriver.SetText("Ali");
        w.Out.txtCompany.SetText("Haulage");
        w.Out.cboVehicleNo->SetText("WXY 1234");
        w.Out.cboVehicleType.SetText("VAN");
        // A path of one blank trims to nothing. ConfirmSave still starts the camera for it and
        // reports the folder only after the question is answered with Yes, which is the path under
        // test.
        EXPECT_TRUE(WriteIniValue("Images Folder", "Path", " "));
        boxes->Expect(Box("Confirm To Save?", forms::VbQuestion, forms::VbYes));
        boxes->Expect({"Failed to get image folder path.", forms::VbOK, forms::VbExclamation, std::nullopt,
                       QStringLiteral("Vehicle Registration")});
        Click(w.Out.cmdSave);
        EXPECT_EQ(w.State.Mode, RecordMode::New);
        EXPECT_EQ(w.Out.V_Video.DeviceIndex(), -1);
        EXPECT_FALSE(w.Out.V_Video.Visible());
    });
    EXPECT_EQ(VehicleTables(), QStringList());
    EXPECT_EQ(QDir(ImagesFolder()).entryList(QDir::Files), QStringList());
}

TEST_F(VehicleOutTest, TheChecksRefuseBlankOnlyTexts)
{
    Open([&](FrmVehicleReg &w) {
        NewExit(w);
        EnterId(w.Out, Card);
        w.Out.txtDriver.SetText("   ");
        // Company and the vehicle fields are blank as well, but FilledIn stops at the first blank
        // in its list, so one message is expected.
        boxes->Expect(Box("Driver's Name cannot be blank!", forms::VbExclamation));
        w.Out.cmdSave.Click();
        EXPECT_TRUE(w.Out.txtDriver.HasFocus());
    });
    EXPECT_EQ(VehicleTables(), QStringList());
}

TEST_F(VehicleOutTest, EditAndDeleteWorkOnFinishedVisits)
{
    // This visit becomes row 1 and the open entry row 2, which the id checked below relies on.
    FinishedVisit(Card);
    OpenEntry("700101015555", "B01");
    MakeJpeg(Photo(Card), Qt::green);
    Open([&](FrmVehicleReg &w) {
        SelectTab(w.SSTab_Vehicle, 1);
        Click(w.Out.cmdEdit);
        EXPECT_EQ(ComboItems(w.Out.cboIdentificationNo), QStringList{Card});
        boxes->Expect(Box("There is no record found!", forms::VbInformation));
        // In Edit the lookup searches finished visits, so a driver still inside is refused and the
        // number box is emptied.
        EnterId(w.Out, "700101015555");
        EXPECT_EQ(w.Out.cboIdentificationNo.Text(), QString());
        boxes->Expect(Box("There is no record found!", forms::VbExclamation));
        // With CurrentVRId at 0, SaveShownEdit refuses before it runs the field checks.
        w.Out.cmdSave.Click();
        EnterId(w.Out, Card);
        EXPECT_EQ(w.State.CurrentVRId, 1);
        EXPECT_TRUE(w.Out.cmdCapture.Enabled());
        // The stored exit time, as a lookup outside New does not stamp the current one.
        EXPECT_EQ(w.Out.txtTime.Text(), "09:00 AM");
        w.Out.txtRemarks.SetText("corrected");
        SaveYes(w.Out);
        Click(w.Out.cmdDelete);
        // BeginChange drops the id of the visit just edited, so a delete needs a fresh lookup.
        EXPECT_EQ(w.State.CurrentVRId, 0);
        EnterId(w.Out, Card);
        boxes->Expect(Box("Confirm To Delete?", forms::VbQuestion, forms::VbYes));
        Click(w.Out.cmdSave);
    });
    EXPECT_EQ(Column("SELECT IDNo FROM VehicleRegistration"), QStringList{"700101015555"});
    // The number's last row has gone, and its photo goes with it.
    EXPECT_FALSE(QFile::exists(Photo(Card)));
}

TEST_F(VehicleOutTest, EveryDatabaseStepOfTheExitFailsCleanly)
{
    OpenEntry(Card, "B01");
    MakeJpeg(Photo("700101015555"), Qt::green);
    Open([&](FrmVehicleReg &w) {
        // The first number completes the open entry, the second has none and takes the exit-only
        // path. The picture made above for the second keeps the camera out of its save.
        for (const QString &id : {Card, QStringLiteral("700101015555")}) {
            NewExit(w);
            EnterId(w.Out, id);
            w.Out.txtDriver.SetText("Ali");
            w.Out.txtCompany.SetText("Haulage");
            w.Out.cboVehicleNo->SetText("WXY 1234");
            w.Out.cboVehicleType.SetText("VAN");
            EveryStepLeavesTheTables(VehicleTables, [&] { Click(w.Out.cmdSave); });
            // Row 1 is the open entry, so anything later was added by a save; the next statement
            // takes the exit off row 1 again.
            DbConnection().Execute("DELETE FROM VehicleRegistration WHERE VRId > 1");
            DbConnection().Execute("UPDATE VehicleRegistration SET Date_Out = NULL, Time_Out = NULL");
        }
    });
}

TEST_F(VehicleOutTest, NavigationWalksTheFinishedVisits)
{
    FinishedVisit(Card, "First");
    // Lies between the two finished visits, so the first Next shows whether open entries are
    // skipped.
    OpenEntry("700101015555", "B01", "Inside");
    FinishedVisit("600101015555", "Second");
    Open([&](FrmVehicleReg &w) {
        SelectTab(w.SSTab_Vehicle, 1);
        w.Out.OptionOn.SetValue(true);
        EXPECT_EQ(w.Out.txtDriver.Text(), "First");
        Click(w.Out.cmdNext);
        EXPECT_EQ(w.Out.txtDriver.Text(), "Second");
        EXPECT_EQ(w.Out.txtDate.Text(), "02 Jan 2026");
        // Already at position 2 of 2, where Browse does not move, so the same driver stays on
        // view.
        Click(w.Out.cmdNext);
        EXPECT_EQ(w.Out.txtDriver.Text(), "Second");
        Click(w.Out.cmdTop);
        EXPECT_EQ(w.Out.txtDriver.Text(), "First");
    });
}

} // namespace
} // namespace desk::testing
