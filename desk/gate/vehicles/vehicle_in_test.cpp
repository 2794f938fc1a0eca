// The "IN" tab of the vehicle window: entries looked up, saved with the
// driver's photo, edited and deleted.

#include "desk/gate/vehicles/vehicle_test_support.h"

#include "desk/base/session.h"
#include "desk/common/photo_files.h"
#include "desk/common/settings_file.h"
#include "desk/testing/rows.h"
#include "platform/capture/errors.h"
#include "platform/capture/simulated_device.h"
#include "platform/core/testing/error_of.h"
#include "platform/db/connection.h"
#include "platform/db/fault.h"
#include "platform/forms/seam.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace desk::testing {
namespace {

using forms::testing::CaptionsThatDoNotFit;
using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::SelectTab;
using forms::testing::Type;
using gate::FrmVehicleReg;

// The 12-character number most of the tests use.
const QString Card = QStringLiteral("800101015555");
// The same number with four more characters, 16 in all, the longest the identity box keeps. The
// two forms stand for one driver.
const QString LongForm = QStringLiteral("800101015555ABCD");
const QString DriverInside = QStringLiteral("The Driver already register In and haven't register out!");

using VehicleInTest = VehicleWindowTest;

TEST_F(VehicleInTest, TheWindowOpensOnTheInTabWithNothingPicked)
{
    Open([&](FrmVehicleReg &w) {
        EXPECT_EQ(w.Caption(), "Vehicle Registration");
        EXPECT_EQ(w.SSTab_Vehicle.Tab(), 0);
        EXPECT_EQ(w.SSTab_Vehicle.TabCaption(1), "OUT");
        EXPECT_EQ(w.State.Mode, RecordMode::Normal);
        // No reader row: both reader buttons hidden, no port.
        EXPECT_FALSE(w.In.cmdDeviceReader.Visible());
        EXPECT_FALSE(w.Out.cmdDeviceReader.Visible());
        EXPECT_EQ(w.State.ReaderPort, QString());
        EXPECT_EQ(ComboItems(w.In.cboVehicleType), (QStringList{"LORRY", "VAN"}));
        EXPECT_EQ(ComboItems(w.Out.cboVehicleType), (QStringList{"LORRY", "VAN"}));
        EXPECT_TRUE(w.In.cmdNew.Enabled());
        EXPECT_FALSE(w.In.cmdSave.Enabled());
        // The identity box stays off until New, Edit or Delete starts a task.
        EXPECT_FALSE(w.In.cboIdentificationNo.Enabled());
        EXPECT_FALSE(w.In.cmdTop.Enabled());
        EXPECT_TRUE(ShowsDefault(w.In));
        EXPECT_EQ(CaptionsThatDoNotFit(w), QStringList());
    });
}

// The name, company and contact come from the Master row, the vehicle from the finished visit, so
// each expected value shows which source was used.
TEST_F(VehicleInTest, NewTakesTheDriverFromMasterAndHisVehicleFromTheNewestVisit)
{
    MasterRow(Card, " Ali bin Abu ").Set("Company", "Haulage").Set("contact", "0123").Insert();
    FinishedVisit(Card);
    DeviceSetupRow(true, "USB", false).Insert();
    Open([&](FrmVehicleReg &w) {
        EXPECT_TRUE(w.In.cmdDeviceReader.Visible());
        Click(w.In.cmdNew);
        EXPECT_EQ(w.State.Mode, RecordMode::New);
        EXPECT_TRUE(w.In.cboIdentificationNo.HasFocus());
        EXPECT_TRUE(w.In.cmdDeviceReader.Enabled());
        // The pool: badges no visitor on site holds.
        EXPECT_EQ(ComboItems(w.In.cboBadgeNo), (QStringList{"B01", "B02", "B03"}));
        // New stamps the date, time and user at once, before a number is entered.
        EXPECT_EQ(w.In.txtDate.Text(), "05 Jan 2026");
        EXPECT_EQ(w.In.txtTime.Text(), "02:35 PM");
        EXPECT_EQ(w.In.txtKeyedBy.Text(), "GUARD");
        // The blanks around the number must not stop it from being found, nor may those around the
        // stored name show in the box.
        EnterId(w.In, " " + Card + " ");
        EXPECT_EQ(w.In.txtDriver.Text(), "Ali bin Abu");
        EXPECT_EQ(w.In.txtCompany.Text(), "Haulage");
        EXPECT_EQ(w.In.txtContactNo.Text(), "0123");
        EXPECT_EQ(w.In.txtVehicleNo->Text(), "OLD 1");
        EXPECT_EQ(w.In.cboVehicleType.Text(), "VAN");
    });
}

TEST_F(VehicleInTest, TheIdentityBoxKeepsSixteenCharacters)
{
    Open([&](FrmVehicleReg &w) {
        Click(w.In.cmdNew);
        // 17 characters go in and the first 16 remain.
        Type(w.In.cboIdentificationNo, LongForm + "X");
        EXPECT_EQ(w.In.cboIdentificationNo.Text(), LongForm);
    });
}

// The refusal has to work whichever form is stored and whichever is typed, since 800101015555 and
// 800101015555ABCD are the same person.
TEST_F(VehicleInTest, ADriverInsideIsRefusedUnderEitherFormOfHisNumber)
{
    struct Case {
        const char *name;
        QString stored;
        QString typed;
    } cases[] = {
        {"the same number", Card, Card},
        {"a longer number that begins with it", LongForm, Card},
        {"a 16-character number whose first 12 are inside", Card, LongForm},
    };
    for (const Case &c : cases) {
        // Emptied for each case, so that the row of the case before cannot cause the refusal.
        DbConnection().Execute("DELETE FROM VehicleRegistration");
        OpenEntry(c.stored, "B01");
        Open([&](FrmVehicleReg &w) {
            Click(w.In.cmdNew);
            // Queued before the number is entered, because the box appears while the focus is
            // leaving the field. Afterwards the field is empty and has the focus again.
            boxes->Expect(Box(DriverInside, forms::VbExclamation));
            EnterId(w.In, c.typed);
            EXPECT_EQ(w.In.cboIdentificationNo.Text(), QString()) << c.name;
            EXPECT_TRUE(w.In.cboIdentificationNo.HasFocus()) << c.name;
        });
    }
}

// The black list warns but does not refuse: the same entry goes on to be saved. The stored action
// loses its outer blanks in the message.
TEST_F(VehicleInTest, ABlackListedDriverIsWarnedAndStillLetIn)
{
    BlackListedRow(Card).Set("Action", " Call security ").Insert();
    Open([&](FrmVehicleReg &w) {
        boxes->Expect(Box("Record exist in Black-Listed Master!\nCall security", forms::VbExclamation));
        FillNewEntry(w, Card, "B01");
        SaveYes(w.In);
        EXPECT_EQ(w.State.Mode, RecordMode::Save);
    });
}

TEST_F(VehicleInTest, TheBadgeMustBeFreeAndExist)
{
    OpenEntry("700101015555", "B01");
    // B02 is held by a visitor from the registration desk, not by a driver, which shows that
    // vehicles and visitors draw on one set of badges.
    RegistrationRow("900101015555", "B02", Monday, QTime(9, 0)).Insert();
    struct Case {
        QString badge;
        QString message;
    } cases[] = {
        {"B01", "Badge No. B01 is in used."},
        {"B02", "Badge No. B02 is in used."},
        {"B77", "Badge No. B77 Does Not Exist."},
    };
    Open([&](FrmVehicleReg &w) {
        Click(w.In.cmdNew);
        // The cases share one window, so every refusal must leave the badge box ready for the next
        // check.
        for (const Case &c : cases) {
            boxes->Expect(Box(c.message, forms::VbInformation));
            EnterBadge(w.In, c.badge);
            EXPECT_EQ(w.In.cboBadgeNo.Text(), QString()) << c.badge.toStdString();
            EXPECT_TRUE(w.In.cboBadgeNo.HasFocus()) << c.badge.toStdString();
            // A flag left set here would make later badge checks return at once without a message.
            EXPECT_FALSE(w.State.BadgeCheckBusy);
        }
        // B03 exists and nobody holds it, so it stays in the box without a message.
        EnterBadge(w.In, "B03");
        EXPECT_EQ(w.In.cboBadgeNo.Text(), "B03");
    });
}

TEST_F(VehicleInTest, TheSaveRefusesABlankFieldAndFocusesIt)
{
    struct Case {
        const char *blank;
        QString message;
    } cases[] = {
        {"id", "Identification# cannot be blank!"}, {"driver", "Driver's Name cannot be blank!"},
        {"badge", "Badge Number cannot be blank!"}, {"company", "Company cannot be blank!"},
        {"vehicle", "Vehicle No cannot be blank!"}, {"type", "VehicleType cannot be blank!"},
    };
    for (const Case &c : cases) {
        Open([&](FrmVehicleReg &w) {
            FillNewEntry(w, Card, "B01");
            // Built anew for each window, since the pointers belong to that window's controls.
            std::map<std::string, forms::Control *> fields{
                {"id", &w.In.cboIdentificationNo},    {"driver", &w.In.txtDriver},
                {"badge", &w.In.cboBadgeNo},          {"company", &w.In.txtCompany},
                {"vehicle", w.In.txtVehicleNo.get()}, {"type", &w.In.cboVehicleType}};
            const std::string blank = c.blank;
            // The type is unpicked by index, while the other fields get three blanks, which shows
            // that blanks alone count as missing.
            if (blank == "type")
                w.In.cboVehicleType.SetListIndex(-1);
            else if (blank == "id" || blank == "badge")
                static_cast<forms::ComboBox *>(fields[blank])->SetText("   ");
            else
                static_cast<forms::TextBox *>(fields[blank])->SetText("   ");
            boxes->Expect(Box(c.message, forms::VbExclamation));
            // Save is pressed without leaving the field through its lookup.
            w.In.cmdSave.Click();
            EXPECT_TRUE(fields[blank]->HasFocus()) << c.blank;
            EXPECT_EQ(w.State.Mode, RecordMode::New);
        });
    }
    // None of the six refused saves may have left a row behind.
    EXPECT_EQ(VehicleTables(), QStringList());
}

// Answers every box Yes and notes whether the live camera showed while the
// save asked its question.
class WatchingBoxes : public forms::MessageBoxSeam {
public:
    // Installing returns the seam that was in place, which is kept so that the destructor can put
    // it back.
    explicit WatchingBoxes(const capture::CaptureBox &video)
        : video_(video), previous_(forms::InstallMessageBoxSeam(this))
    {
    }
    ~WatchingBoxes() override { forms::InstallMessageBoxSeam(previous_); }
    // A copy would restore the old seam when it was destroyed, while the original was still in
    // use.
    WatchingBoxes(const WatchingBoxes &) = delete;
    WatchingBoxes &operator=(const WatchingBoxes &) = delete;

