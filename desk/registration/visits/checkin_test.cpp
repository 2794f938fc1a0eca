// A check-in on the Visitor Registration tab: the lookup when the identity
// box is left, the checks of Save, the photo and what is stored.

#include "desk/registration/registration_window_test.h"

#include "desk/common/photo_capture.h"

#include "desk/base/session.h"
#include "desk/common/settings_file.h"
#include "desk/testing/fake_windows.h"
#include "desk/testing/rows.h"
#include "desk/testing/snapshot.h"
#include "platform/capture/caption.h"
#include "platform/capture/simulated_device.h"
#include "platform/core/datetime_format.h"
#include "platform/db/connection.h"
#include "platform/db/fault.h"
#include "platform/imaging/image_file.h"

#include <QDir>

namespace desk::testing {
namespace {

using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::Type;

// The tables a refused save must leave as they were: SaveRefusalTest compares their contents
// before and after the click. A table that Save starts to write has to be added here too, or a
// stray row in it would go unnoticed.
const QStringList VisitTables = {"Registration", "Master", "Appointment", "ItemDeclaration_Master",
                                 "ItemDeclaration_Details"};

// How far apart two pictures are within a rect: the mean difference of
// their grey levels, 0 to 255.
double Difference(const QImage &a, const QImage &b, const QRect &r)
{
    // The rect must not be empty, as its area is the divisor, and it must lie within both
    // pictures.
    double sum = 0;
    // QRect counts its right and bottom edges as part of the rect, hence <= in both loops. A rect
    // at 0, 0 of 4 by 2 has right 3 and bottom 1, so 8 pixels are summed and the sum is divided by
    // 4 * 2 = 8.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return sum / double(r.width() * r.height());
}

// Each test starts with the registration window already open. Boxes, clock and child windows are
// scripted through members of the base fixture, and an expected box is queued before the step that
// brings it up.
class CheckInTest : public RegistrationWindowTest {
protected:
    void SetUp() override
    {
        RegistrationWindowTest::SetUp();
        Open();
    }
};

TEST_F(CheckInTest, ANewVisitorIsCheckedInWithACaptionedPhotoAndTheAppointmentFlagged)
{
    // The appointment is for the same name that FillVisit enters, but the test does not rely on a
    // match by name: it hands the appointment's ID to the window below.
    AppointmentRow(QStringLiteral("Tan Ah Kow"), QStringLiteral("Acme Works"), Today, QTime(14, 0)).Insert();
    StartCheckIn(Card);
    EXPECT_EQ(Reg().TxtReg_Name.Text(), QString());
    // Nobody is on site yet, so the lookup offers all three badges.
    EXPECT_EQ(Reg().ComboReg_Badge.ListCount(), 3);
    FillVisit(QStringLiteral("V02"));
    // Stands in for picking the appointment from its list. Save flags the row with this ID as
    // attended, which the check for "T" below relies on.
    window->AppointmentId = qint32(Scalar(QStringLiteral("SELECT ID FROM Appointment")).ToLong());
    EXPECT_TRUE(Reg().cmdItemDeclaration.Enabled());

    // Taken before Save because the expected picture and its caption are both drawn from this
    // moment further down.
    const QDateTime at = core::Now();
    SaveConfirmed();

    EXPECT_EQ(ModeWord(window->RegMode), QStringLiteral("SAVE"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Badge FROM Registration WHERE Id = ?"), {Card}).ToString(), "V02");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT KeyedBy FROM Registration")).ToString(), "GUARD");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT timein FROM Registration")).ToTime(), QTime(14, 30));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name FROM Master WHERE Id = ?"), {Card}).ToString(), "Tan Ah Kow");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Flag FROM Appointment")).ToString(), "T");
    // The fields keep the visit for its pass.
    EXPECT_EQ(Reg().ComboReg_Id.Text(), Card);
    EXPECT_TRUE(Reg().cmdSecurityPass.Enabled());
    EXPECT_FALSE(Reg().V_Video.Visible());
    // The device index is 0 while the camera is running and -1 once it has been let go, so a saved
    // check-in must not keep the camera.
    EXPECT_EQ(Reg().V_Video.DeviceIndex(), -1);

    // One photo, named by the number, the moment written into it.
    EXPECT_EQ(QDir(ImagesFolder()).entryList(QDir::Files), QStringList{Card + ".jpg"});
    // Brought to a plain 32-bit format before its pixels are compared with the drawn picture.
    const QImage photo = imaging::LoadPicture(Photo(Card)).convertToFormat(QImage::Format_RGB32);
    // The expected photo is rebuilt here: the simulated camera's picture for that moment, with the
    // caption drawn over it at 5, 5.
    QImage captioned = capture::SimulatedPicture(at);
    capture::DrawCaption(captioned, PhotoCaption(at), 5, 5);
    // Only the top left corner is compared, half the width and an eighth of the height, where the
    // caption sits. For a photo of 640 by 480 that is 320 by 60. Over the whole picture the few
    // caption pixels would hardly move the mean.
    const QRect caption(0, 0, photo.width() / 2, photo.height() / 8);
    // JPEG loses detail, so the photo never has to equal the drawn picture. It must be more than
    // three times nearer to the captioned picture than to the bare one: at a difference of 2 from
    // the first, it has to be more than 6 from the second.
    EXPECT_LT(Difference(photo, captioned, caption) * 3, Difference(photo, capture::SimulatedPicture(at), caption));
}

