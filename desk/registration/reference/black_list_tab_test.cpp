// The Black-Listed tab: listing a visitor with the camera's photo, the
// check-in's warning until the release, the lookup by the 12-character rule,
// the search, and a save that fails at any database call leaving nothing.

#include "desk/registration/reference/reference_tab_test_support.h"

#include "desk/base/session.h"
#include "desk/common/pending_photo.h"
#include "desk/testing/boxes.h"
#include "desk/testing/rows.h"
#include "desk/testing/snapshot.h"
#include "platform/core/datetime_format.h"
#include "platform/core/runtime_error.h"
#include "platform/db/connection.h"
#include "platform/db/fault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace desk::testing {
namespace {

using forms::testing::CaptionsThatDoNotFit;
using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::SelectTab;
using forms::testing::Type;

// No test stores a Master row for this number beforehand, so the identity lookup finds nothing and
// a save has to create the visitor too.
const QString Unknown = QStringLiteral("900303037777");
const QString Warning = QStringLiteral("Record exist in Black-Listed Master.");

// Each test drives the tab through its controls and then reads the tables and the images folder.
// Expected message boxes are queued on boxes before the action that raises them.
class BlackListTest : public ReferenceTabTest {
protected:
    // 4 is the tab's index in TABSMSENTRY, the same one CheckInAtTheDesk returns to.
    BlackListTest() : ReferenceTabTest(4) {}
    registration::BlackListedTab &Tab() { return window->tabBlack; }
    QString Mode() const { return ModeWord(window->BlackMode); }
    // New, the number typed and the identity box left for the name.
    void StartNew(const QString &id)
    {
        Click(Tab().CmdNewBlack);
        Type(Tab().ComboBlack_Id, id);
        // Moving the focus runs two handlers in order: the identity box's LostFocus looks the
        // number up, then the Name box's GotFocus refuses a number already listed. A box the
        // second one raises must be expected before StartNew is called.
        FocusTo(Tab().TxtBlack_Name);
    }
    void Fill()
    {
        Tab().TxtBlack_Name.SetText(QStringLiteral("Lim Bad"));
        Tab().TxtBlack_Company.SetText(QStringLiteral("Shady Co"));
        Tab().TxtBlack_Contact.SetText(QStringLiteral("555-0909"));
        Tab().txtBlack_action.SetText(QStringLiteral("Barred from site"));
    }
    void Save(const QString &question) { SaveWith(Tab().CmdSaveBlack, question); }
    // Counts entries in force. A released entry keeps its row with PURGE 'Y', so 0 here does not
    // mean that the row is gone.
    long Active(const QString &id)
    {
        return Count(QStringLiteral("SELECT count(*) FROM BlackListed WHERE Id = ? AND PURGE = 'N'"), {id});
    }
    // A check-in of the number at tab 0 up to its lookup, then let go.
    void CheckInAtTheDesk(const QString &id, bool warned)
    {
        SelectTab(window->TABSMSENTRY, 0);
        // Queued before StartCheckIn because the warning comes up during the lookup itself, not at
        // a later save.
        if (warned)
            boxes->Expect(Box(Warning, forms::VbExclamation));
        StartCheckIn(id);
        Click(Reg().CmdCancelReg);
        // Back to the Black-Listed tab, so that the clicks that follow in a test reach its
        // controls.
        SelectTab(window->TABSMSENTRY, 4);
    }
    void Search(const QString &letter, const QString &value)
    {
        // The order matters. The letter and the move into the list box fill the list, and for N
        // and C that also opens the lookup recordset which FindListed requires. The value goes in
        // after the fill, and the click then searches for it.
        Type(Tab().TxtBlack_SearchType, letter);
        FocusTo(Tab().ComboBlack_Search);
        Tab().ComboBlack_Search.SetText(value);
        Click(Tab().CmdBlack_Search);
    }
};

TEST_F(BlackListTest, AnUnknownVisitorIsListedWithTheCamerasPhotoAndWarnedOfUntilReleased)
{
    EXPECT_EQ(CaptionsThatDoNotFit(*window), QStringList());
    StartNew(Unknown);
    // Nobody typed these: New fills in the session's user and the current time, 14:30 on the
    // test's clock, shown as 02:30 PM.
    EXPECT_EQ(Tab().TXTBLACK_KEYEDBY.Text(), QStringLiteral("GUARD"));
    EXPECT_EQ(Tab().txtBlack_time.Text(), QStringLiteral("02:30 PM"));
    Fill();
    Save(QStringLiteral("Confirm To Save?"));
    EXPECT_EQ(Mode(), QStringLiteral("SAVE"));
    EXPECT_EQ(Active(Unknown), 1);
    // The number had no visitor row, so the save stores one from the typed name along with the
    // entry.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name FROM Master WHERE Id = ?"), {Unknown}).ToString(), "Lim Bad");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT KeyedBy FROM BlackListed")).ToString(), "GUARD");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Action FROM BlackListed")).ToString(), "Barred from site");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT dateblk FROM BlackListed")).ToDate(), Today);
    // The time makes a round trip through the box's text: 14:30 is shown as 02:30 PM and parsed
    // back to 14:30 for the table.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TIMEBLK FROM BlackListed")).ToTime(), QTime(14, 30));
    // The photo is in the configured images folder, and the camera let go.
    EXPECT_TRUE(QFileInfo::exists(Photo(Unknown)));
    // A count of one shows that the photo is the sole file, with no working copy left beside it.
    EXPECT_EQ(FolderContents(ImagesFolder()).size(), 1);
    EXPECT_TRUE(Tab().v_image1.Visible());
    EXPECT_FALSE(Tab().v_video1.Visible());
    // An index below zero means that no camera device is connected. The still image has taken the
    // place of the live picture.
    EXPECT_LT(Tab().v_video1.DeviceIndex(), 0);

    CheckInAtTheDesk(Unknown, true);
    // At the desk the listed visitor's photo shows too.
    EXPECT_FALSE(Reg().V_Image.Picture().isNull());

    // Each search letter finds the entry.
    for (auto [letter, value] : {std::pair{"I", Unknown}, std::pair{"N", QStringLiteral("Lim Bad(Shady Co)")},
                                 std::pair{"C", QStringLiteral("Shady Co(Lim Bad)")}}) {
        SCOPED_TRACE(letter);
        // Empties the boxes first, so the texts checked below must come from this search and not
        // from the previous letter's.
        Tab().InitialBlack();
        Search(QLatin1String(letter), value);
        EXPECT_EQ(Tab().ComboBlack_Id.Text(), Unknown);
        EXPECT_EQ(Tab().TxtBlack_Name.Text(), QStringLiteral("Lim Bad"));
        EXPECT_TRUE(Tab().CmdBlack_capture.Enabled());
        // A search shows the entry without starting an edit: Save stays disabled and the mode goes
        // back to NORMAL, while recapture is offered.
        EXPECT_FALSE(Tab().CmdSaveBlack.Enabled());
        EXPECT_EQ(Mode(), QStringLiteral("NORMAL"));
    }

    // The release: an edit with Yes; then the visitor passes the check-in.
    Click(Tab().CmdEditBlack);
    // Starting the edit emptied the boxes, so the number is typed again. Leaving the identity box
    // then loads the stored entry.
    Type(Tab().ComboBlack_Id, Unknown);
    FocusTo(Tab().TxtBlack_Name);
    EXPECT_EQ(Tab().TxtBlack_Company.Text(), QStringLiteral("Shady Co"));
    EXPECT_EQ(Tab().txtBlack_Date.Text(), QStringLiteral("05 Mar 2026"));
    // Setting the option from code runs its Click handler as a user's click would, and that
    // handler writes today's date into the release box.
    Tab().optYes.SetValue(true);
    EXPECT_EQ(Tab().txtReleaseDate.Text(), QStringLiteral("05 Mar 2026"));
    Save(QStringLiteral("Confirm To Update?"));
    EXPECT_EQ(Active(Unknown), 0);
    // The row is still there to be read: a release marks the entry and dates it instead of
    // deleting it.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DateRelease FROM BlackListed")).ToDate(), Today);
    CheckInAtTheDesk(Unknown, false);
}

// The new entry's photo is taken with the database free: another desk's
// write while the camera grabs and the frame is written is stored at once.
TEST_F(BlackListTest, AnotherDeskWritesWhileTheNewEntrysPhotoIsTaken)
{
    db::Connection other;
    // A short timeout makes a write blocked by a lock fail within the test instead of waiting for
    // the save to finish.
    other.SetCommandTimeout(1);
    other.Open(DbConnection().ConnectionString());
    // Starts as a text that fails the check below, so a callback that did not run cannot pass for
    // a write that succeeded. Success empties it and an error leaves its description.
    QString otherDesk = QStringLiteral("not run");
    // Has to be in place before Save, since the callback runs from inside the save while the photo
    // is being taken. Taken() then confirms that this happened once.
    WhilePhotoTaken during([&] {
        try {
            other.Execute(QStringLiteral("INSERT INTO Master (Id, Name) VALUES ('OTHER DESK', 'At The Gate')"));
            otherDesk.clear();
        } catch (const core::RuntimeError &e) {
            otherDesk = e.Description();
        }
    });
    StartNew(Unknown);
    Fill();
    Save(QStringLiteral("Confirm To Save?"));
    EXPECT_EQ(during.Taken(), 1);
    EXPECT_EQ(otherDesk, QString());
    EXPECT_EQ(Active(Unknown), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Master WHERE Id = 'OTHER DESK'")), 1);
    EXPECT_TRUE(QFileInfo::exists(Photo(Unknown)));
}

TEST_F(BlackListTest, AKnownVisitorIsFoundByTheCardNumberAndGetsNoNewPhoto)
{
    // Four characters after the 12 of the card number make 16, the most the identity box keeps, so
    // the full stored form still fits.
    const QString longer = Card + QStringLiteral("1234");
    // The contact is stored as Null on purpose: it has to come up as an empty text and not stop
    // the lookup.
    MasterRow(longer, QStringLiteral("Tan Ah Kow"))
        .Set(QStringLiteral("Company"), QStringLiteral("Acme Works"))
        .Set(QStringLiteral("contact"), core::Value())
        .Insert();
    StartNew(Card);
    // The 12 characters found the longer stored number, which replaces them.
    EXPECT_EQ(Tab().ComboBlack_Id.Text(), longer);
    EXPECT_EQ(Tab().TxtBlack_Name.Text(), QStringLiteral("Tan Ah Kow"));
    EXPECT_EQ(Tab().TxtBlack_Contact.Text(), QString());
    Save(QStringLiteral("Confirm To Save?"));
    EXPECT_EQ(Active(longer), 1);
    // The visitor row was there already, so the save adds the entry alone: Master still has one
    // row and the images folder stays empty.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Master")), 1);
    EXPECT_EQ(FolderContents(ImagesFolder()), QStringList());

    // A number listed already is refused at the Name box and at Save.
    boxes->Expect(Box(QStringLiteral("Record already Exist."), forms::VbExclamation));
    StartNew(longer);
    Fill();
    // At Save the question comes first and the duplicate check after the Yes, so the boxes are
    // expected in that order. The refusal leaves the first entry alone and the mode at NEW, so the
    // number can still be corrected.
    boxes->Expect(Box(QStringLiteral("Confirm To Save?"), forms::VbQuestion, forms::VbYes));
    boxes->Expect(Box(QStringLiteral("Record already Exist."), forms::VbExclamation));
    Tab().CmdSaveBlack_Click();
    EXPECT_EQ(Active(longer), 1);
    EXPECT_EQ(Mode(), QStringLiteral("NEW"));

    // "I" finds it by its card number too; a Null keyed-by reads as empty.
    Click(Tab().CmdCancelBlack);
    DbConnection().Execute(QStringLiteral("UPDATE BlackListed SET KeyedBy = NULL"));
    // No stored Id equals the 12 characters, so the exact filter comes out empty. FindListed then
    // drops the filter and takes the row which the 12-character rule had opened, the one with the
    // longer number.
    Search(QStringLiteral("I"), Card);
    EXPECT_EQ(Tab().ComboBlack_Id.Text(), longer);
    EXPECT_EQ(Tab().TXTBLACK_KEYEDBY.Text(), QString());
}

TEST_F(BlackListTest, TheSearchListsOnlyVisitorsWithAnEntryInForce)
{
    // Three cases: A1 has an entry in force, B2 a released one and C3 none. A1 alone may appear in
    // the list.
    MasterRow(QStringLiteral("A1"), QStringLiteral("Ali")).Set(QStringLiteral("Company"), "Acme").Insert();
    MasterRow(QStringLiteral("B2"), QStringLiteral("Bob")).Set(QStringLiteral("Company"), "Beta").Insert();
    MasterRow(QStringLiteral("C3"), QStringLiteral("Cat")).Insert();
    BlackListedRow(QStringLiteral("A1")).Insert();
    BlackListedRow(QStringLiteral("B2")).Set(QStringLiteral("PURGE"), QStringLiteral("Y")).Insert();
    // The lower-case letter also checks that the box turns it into the capital which the search
    // compares with.
    Type(Tab().TxtBlack_SearchType, QStringLiteral("n"));
    EXPECT_EQ(Tab().TxtBlack_SearchType.Text(), QStringLiteral("N"));
    FocusTo(Tab().ComboBlack_Search);
    ASSERT_EQ(Tab().ComboBlack_Search.ListCount(), 1);
    EXPECT_EQ(Tab().ComboBlack_Search.List(0), QStringLiteral("Ali(Acme)"));
    // A value typed by hand must be the listed form exactly.
    Tab().ComboBlack_Search.SetText(QStringLiteral("Ali"));
    // "Ali" is the name without its company, while the list holds "Ali(Acme)". No listed visitor
    // matches, so the search ends with this message.
    boxes->Expect(Box(QStringLiteral("Record Does Not Exist."), forms::VbExclamation));
    Click(Tab().CmdBlack_Search);
    EXPECT_EQ(Mode(), QStringLiteral("NORMAL"));
}

TEST_F(BlackListTest, EditAndDeleteNeedAnEntryAndDeleteLeavesTheVisitor)
{
    // With no entry in the table both buttons warn before an entry starts, which is why the mode
    // is still NORMAL afterwards.
    boxes->Expect(Box(QStringLiteral("No record(s) can be found for EDIT"), forms::VbExclamation));
    Click(Tab().CmdEditBlack);
    boxes->Expect(Box(QStringLiteral("No record(s) can be found for DELETE"), forms::VbExclamation));
    Click(Tab().CmdDelBlack);
    EXPECT_EQ(Mode(), QStringLiteral("NORMAL"));

    MasterRow(Card, QStringLiteral("Tan")).Set(QStringLiteral("Company"), "Acme").Insert();
    BlackListedRow(Card).Insert();
    Click(Tab().CmdDelBlack);
    Type(Tab().ComboBlack_Id, Card);
    FocusTo(Tab().TxtBlack_Name);
    EXPECT_EQ(Tab().TxtBlack_Name.Text(), QStringLiteral("Tan"));
    // Both the Name box and the Save button lock the fields in delete mode. The check is made with
    // the focus on Save, where the delete is about to be confirmed.
    FocusTo(Tab().CmdSaveBlack);
    EXPECT_FALSE(Tab().ComboBlack_Id.Enabled());
    Save(QStringLiteral("Confirm To Delete?"));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM BlackListed")), 0);
    // Deleting takes the entry away and leaves the visitor's Master row.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Master")), 1);
}

// "On" browses the entries in force by number as they are at each step: an
// entry listed, released or deleted at another desk meanwhile is shown, or
// passed over, at the next move; the ends say nothing.
TEST_F(BlackListTest, BrowsingSeesWhatAnotherDeskListedReleasedOrDeletedMeanwhile)
{
    // The numbers rise from ann to dee, so the order of the browse can be told from the names. dee
    // has a visitor row but no entry yet.
    const QString ann = QStringLiteral("800101011111"), ben = QStringLiteral("800202022222"),
                  cal = QStringLiteral("800303033333"), dee = QStringLiteral("800404044444");
    for (const QString &id : {ann, ben, cal, dee})
        MasterRow(id, QStringLiteral("Name ") + id.right(1)).Insert();
    for (const QString &id : {ann, ben, cal})
        BlackListedRow(id).Insert();
    // This released entry sorts between ann and ben. If the browse did not pass it over, the first
    // Next would stop on it instead of on ben.
    BlackListedRow(QStringLiteral("800150015555")).Set(QStringLiteral("PURGE"), QStringLiteral("Y")).Insert();
    const auto shown = [this] { return Tab().ComboBlack_Id.Text() + QLatin1Char('|') + Tab().TxtBlack_Name.Text(); };

    Tab().BlackOptionOn.SetValue(true);
    EXPECT_EQ(Mode(), QStringLiteral("NORMAL"));
    EXPECT_EQ(Tab().ComboBlack_Id.ListCount(), 3);
    // The first entry is current but not shown.
    EXPECT_EQ(shown(), QStringLiteral("|"));
    // The browse stands on ann although the boxes are empty, so one Next goes to ben.
    Click(Tab().CmdNextBlack);
    EXPECT_EQ(shown(), ben + QStringLiteral("|Name 2"));

    db::Connection other;
    other.Open(DbConnection().ConnectionString());
    // ben is on the screen while the entries around it change: cal after it is deleted, ann before
    // it is released and dee is newly listed at the end.
    other.Execute(QStringLiteral("DELETE FROM BlackListed WHERE Id = ?"), {cal});
    other.Execute(QStringLiteral("UPDATE BlackListed SET PURGE = 'Y' WHERE Id = ?"), {ann});
    other.Execute(QStringLiteral("INSERT INTO BlackListed (Id, PURGE, dateblk, TIMEBLK) VALUES (?, 'N', ?, ?)"),
                  {dee, QDate(2026, 2, 1), QTime(9, 15)});

    struct Step {
        // A pointer to member lets the table name a button without a window. It is applied to the
        // open tab in the loop.
        forms::CommandButton registration::BlackListedTab::*button;
        QString shown;
    };
    // From ben, Next passes over the deleted cal to dee. A second Next leaves dee shown, and the
    // Prev after it lands on dee again, not on ben. Top goes to ben because ann is released, Prev
    // stays there, and End returns to dee.
    const Step steps[] = {
        {&registration::BlackListedTab::CmdNextBlack, dee + QStringLiteral("|Name 4")},
        {&registration::BlackListedTab::CmdNextBlack, dee + QStringLiteral("|Name 4")},
        {&registration::BlackListedTab::CmdPrevBlack, dee + QStringLiteral("|Name 4")},
        {&registration::BlackListedTab::CmdTopBlack, ben + QStringLiteral("|Name 2")},
        {&registration::BlackListedTab::CmdPrevBlack, ben + QStringLiteral("|Name 2")},
        {&registration::BlackListedTab::CmdEndBlack, dee + QStringLiteral("|Name 4")},
    };
    for (const Step &s : steps) {
        Click(Tab().*s.button);
        EXPECT_EQ(shown(), s.shown);
    }
    // The last step left dee on the screen, so these are the date and time which the other
    // connection stored, not the test's current ones.
    EXPECT_EQ(Tab().txtBlack_time.Text(), QStringLiteral("09:15 AM"));
    EXPECT_EQ(Tab().txtBlack_Date.Text(), QStringLiteral("01 Feb 2026"));
    EXPECT_TRUE(Tab().optNo.Value());
    Tab().BlackOptionOff.SetValue(true);
    EXPECT_FALSE(Tab().CmdNextBlack.Enabled());
}

// An answer of No to the confirmation writes nothing and lets the camera go.
TEST_F(BlackListTest, ANewEntryNotConfirmedStopsTheLivePicture)
{
    StartNew(Unknown);
    Fill();
    boxes->Expect(Box(QStringLiteral("Confirm To Save?"), forms::VbQuestion, forms::VbNo));
    Click(Tab().CmdSaveBlack);
    // The entry stays open after a No, with its fields still filled, so the second Save below
    // needs no retyping.
    EXPECT_EQ(Mode(), QStringLiteral("NEW"));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM BlackListed")), 0);
    EXPECT_FALSE(Tab().v_video1.Visible());
    EXPECT_LT(Tab().v_video1.DeviceIndex(), 0);
    // Save can be pressed again.
    Save(QStringLiteral("Confirm To Save?"));
    EXPECT_EQ(Active(Unknown), 1);
}

TEST_F(BlackListTest, RecaptureRetakesTheShownEntrysPhotoOnlyWhenBothQuestionsAreAnsweredYes)
{
    MasterRow(Card, QStringLiteral("Tan")).Set(QStringLiteral("Company"), "Acme").Insert();
    BlackListedRow(Card).Insert();
    // A search is enough to enable recapture; no edit has been started here.
    Search(QStringLiteral("I"), Card);
    ASSERT_TRUE(Tab().CmdBlack_capture.Enabled());
    boxes->Expect(Box(QStringLiteral("Confirm To Recapture?"), forms::VbQuestion, forms::VbYes));
    // The first Yes starts the camera and this No drops the picture, so the camera must be let go
    // and no file written.
    boxes->Expect(Box(QStringLiteral("Confirm To Capture?"), forms::VbQuestion, forms::VbNo));
    Click(Tab().CmdBlack_capture);
    EXPECT_LT(Tab().v_video1.DeviceIndex(), 0);
    EXPECT_FALSE(QFileInfo::exists(Photo(Card)));

    boxes->Expect(Box(QStringLiteral("Confirm To Recapture?"), forms::VbQuestion, forms::VbYes));
    boxes->Expect(Box(QStringLiteral("Confirm To Capture?"), forms::VbQuestion, forms::VbYes));
    Tab().CmdBlack_capture_Click();
    EXPECT_TRUE(QFileInfo::exists(Photo(Card)));
    EXPECT_EQ(FolderContents(ImagesFolder()).size(), 1);
    // A finished recapture disables its button again, while a still image takes the place of the
    // live picture.
    EXPECT_FALSE(Tab().CmdBlack_capture.Enabled());
    EXPECT_TRUE(Tab().v_image1.Visible());
    EXPECT_LT(Tab().v_video1.DeviceIndex(), 0);

    // An empty identity box gives the photo no number to be stored under, so the handler refuses
    // with a message.
    Tab().ComboBlack_Id.SetText(QString());
    boxes->Expect(Box(QStringLiteral("Invalid Entry!"), forms::VbExclamation));
    Tab().CmdBlack_capture_Click();
}

TEST_F(BlackListTest, ASaveFailingAtAnyDatabaseCallLeavesTablesAndPhotosAsTheyWere)
{
    MasterRow(Card, QStringLiteral("Tan")).Set(QStringLiteral("Company"), "Acme").Insert();
    BlackListedRow(Card).Insert();
    const QStringList tables = {QStringLiteral("BlackListed"), QStringLiteral("Master")};
    // Answers the boxes of every round, since how many come up depends on which call fails.
    YesToEverything answers;
    // A new visitor (photo and Master row), an edit and a delete.
    const std::vector<std::pair<const char *, std::function<void()>>> saves = {
        {"new",
         [&] {
             StartNew(Unknown);
             Fill();
         }},
        {"edit",
         [&] {
             Click(Tab().CmdEditBlack);
             Type(Tab().ComboBlack_Id, Card);
             FocusTo(Tab().TxtBlack_Name);
             Tab().optYes.SetValue(true);
         }},
        {"delete",
         [&] {
             Click(Tab().CmdDelBlack);
             Type(Tab().ComboBlack_Id, Card);
             FocusTo(Tab().TxtBlack_Name);
         }},
    };
    for (const auto &[name, prepare] : saves) {
        // The last round of each kind succeeds and changes the tables, so the next kind starts
        // again from one visitor with one entry and no photos.
        DbConnection().Execute(QStringLiteral("DELETE FROM BlackListed"));
        DbConnection().Execute(QStringLiteral("DELETE FROM Master"));
        for (const QString &file : QDir(ImagesFolder()).entryList(QDir::Files))
            QFile::remove(ImagesFolder() + u'/' + file);
        MasterRow(Card, QStringLiteral("Tan")).Set(QStringLiteral("Company"), "Acme").Insert();
        BlackListedRow(Card).Insert();
        // One snapshot serves all the rounds of a kind, because each failed save has to leave
        // exactly this state for the next one.
        const QStringList before = TableContents(tables);
        const QStringList photos = FolderContents(ImagesFolder());
        // The round number is the database call that fails. If a save made 7 calls, rounds 1 to 7
        // would fail one each, and round 8 would run through and end the loop.
        for (int n = 1;; ++n) {
            SCOPED_TRACE(::testing::Message() << name << ", failing call " << n);
            // Ends the test if the fault still fires at the 50th round, so the loop cannot run
            // without end.
            ASSERT_LT(n, 50);
            // A newly opened window each round keeps the mode and boxes of a failed save out of
            // the next one.
            Open();
            SelectTab(window->TABSMSENTRY, 4);
            // Runs before the fault is set, so the calls of the lookups are not counted and n
            // refers to the save alone.
            prepare();
            bool fired = false;
            {
                // The block ends the fault before the tables are compared, since those queries
                // would count as calls too. Fired() is read while the object still exists.
                db::testing::FailNthCall fail(n);
                Tab().CmdSaveBlack_Click();
                fired = fail.Fired();
            }
            if (!fired) {
                EXPECT_EQ(Mode(), QStringLiteral("SAVE"));
                // Shows that the completed save does change the tables; without this, the equal
                // snapshots of the failed rounds would prove little.
                EXPECT_NE(TableContents(tables), before);
                break;
            }
            EXPECT_EQ(TableContents(tables), before);
            EXPECT_EQ(FolderContents(ImagesFolder()), photos);
            EXPECT_LT(Tab().v_video1.DeviceIndex(), 0);
        }
    }
}

} // namespace
} // namespace desk::testing