    int Show(const QString &prompt, int, const QString &) override
    {
        texts << prompt;
        // Read during the question, because the camera is off again by the time the click returns.
        // A later question would overwrite the value, so the test also checks that exactly one was
        // asked.
        liveDuringQuestion = video_.Visible() && video_.DeviceIndex() == 0 && video_.Preview();
        return forms::VbYes;
    }

    QStringList texts;
    bool liveDuringQuestion = false;

private:
    // A reference to the window's own control, so an object of this class must go before the
    // window does.
    const capture::CaptureBox &video_;
    forms::MessageBoxSeam *previous_;
};

TEST_F(VehicleInTest, ANewDriverIsPhotographedDuringTheQuestionAndSavedWithHisPhoto)
{
    Open([&](FrmVehicleReg &w) {
        FillNewEntry(w, Card, "B01");
        {
            // Lives in its own block, so the scripted boxes are back before the rest of the test
            // runs.
            WatchingBoxes watching(w.In.V_Video);
            Click(w.In.cmdSave);
            EXPECT_EQ(watching.texts, QStringList{"Confirm To Save?"});
            EXPECT_TRUE(watching.liveDuringQuestion);
        }
        EXPECT_EQ(w.State.Mode, RecordMode::Save);
        EXPECT_FALSE(w.In.cmdSave.Enabled());
        EXPECT_TRUE(w.In.cmdNew.Enabled());
        EXPECT_FALSE(w.In.V_Video.Visible());
        // An index of -1 means that no camera is connected: the save has let go of it.
        EXPECT_EQ(w.In.V_Video.DeviceIndex(), -1);
        EXPECT_TRUE(w.In.V_Image.Visible());
        EXPECT_FALSE(ShowsDefault(w.In));
        // The moment of the save, drawn at 5, 5 into the frame.
        EXPECT_EQ(w.In.V_Video.Caption(), "Date : 05 Jan 2026 Time : 02:35 PM");
        EXPECT_EQ(w.In.V_Video.CaptionLeft(), 5);
        EXPECT_EQ(w.In.V_Video.CaptionTop(), 5);
    });
    const QImage photo(Photo(Card));
    EXPECT_FALSE(photo.isNull());
    // The condition on Date_Out also shows that the entry is still open.
    EXPECT_EQ(Column("SELECT IDNo || '|' || Name || '|' || BadgeNo || '|' || VehicleNo || '|' || VehicleType || '|' "
                     "|| Remarks || '|' || KeyedBy_In || '|' || Date_In || '|' || Time_In FROM VehicleRegistration "
                     "WHERE Date_Out IS NULL"),
              QStringList{Card + "|Ali|B01|WXY 1234|LORRY|delivery|GUARD|2026-01-05|14:35:00"});
    // Saving the entry of a driver not yet in Master adds him there as well.
    EXPECT_EQ(Column("SELECT Id || '|' || Name || '|' || Company FROM Master"), QStringList{Card + "|Ali|Haulage"});
    // A second entry for the driver, or for the badge, is refused.
    Open([&](FrmVehicleReg &w) {
        Click(w.In.cmdNew);
        boxes->Expect(Box(DriverInside, forms::VbExclamation));
        EnterId(w.In, Card);
        boxes->Expect(Box("Badge No. B01 is in used.", forms::VbInformation));
        EnterBadge(w.In, "B01");
    });
}

TEST_F(VehicleInTest, ADriverWithAPhotoIsNotPhotographedAgain)
{
    // The green picture serves as a marker: a new photo from the camera would replace it.
    MakeJpeg(Photo(Card), Qt::green);
    Open([&](FrmVehicleReg &w) {
        FillNewEntry(w, Card, "B01");
        boxes->Expect({QStringLiteral("Confirm To Save?"), forms::VbYes});
        Click(w.In.cmdSave);
        // The camera was not left connected, and the picture shown is still the green one.
        EXPECT_EQ(w.In.V_Video.DeviceIndex(), -1);
        EXPECT_EQ(qGreen(w.In.V_Image.Picture().pixel(0, 0)) > 200, true);
    });
    // JPEG does not keep colours exactly, so the test asks for a strong green and not for an exact
    // value.
    EXPECT_EQ(qGreen(QImage(Photo(Card)).pixel(0, 0)) > 200, true);
}

// What stops a new entry before it writes: the camera is off afterwards and
// the tables and the images folder are as before.
TEST_F(VehicleInTest, ASaveThatCannotTakeThePhotoWritesNothing)
{
    // The arrange step runs before the window opens, and the boxes are expected in the order
    // listed.
    struct Case {
        const char *name;
        std::function<void()> arrange;
        std::vector<forms::testing::ExpectedBox> boxes;
    } cases[] = {
        {"answered No", [] {}, {{QStringLiteral("Confirm To Save?"), forms::VbNo}}},
        {"no images folder",
         [] { EXPECT_TRUE(WriteIniValue("Images Folder", "Path", "")); },
         {{QStringLiteral("Confirm To Save?"), forms::VbYes},
          Box(QStringLiteral("Failed to get image folder path."), forms::VbExclamation)}},
        {"no camera",
         [] { qputenv("CALVANE_CAPTURE_DEVICES", ""); },
         {ErrorBox(capture::errors::NoDevice, QStringLiteral("No capture device is installed"))}},
        {"a camera that gives no frame",
         [] {},
         {{QStringLiteral("Confirm To Save?"), forms::VbYes},
          ErrorBox(capture::errors::GrabFailed, QStringLiteral("Cannot capture a frame: the simulated device was told "
                                                               "to fail"))}},
    };
    for (const Case &c : cases) {
        c.arrange();
        // Declared outside the window so that the fault lasts for the whole save, and ended with
        // the round so that it cannot reach another case.
        std::optional<capture::testing::SimulatedFault> fault;
        // The fault hangs on the name of the case, so a case that is renamed must be renamed here
        // too.
        if (std::string(c.name) == "a camera that gives no frame")
            fault.emplace(capture::testing::SimulatedFault::Step::Grab);
        Open([&](FrmVehicleReg &w) {
            FillNewEntry(w, Card, "B01");
            // The case without a camera expects its error and no question, because the live view
            // is started before the user is asked.
            for (const auto &box : c.boxes)
                boxes->Expect(box);
            Click(w.In.cmdSave);
            // The tab stays in New, so the user can put the cause right and press Save again.
            EXPECT_EQ(w.State.Mode, RecordMode::New) << c.name;
            EXPECT_EQ(w.In.V_Video.DeviceIndex(), -1) << c.name;
            EXPECT_FALSE(w.In.V_Video.Visible()) << c.name;
            EXPECT_TRUE(ShowsDefault(w.In)) << c.name;
        });
        EXPECT_EQ(VehicleTables(), QStringList()) << c.name;
        EXPECT_EQ(QDir(ImagesFolder()).entryList(QDir::Files), QStringList()) << c.name;
        // Undoes what the arrange steps may have changed, so the next case starts with a camera
        // and an images folder.
        qputenv("CALVANE_CAPTURE_DEVICES", "simulated");
        UseImagesFolder();
    }
}

TEST_F(VehicleInTest, ANumberThatCouldLeaveTheImagesFolderIsRefusedBeforeAnyFile)
{
    Open([&](FrmVehicleReg &w) {
        FillNewEntry(w, "../../etc/x", "B01");
        // The error box is the one box expected: the number is refused before the question is
        // asked and before the camera is connected.
        boxes->Expect(ErrorBox(BadFileName, QStringLiteral("Bad file name or number")));
        Click(w.In.cmdSave);
        EXPECT_EQ(w.In.V_Video.DeviceIndex(), -1);
    });
    EXPECT_EQ(VehicleTables(), QStringList());
}

TEST_F(VehicleInTest, EveryDatabaseStepOfTheEntryFailsCleanly)
{
    // Rows under the 16-character form make the save rewrite them to the 12-character one, which
    // brings those database steps into the test as well.
    FinishedVisit(LongForm);
    MasterRow(LongForm, "Ali").Insert();
    MakeJpeg(Photo(Card), Qt::green); // no camera in the loop
    Open([&](FrmVehicleReg &w) {
        FillNewEntry(w, Card, "B01");
        // The helper gets the table contents to compare, the click to repeat and the question that
        // comes before the write.
        EveryStepFailsCleanly(VehicleTables, [&] { Click(w.In.cmdSave); },
                              {.before = {"Confirm To Save?"}, .afterSuccess = {}, .failureShown = true});
    });
}

TEST_F(VehicleInTest, EditAndDeleteNeedTheirRightsAndAPickedEntry)
{
    OpenEntry(Card, "B01");
    // Both rights are taken away first and given back for the second window.
    DbConnection().Execute("UPDATE Passwords SET usrModify = 0, usrDelete = 0");
    Open([&](FrmVehicleReg &w) {
        boxes->Expect(Box("User is not allowed to perform Edit task.", forms::VbExclamation));
        Click(w.In.cmdEdit);
        boxes->Expect(Box("User is not allowed to perform Delete task.", forms::VbExclamation));
        Click(w.In.cmdDelete);
        EXPECT_EQ(w.State.Mode, RecordMode::Normal);
    });
    DbConnection().Execute("UPDATE Passwords SET usrModify = 1, usrDelete = 1");
    Open([&](FrmVehicleReg &w) {
        // The row shown last is not what Save changes.
        w.In.OptionOn.SetValue(true);
        EXPECT_EQ(w.State.CurrentVRId, 1);
        Click(w.In.cmdDelete);
        // Browsing had made row 1 current. Starting the delete forgets it, so Save cannot remove a
        // row that was merely on view.
        EXPECT_EQ(w.State.CurrentVRId, 0);
        EXPECT_EQ(ComboItems(w.In.cboIdentificationNo), QStringList{Card});
        // A delete lists the badges inside, not the free ones a new entry is offered.
        EXPECT_EQ(ComboItems(w.In.cboBadgeNo), QStringList{"B01"});
        boxes->Expect(Box("There is no record found!", forms::VbExclamation));
        w.In.cmdSave.Click();
    });
    // The open entry is still there, although Save was pressed in delete mode.
    EXPECT_EQ(Column("SELECT COUNT(*) FROM VehicleRegistration"), QStringList{"1"});
}

TEST_F(VehicleInTest, AnEditPicksTheEntryByNumberOrBadgeAndKeepsItsOwnBadge)
{
    OpenEntry(Card, "B01");
    Open([&](FrmVehicleReg &w) {
        Click(w.In.cmdEdit);
        EXPECT_EQ(ComboItems(w.In.cboIdentificationNo), QStringList{Card});
        EnterId(w.In, Card);
        // Entering the number alone is enough to make the open entry the current one.
        EXPECT_EQ(w.State.CurrentVRId, 1);
        EXPECT_EQ(w.In.txtRemarks.Text(), "entry remark");
        EXPECT_EQ(w.In.txtTime.Text(), "08:00 AM");
        // The badge is in use, but by this very entry, so it passes, and finding the entry by its
        // badge turns the capture button on.
        EnterBadge(w.In, "B01"); // its own badge
        EXPECT_EQ(w.In.cboBadgeNo.Text(), "B01");
        EXPECT_TRUE(w.In.cmdCapture.Enabled());
        w.In.txtRemarks.SetText("corrected");
        w.In.cboVehicleType.SetText("LORRY");
        SaveYes(w.In);
        EXPECT_EQ(w.State.Mode, RecordMode::Save);
    });
    // Time_In is still 08:00:00: an edit changes the fields and does not stamp the entry again.
    EXPECT_EQ(Column("SELECT Remarks || '|' || VehicleType || '|' || Time_In FROM VehicleRegistration"),
              QStringList{"corrected|LORRY|08:00:00"});
}

TEST_F(VehicleInTest, DeletingTheNumbersLastRowDeletesItsPhoto)
{
    // Run once with a finished visit under the same number and once without. The photo belongs to
    // the number, not to the row, and goes with the last row that uses it.
    for (bool another : {true, false}) {
        DbConnection().Execute("DELETE FROM VehicleRegistration");
        OpenEntry(Card, "B01");
        if (another)
            FinishedVisit(Card);
        MakeJpeg(Photo(Card), Qt::green);
        Open([&](FrmVehicleReg &w) {
            Click(w.In.cmdDelete);
            EnterId(w.In, Card);
            boxes->Expect(Box("Confirm To Delete?", forms::VbQuestion, forms::VbYes));
            Click(w.In.cmdSave);
            EXPECT_EQ(w.State.Mode, RecordMode::Save);
        });
        // The photo must remain exactly when another row remains, so the loop variable is itself
        // the expected value.
        EXPECT_EQ(QFile::exists(Photo(Card)), another) << another;
        // Counts open entries, so the finished visit of the first round does not matter.
        EXPECT_EQ(Column("SELECT COUNT(*) FROM VehicleRegistration WHERE Date_Out IS NULL"), QStringList{"0"});
    }
}

// Rows stored before such numbers were refused may hold a path character or
// a leading dot: deleting the last one ends the delete like any other, with
// no error box, and touches no file.
TEST_F(VehicleInTest, DeletingTheLastRowOfANumberThatNamesNoPhotoEndsQuietly)
{
    for (const QString &id : {QStringLiteral("8001/0101"), QStringLiteral(".800101015555")}) {
        SCOPED_TRACE(id.toStdString());
        DbConnection().Execute("DELETE FROM VehicleRegistration");
        DbConnection().Execute("INSERT INTO VehicleRegistration (IDNo, BadgeNo, Date_In, Time_In) VALUES (?, 'B01', "
                               "'2026-03-05', '09:00:00')",
                               {id});
        // This photo belongs to another number and stands by to show that the delete leaves it
        // alone.
        MakeJpeg(Photo(Card), Qt::green);
        Open([&](FrmVehicleReg &w) {
            Click(w.In.cmdDelete);
            EnterId(w.In, id);
            // The question is the one box expected, so an error about the file name would not go
            // unnoticed.
            boxes->Expect(Box("Confirm To Delete?", forms::VbQuestion, forms::VbYes));
            Click(w.In.cmdSave);
            EXPECT_EQ(w.State.Mode, RecordMode::Save);
        });
        EXPECT_EQ(Column("SELECT COUNT(*) FROM VehicleRegistration"), QStringList{"0"});
        EXPECT_TRUE(QFile::exists(Photo(Card)));
    }
}

// The same check as for the save of a new entry, here for the steps of a delete, with the delete's
// own question before each attempt.
TEST_F(VehicleInTest, EveryDatabaseStepOfTheDeleteFailsCleanly)
{
    OpenEntry(Card, "B01");
    Open([&](FrmVehicleReg &w) {
        Click(w.In.cmdDelete);
        EnterId(w.In, Card);
        EveryStepFailsCleanly(VehicleTables, [&] { Click(w.In.cmdSave); },
                              {.before = {"Confirm To Delete?"}, .afterSuccess = {}, .failureShown = true});
    });
}

TEST_F(VehicleInTest, NavigationWalksTheOpenEntries)
{
    OpenEntry(Card, "B01", "First");
    OpenEntry("700101015555", "B02", "Second");
    // A finished visit, which the walk must leave out: Next goes from the second entry straight on
    // to the row added below.
    FinishedVisit("600101015555");
    // An open entry with no vehicle type and no name, last in the walk.
    VehicleRegistrationRow("500101015555").Set("BadgeNo", "B03").Set("Date_In", Monday).Insert();
    Open([&](FrmVehicleReg &w) {
        w.In.OptionOn.SetValue(true);
        EXPECT_TRUE(w.In.cmdTop.Enabled());
        EXPECT_EQ(w.In.txtDriver.Text(), "First");
        // Going back from the first entry stays on it, just as going on from the last one does
        // further down.
        Click(w.In.cmdPrev);
        EXPECT_EQ(w.In.txtDriver.Text(), "First");
        Click(w.In.cmdNext);
        EXPECT_EQ(w.In.txtDriver.Text(), "Second");
        EXPECT_EQ(w.In.cboVehicleType.Text(), "VAN");
        // A row without a type leaves the type shown.
        Click(w.In.cmdEnd);
        EXPECT_EQ(w.In.cboIdentificationNo.Text(), "500101015555");
        EXPECT_EQ(w.In.cboVehicleType.Text(), "VAN");
        Click(w.In.cmdNext);
        EXPECT_EQ(w.In.cboIdentificationNo.Text(), "500101015555");
        // Turning browsing off drops the recordset and empties the fields as well as disabling the
        // buttons.
        w.In.OptionOff.SetValue(true);
        EXPECT_FALSE(w.In.cmdTop.Enabled());
        EXPECT_EQ(w.State.BrowseRecordset, nullptr);
        EXPECT_EQ(w.In.txtDriver.Text(), QString());
    });
}

TEST_F(VehicleInTest, SwitchingTabsStartsEachTabAfresh)
{
    Open([&](FrmVehicleReg &w) {
        // An entry is begun and left unfinished, so that there is something for the change of tab
        // to discard.
        Click(w.In.cmdNew);
        EnterId(w.In, Card);
        SelectTab(w.SSTab_Vehicle, 1);
        EXPECT_EQ(w.State.Mode, RecordMode::Normal);
        EXPECT_TRUE(w.Out.cmdNew.Enabled());
        // The reader and the new type are added while the other tab is open. Coming back must read
        // both afresh, though the window itself was not opened again.
        DeviceSetupRow(true, "USB", false).Insert();
        Row("preVehicleType").Set("VehicleType", "BUS").Insert();
        SelectTab(w.SSTab_Vehicle, 0);
        EXPECT_EQ(w.In.cboIdentificationNo.Text(), QString());
        EXPECT_EQ(w.State.Mode, RecordMode::Normal);
        EXPECT_TRUE(w.In.cmdDeviceReader.Visible());
        EXPECT_EQ(ComboItems(w.In.cboVehicleType), (QStringList{"BUS", "LORRY", "VAN"}));
    });
}

TEST_F(VehicleInTest, TheCardGivesTheNumberAndTheNameThatStays)
{
    DeviceSetupRow(true, "USB", false).Insert();
    // The blanks around the name on the card must not reach the driver box.
    card.name = QStringLiteral("  TAN AH KOW  ");
    Open([&](FrmVehicleReg &w) {
        Click(w.In.cmdNew);
        Click(w.In.cmdDeviceReader);
        // A reader set up as USB is opened as port 15, while COM3 in the failure test further down
        // is opened as port 2.
        EXPECT_EQ(seen.port, 15);
        EXPECT_TRUE(seen.released);
        EXPECT_EQ(w.In.cboIdentificationNo.Text(), "800101015555");
        // The card's number is remembered until the lookup has run, and is empty once the focus
        // has moved on.
        EXPECT_EQ(w.State.CardIdNo, "800101015555");
        EXPECT_TRUE(w.In.cboIdentificationNo.HasFocus());
        // A driver known nowhere keeps the card's name.
        FocusTo(w.In.txtCompany);
        EXPECT_EQ(w.In.txtDriver.Text(), "TAN AH KOW");
        EXPECT_EQ(w.State.CardIdNo, QString());
    });
}

TEST_F(VehicleInTest, LeavingTheNumberAgainKeepsWhatWasTypedSince)
{
    DeviceSetupRow(true, "USB", false).Insert();
    Open([&](FrmVehicleReg &w) {
        Click(w.In.cmdNew);
        Click(w.In.cmdDeviceReader);
        FocusTo(w.In.txtCompany);
        Type(w.In.txtCompany, "Contoh Haulage");
        // Back through the number, as Shift+Tab goes to Save.
        FocusTo(w.In.cboIdentificationNo);
        // The number is the one last looked up, so leaving the box returns early. A second lookup
        // would find the driver unknown and empty the company just typed.
        FocusTo(w.In.cmdSave);
        EXPECT_EQ(w.In.txtDriver.Text(), "TAN AH KOW");
        EXPECT_EQ(w.In.txtCompany.Text(), "Contoh Haulage");
        // A number changed is looked up afresh: a driver known nowhere
        // clears the fields.
        Type(w.In.cboIdentificationNo, "9");
        FocusTo(w.In.cmdSave);
        // With the number changed, the remembered lookup no longer applies, and the fields of an
        // unknown driver are emptied.
        EXPECT_EQ(w.In.txtCompany.Text(), "");
    });
}

TEST_F(VehicleInTest, AFailedCardReadSaysSoAndLeavesTheFields)
{
    // The two failures are told apart by the message: a port that does not open has its own, while
    // the library's text for a failed read is replaced by a general one.
    DeviceSetupRow(true, "COM3", false).Insert();
    struct Case {
        const char *name;
        bool opens;
        forms::testing::ExpectedBox box;
    } cases[] = {
        {"no reader on the port", false, Box("Incorrect device PORT detected.", forms::VbExclamation)},
        {"no card", true, Box("Card Reading Failed.", forms::VbCritical)},
    };
    for (const Case &c : cases) {
        card.opens = c.opens;
        // Set in both rounds, but in the first the port does not open, so it is the port message
        // that shows.
        card.readFails = core::RuntimeError(11007, QStringLiteral("Reset Card Failed"));
        // Cleared between the rounds, so that the port and the release checked below come from
        // this read.
        seen = {};
        Open([&](FrmVehicleReg &w) {
            Click(w.In.cmdNew);
            boxes->Expect(c.box);
            Click(w.In.cmdDeviceReader);
            EXPECT_EQ(seen.port, 2) << c.name;
            // The reader is let go after a failure too, even when its port did not open.
            EXPECT_TRUE(seen.released) << c.name;
            EXPECT_EQ(w.In.cboIdentificationNo.Text(), QString()) << c.name;
            EXPECT_EQ(w.In.txtDriver.Text(), QString()) << c.name;
        });
    }
}

TEST_F(VehicleInTest, RecaptureWritesTheConfiguredImagesFolder)
{
    OpenEntry(Card, "B01");
    // Green marks the old photo, so the checks below can tell whether the file was replaced.
    MakeJpeg(Photo(Card), Qt::green);
    Open([&](FrmVehicleReg &w) {
        Click(w.In.cmdEdit);
        EnterId(w.In, Card);
        // The lookup leaves the capture button off; entering the entry's own badge turns it on.
        EnterBadge(w.In, "B01");
        ASSERT_TRUE(w.In.cmdCapture.Enabled());
        // The button is pressed three times: refused at the first question, refused at the second
        // with the camera already live, and then accepted at both.
        boxes->Expect(Box("Confirm To Recapture Image? ", forms::VbQuestion, forms::VbNo));
        Click(w.In.cmdCapture);
        EXPECT_TRUE(w.In.V_Image.Visible());
        boxes->Expect(Box("Confirm To Recapture Image? ", forms::VbQuestion, forms::VbYes));
        boxes->Expect(Box("Confirm To Capture Image? ", forms::VbQuestion, forms::VbNo));
        Click(w.In.cmdCapture);
        // Declining the second question disconnects the camera and leaves the file as it was.
        EXPECT_EQ(w.In.V_Video.DeviceIndex(), -1);
        EXPECT_GT(qGreen(QImage(Photo(Card)).pixel(0, 0)), 200);
        boxes->Expect(Box("Confirm To Recapture Image? ", forms::VbQuestion, forms::VbYes));
        boxes->Expect(Box("Confirm To Capture Image? ", forms::VbQuestion, forms::VbYes));
        Click(w.In.cmdCapture);
        // Once a photo has been taken the button goes off, so another needs the entry to be picked
        // again.
        EXPECT_FALSE(w.In.cmdCapture.Enabled());
        EXPECT_EQ(w.In.V_Video.DeviceIndex(), -1);
        EXPECT_TRUE(w.In.V_Image.Visible());
    });
    // The strong green is gone, so the file in the configured folder now holds the camera's
    // picture.
    EXPECT_LT(qGreen(QImage(Photo(Card)).pixel(0, 0)), 200);
}

} // namespace
} // namespace desk::testing