// "Reg. In" shows the moment the entry starts; the visitor is let in at Save,
// which shows its own moment in the boxes and stores what they show.
TEST_F(CheckInTest, TheTimeInStoredIsTheOneShownAtSave)
{
    // Seconds are dropped and not rounded: 14:35:55 is shown as 02:35 PM and stored as 14:35. The
    // second case crosses midnight between the start and Save, so the date has to move on with the
    // time; a date kept from the start would put the visit a day early.
    const struct {
        const char *name;
        QDateTime regIn, save;
        QString shownDate, shownTime;
        QDate storedDate;
        QTime storedTime;
    } cases[] = {
        {"minutes later", QDateTime(Today, QTime(14, 30, 15)), QDateTime(Today, QTime(14, 35, 55)),
         QStringLiteral("05 Mar 2026"), QStringLiteral("02:35 PM"), Today, QTime(14, 35)},
        {"past midnight", QDateTime(Today, QTime(23, 59, 30)), QDateTime(Today.addDays(1), QTime(0, 0, 20)),
         QStringLiteral("06 Mar 2026"), QStringLiteral("12:00 AM"), Today.addDays(1), QTime(0, 0)},
    };
    // One number makes both the identity and the badge: 1 gives 800101015551 with V01, 2 gives
    // 800101015552 with V02. The visits of earlier cases stay on site, so a case cannot reuse
    // either. There are badges up to V03, enough for three cases.
    int visitor = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("80010101555") + QString::number(visitor);
        clock->SetNow(c.regIn);
        StartCheckIn(id);
        EXPECT_EQ(Reg().TxtReg_TimeIn.Text(), core::FormatHourMinuteAmPm(c.regIn.time()));
        // The increment comes here, after the identity was built, so that both carry the same
        // number within a round.
        FillVisit(QStringLiteral("V0") + QString::number(visitor++));
        // The clock moves on only after the fields are filled, so a Save that kept the time of the
        // start would store the wrong minute.
        clock->SetNow(c.save);
        SaveConfirmed();
        EXPECT_EQ(Reg().TxtReg_DateIn.Text(), c.shownDate);
        EXPECT_EQ(Reg().TxtReg_TimeIn.Text(), c.shownTime);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT DateIn FROM Registration WHERE Id = ?"), {id}).ToDate(), c.storedDate);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT TimeIn FROM Registration WHERE Id = ?"), {id}).ToTime(), c.storedTime);
    }
}

TEST_F(CheckInTest, TheCaptionNamesTheMoment)
{
    // Day and hour are padded to two digits and the hour runs on the 12-hour clock: 5 becomes 05
    // and 14:30 becomes 02:30 PM.
    EXPECT_EQ(PhotoCaption(QDateTime(QDate(2007, 3, 5), QTime(14, 30))),
              QStringLiteral("Date : 05 Mar 2007 Time : 02:30 PM"));
}

TEST_F(CheckInTest, AKnownVisitorIsFilledInFromTheLastVisitAndNotPhotographed)
{
    // The blanks around the stored name are deliberate: the box has to show it trimmed.
    MasterRow(Card, QStringLiteral(" Tan Ah Kow "))
        .Set(QStringLiteral("Company"), "Acme")
        .Set("contact", "555")
        .Insert();
    // Purpose, person and department come from this finished visit, while name and company come
    // from the Master row. The category is left unset on purpose.
    RegistrationOutRow(Card, Today.addDays(-9), Today.addDays(-9))
        .Set(QStringLiteral("Purpose"), "Audit")
        .Set(QStringLiteral("Person"), "Lee")
        .Set(QStringLiteral("Dept"), "ENG")
        .Insert();
    MakeJpeg(Photo(Card), Qt::red);
    StartCheckIn(Card);
    EXPECT_EQ(Reg().TxtReg_Name.Text(), QStringLiteral("Tan Ah Kow"));
    EXPECT_EQ(Reg().TxtReg_Company.Text(), QStringLiteral("Acme"));
    EXPECT_EQ(Reg().TxtReg_Purpose.Text(), QStringLiteral("Audit"));
    EXPECT_EQ(Reg().txtPerson.Text(), QStringLiteral("Lee"));
    // The category of that visit was Null: the box stays empty.
    EXPECT_EQ(Reg().ComboReg_Cat.Text(), QString());
    EXPECT_EQ(Reg().ComboReg_Dept.Text(), QStringLiteral("ENG"));
    // The stored photo is pure red, but JPEG may shift the value a little, so the check asks for
    // more than 200 and not for 255.
    EXPECT_GT(QColor(Reg().V_Image.Picture().pixel(4, 4)).red(), 200);

    // The two fields the lookup does not fill here: the last visit had no category, and a badge is
    // chosen anew for each visit.
    Reg().ComboReg_Cat.SetText(QStringLiteral("VISITOR"));
    Reg().ComboReg_Badge.SetText(QStringLiteral("V01"));
    // Taken before Save, so that a second photo for a visitor who already has one would show as a
    // difference.
    const QStringList photos = FolderContents(ImagesFolder());
    SaveConfirmed();
    EXPECT_EQ(ModeWord(window->RegMode), QStringLiteral("SAVE"));
    EXPECT_EQ(FolderContents(ImagesFolder()), photos);
}

TEST_F(CheckInTest, AVisitorStillOnSiteIsRefusedWithTheBadgeWorn)
{
    // The visit on site is stored under a 16-character number whose first twelve are the number
    // typed here. The lookup must still see it as the same visitor, or one person could be checked
    // in twice.
    OnSite(QStringLiteral("8001010155551234"), QStringLiteral("Tan"), QStringLiteral("V03"));
    boxes->Expect(
        Box(QStringLiteral("This Visitor is still not Register Out\r\n(Badge No is V03)"), forms::VbExclamation));
    StartCheckIn(Card);
    // The refused number is cleared and the box keeps the focus, with the entry still open, so
    // another number can be typed at once.
    EXPECT_EQ(Reg().ComboReg_Id.Text(), QString());
    EXPECT_TRUE(Reg().ComboReg_Id.HasFocus());
    EXPECT_EQ(ModeWord(window->RegMode), QStringLiteral("NEW"));
}

TEST_F(CheckInTest, ABlackListedVisitorIsWarnedAndTheCheckInGoesOn)
{
    MasterRow(Card, QStringLiteral("Tan")).Insert();
    BlackListedRow(Card).Insert();
    boxes->Expect(Box(QStringLiteral("Record exist in Black-Listed Master."), forms::VbExclamation));
    StartCheckIn(Card);
    // The badge list and the move to the name box show that the lookup ran to its end after the
    // warning.
    EXPECT_EQ(Reg().ComboReg_Badge.ListCount(), 3);
    EXPECT_TRUE(Reg().TxtReg_Name.HasFocus());
}

// The lookup offers the free badges; the badge box of a check-in offers
// every badge, a worn one to be refused by the name box and by Save.
TEST_F(CheckInTest, TheBadgeBoxOfACheckInListsEveryBadge)
{
    OnSite(QStringLiteral("900202026666"), QStringLiteral("Worn"), QStringLiteral("V03"));
    // Reads the list afresh at each call, because the box is refilled between the two checks.
    const auto list = [this] {
        QStringList badges;
        for (int i = 0; i < Reg().ComboReg_Badge.ListCount(); ++i)
            badges << Reg().ComboReg_Badge.List(i);
        return badges;
    };
    StartCheckIn(Card);
    EXPECT_EQ(list(), (QStringList{"V01", "V02"}));
    // Entering the box replaces the two free badges with all three.
    FocusTo(Reg().ComboReg_Badge);
    EXPECT_EQ(list(), (QStringList{"V01", "V02", "V03"}));
    Reg().ComboReg_Badge.SetText(QStringLiteral("V03"));
    boxes->Expect(Box(QStringLiteral("Badge Number Has Been Used!"), forms::VbExclamation));
    // Leaving for the name box is what checks the badge. The focus is sent back, so the worn badge
    // cannot be passed over.
    FocusTo(Reg().TxtReg_Name);
    EXPECT_TRUE(Reg().ComboReg_Badge.HasFocus());
}

TEST_F(CheckInTest, ANumberThatCannotNameAPhotoIsRefusedBeforeAnyQuery)
{
    // One case for each rule: a slash, two dots, and a control character.
    for (const QString &bad : {QStringLiteral("8001/0101"), QStringLiteral("..8001"), QStringLiteral("8001\x01")}) {
        Click(Reg().CmdNewReg);
        Reg().ComboReg_Id.SetText(bad);
        boxes->Expect(Box(QStringLiteral("System will not allow / \\ .. or control characters in the Identification "
                                         "Number!"),
                          forms::VbExclamation));
        {
            // Set to make the first database call fail. If it has not fired after the focus moved,
            // no call was made at all. The block limits it to that move, so the Cancel below is
            // free to use the database.
            db::testing::FailNthCall anyQuery(1);
            FocusTo(Reg().TxtReg_Name);
            EXPECT_FALSE(anyQuery.Fired()) << bad.toStdString();
        }
        EXPECT_TRUE(Reg().ComboReg_Id.HasFocus());
        // Emptied and cancelled so that the next round starts from a fresh entry.
        Reg().ComboReg_Id.SetText(QString());
        Click(Reg().CmdCancelReg);
    }
    // The apostrophe has a message of its own, so it is tried apart from the loop.
    boxes->Expect(Box(QStringLiteral("System will not allow ' in the Identification Number!"), forms::VbExclamation));
    Click(Reg().CmdNewReg);
    Reg().ComboReg_Id.SetText(QStringLiteral("8001'0101"));
    db::testing::FailNthCall anyQuery(1);
    FocusTo(Reg().TxtReg_Name);
    EXPECT_FALSE(anyQuery.Fired());
}

// A field of a check-in that Save refuses, and the warning it gives.
struct Refusal {
    // Becomes part of the test's name, so it may hold letters and digits only and must differ
    // between cases.
    const char *name;
    const char *badge, *category, *department, *contact;
    const char *message;
    const char *field; // the control that gets the focus
};

// Joins the open registration window with the table of cases below; each case runs as a test of
// its own.
class SaveRefusalTest : public CheckInTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SaveRefusalTest, TheFieldIsNamedAndNothingIsWritten)
{
    const Refusal &c = GetParam();
    // Puts V03 on another visitor, which the BadgeWorn case needs. The other cases run with it
    // too, as they use other badges.
    OnSite(QStringLiteral("900202026666"), QStringLiteral("Worn"), QStringLiteral("V03"));
    StartCheckIn(Card);
    FillVisit(QLatin1String(c.badge), QLatin1String(c.category));
    // Set after FillVisit, so that the values of the case are the ones Save sees.
    Reg().ComboReg_Dept.SetText(QLatin1String(c.department));
    Reg().TxtReg_Contact.SetText(QLatin1String(c.contact));
    // Taken after the other visitor's row went in, so only what Save writes could make a
    // difference.
    const QStringList before = TableContents(VisitTables);
    // The warning is the only box queued. The question "Confirm To Save?" is not, because the
    // checks come before it.
    boxes->Expect(Box(QLatin1String(c.message), forms::VbExclamation));
    Click(Reg().CmdSaveReg);
    EXPECT_TRUE(forms::testing::FindControl(*window, QLatin1String(c.field)).HasFocus());
    EXPECT_EQ(ModeWord(window->RegMode), QStringLiteral("NEW"));
    EXPECT_EQ(TableContents(VisitTables), before);
}

// Each case spoils one field and leaves the others valid, so the message can only come from that
// field. A contact of two blanks counts as blank, and an apostrophe in the department gets its own
// message instead of "Does Not Exist".
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveRefusalTest,
    ::testing::Values(
        Refusal{"BadgeWorn", "V03", "VISITOR", "ADM", "555", "Badge Number Has Been Used!", "ComboReg_Badge"},
        Refusal{"UnknownBadge", "X99", "VISITOR", "ADM", "555", "Badge Number Does Not Exist.", "ComboReg_Badge"},
        Refusal{"UnknownCategory", "V01", "TOURIST", "ADM", "555", "Invalid Category!", "ComboReg_Cat"},
        Refusal{"UnknownDepartment", "V01", "VISITOR", "XYZ", "555", "Department Code Does Not Exist.",
                "ComboReg_Dept"},
        Refusal{"NoContact", "V01", "VISITOR", "ADM", "  ", "Contact # Cannot Be Blank!", "TxtReg_Contact"},
        Refusal{"ApostropheInDepartment", "V01", "VISITOR", "A'M", "555",
                "System will not allow ' in the Department Code!", "ComboReg_Dept"}),
    [](const auto &p) { return std::string(p.param.name); });

TEST_F(CheckInTest, NoToTheConfirmationLeavesTheCheckInPendingAndTheCameraOn)
{
    StartCheckIn(Card);
    FillVisit(QStringLiteral("V01"));
    // No must leave everything as it was: the entry open, no row stored, and the camera still
    // running for another try.
    boxes->Expect(Box(QStringLiteral("Confirm To Save?"), forms::VbQuestion, forms::VbNo));
    Click(Reg().CmdSaveReg);
    EXPECT_EQ(ModeWord(window->RegMode), QStringLiteral("NEW"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Registration")).ToLong(), 0);
    EXPECT_TRUE(Reg().V_Video.Visible());
    EXPECT_EQ(Reg().V_Video.DeviceIndex(), 0);
    // Cancel hides the camera, which lets it go.
    Click(Reg().CmdCancelReg);
    EXPECT_EQ(Reg().V_Video.DeviceIndex(), -1);
}

TEST_F(CheckInTest, ACategoryAskingForTrainingAsksBeforeSaving)
{
    // The training ended yesterday, which brings up the second question for the category CONTRACT.
    SafetyTrainingRow(Card, 1, Today.addDays(-1)).Insert();
    StartCheckIn(Card);
    FillVisit(QStringLiteral("V01"), QStringLiteral("CONTRACT"));
    const QString question = QStringLiteral("Safety Training effective period is expired.\r\rContinue Saving "
                                            "Registration process? ");
    // The boxes come in this order: the confirmation first, then the training. Yes to the first
    // does not save when the second is answered No.
    boxes->Expect(Box(QStringLiteral("Confirm To Save?"), forms::VbQuestion, forms::VbYes));
    boxes->Expect(Box(question, forms::VbQuestion, forms::VbNo));
    Click(Reg().CmdSaveReg);
    EXPECT_EQ(ModeWord(window->RegMode), QStringLiteral("NEW"));
    EXPECT_TRUE(Reg().cmdSTraining.Enabled());

    // The training window is handed the number, name, company and contact of the entry, so they
    // need not be typed again. The script has to be in place before the button is clicked.
    windows->On<FakeSafetyTraining>([](FakeSafetyTraining &w) {
        EXPECT_EQ(w.given, (QStringList{"800101015555", "Tan Ah Kow", "Acme Works", "555-0101"}));
    });
    Click(Reg().cmdSTraining);

    // A second Save asks both questions again. Yes to the training question saves although the
    // training is still out of date: the desk may overrule it.
    boxes->Expect(Box(QStringLiteral("Confirm To Save?"), forms::VbQuestion, forms::VbYes));
    boxes->Expect(Box(question, forms::VbQuestion, forms::VbYes));
    Click(Reg().CmdSaveReg);
    EXPECT_EQ(ModeWord(window->RegMode), QStringLiteral("SAVE"));
}

TEST_F(CheckInTest, WithoutAnImagesFolderANewVisitorIsNotCheckedIn)
{
    // A path of one blank counts as no folder.
    EXPECT_TRUE(WriteIniValue(QStringLiteral("Images Folder"), QStringLiteral("Path"), QStringLiteral(" ")));
    StartCheckIn(Card);
    FillVisit(QStringLiteral("V01"));
    boxes->Expect(Box(QStringLiteral("Confirm To Save?"), forms::VbQuestion, forms::VbYes));
    // The missing folder is reported after the confirmation, yet neither a visit nor a Master row
    // may remain.
    boxes->Expect(Box(QStringLiteral("Failed to get image folder path."), forms::VbExclamation));
    Click(Reg().CmdSaveReg);
    EXPECT_EQ(ModeWord(window->RegMode), QStringLiteral("NEW"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Registration")).ToLong(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Master")).ToLong(), 0);
}

TEST_F(CheckInTest, ACameraThatFailsIsReportedAndTheVisitorCheckedInWithoutAPhoto)
{
    // Lasts until the end of the test, so the grab made during Save is the one that fails.
    capture::testing::SimulatedFault fault(capture::testing::SimulatedFault::Step::Grab);
    StartCheckIn(Card);
    FillVisit(QStringLiteral("V01"));
    boxes->Expect(Box(QStringLiteral("Confirm To Save?"), forms::VbQuestion, forms::VbYes));
    boxes->Expect({QStringLiteral("Error No. : -2147220988\nDescription : Cannot capture a frame: the simulated "
                                  "device was told to fail"),
                   forms::VbOK, forms::VbCritical});
    Click(Reg().CmdSaveReg);
    // The camera's failure costs the photo but not the visit. No file may be left in the folder
    // either, not even an empty one.
    EXPECT_EQ(ModeWord(window->RegMode), QStringLiteral("SAVE"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Registration")).ToLong(), 1);
    EXPECT_EQ(QDir(ImagesFolder()).entryList(QDir::Files), QStringList());
}

TEST_F(CheckInTest, The12CharacterNumberTakesOverTheLongerFormEverywhere)
{
    // The same visitor as stored earlier, with four more characters: 8001010155551234. Master, a
    // past visit and a photo all carry the longer form before the check-in.
    const QString longer = Card + QStringLiteral("1234");
    MasterRow(longer, QStringLiteral("Tan")).Insert();
    RegistrationOutRow(longer, Today.addDays(-3), Today.addDays(-3)).Insert();
    MakeJpeg(Photo(longer), Qt::green);
    StartCheckIn(Card);
    FillVisit(QStringLiteral("V01"));
    SaveConfirmed();
    // A row is read as text with its columns parted by bars. The part before the first bar is the
    // table name and the number, with the blank before the bar still on it. With no row, value(0)
    // gives an empty string and the check fails cleanly.
    EXPECT_EQ(TableContents({"Master"}).value(0).section(u'|', 0, 0), QStringLiteral("Master: 800101015555 "));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ID FROM RegistrationOut")).ToString(), Card);
    // One file under the short number, so the photo of the longer form is not left beside it.
    EXPECT_EQ(QDir(ImagesFolder()).entryList(QDir::Files), QStringList{Card + ".jpg"});
}

TEST_F(CheckInTest, ItemsDeclaredAtTheDeskAreStoredWithTheVisit)
{
    StartCheckIn(Card);
    FillVisit(QStringLiteral("V01"));
    // The key is 0 and there are no lines to show, because nothing has been declared for this
    // visit yet.
    windows->On<FakeItemDeclarationIn>([](FakeItemDeclarationIn &w) {
        EXPECT_EQ(w.currentKeyId, 0);
        EXPECT_EQ(w.given.value(0), QStringLiteral("800101015555"));
        EXPECT_EQ(w.shownLines, QStringList());
        w.OkWith({QStringLiteral("Laptop"), QStringLiteral("Camera")});
    });
    Click(Reg().cmdItemDeclaration);
    // The lines are only held by the window at this point; Save writes them together with the
    // visit.
    EXPECT_TRUE(Reg().ItemDeclarationChanged);
    SaveConfirmed();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ItemDeclaration_Details")).ToLong(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IDNo FROM ItemDeclaration_Master")).ToString(), Card);
    EXPECT_EQ(Reg().ItemDeclarationIdNo, QString());
}

} // namespace
} // namespace desk::testing
