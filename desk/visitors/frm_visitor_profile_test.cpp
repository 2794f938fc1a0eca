/*
 * Drives the visitor profile window with clicks and typing and compares the Master rows, the files
 * in the images folder, the window's state and its message boxes afterwards. The fixture logs a
 * clerk in, sets up the images folder and a default picture, and stores three visitors; a test
 * adds its own rows and photos and then opens the window. Message boxes are expected before the
 * click that raises them, because the click runs the whole handler, question included, before it
 * returns.
 */
#include "desk/visitors/frm_visitor_profile.h"
#include "desk/visitors/visitor_test_people.h"

#include "desk/base/session.h"
#include "desk/common/settings_file.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

#include "platform/db/connection.h"
#include "platform/db/fault.h"
#include "platform/db/recordset.h"

#include <QDir>
#include <QFile>

namespace {

using desk::DbConnection;
using desk::testing::Box;
using desk::testing::InjectedFailureBox;
using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::Type;

using Profile = desk::FrmVisitorProfile;

using desk::visitors::testing::Alice;
using desk::visitors::testing::Bruno;
using desk::visitors::testing::Chen;

// The window is opened by each test and not by the set-up, so that rows, photos, settings and the
// current user can be put in place before the window loads.
class ProfileTest : public desk::testing::DeskTest {
protected:
    ProfileTest() : DeskTest(Start::OpenTables) {}
    void SetUp() override
    {
        DeskTest::SetUp();
        desk::visitors::testing::LogInClerk();
        UseImagesFolder();
        // The default picture is blue and the photos the tests make are red, so ImageColour tells
        // which of the two the window loaded.
        MakeJpeg(File("Pelmo.jpg"), Qt::blue);
        desk::visitors::testing::AddVisitors(false); // Bruno without company and contact
    }
    // May be called again within a test: the new window is constructed first, and the assignment
    // then destroys the previous one.
    void Open()
    {
        window = std::make_unique<Profile>();
        window->Show();
    }
    QString Photo(const QString &id) const { return ImagesFolder() + "/" + id + ".jpg"; }
    // Hidden files are listed too, so a leftover of that kind would fail a comparison; sorting by
    // name lets whole lists be compared.
    QStringList Images() const
    {
        return QDir(ImagesFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    static QStringList Table() { return desk::visitors::testing::MasterRows(); }
    // The number, name, company and contact boxes joined by bars; four empty boxes give "|||".
    QString Shown() const
    {
        return QStringList{window->cboIdNo.Text(), window->txtVisitorName.Text(), window->txtCompany.Text(),
                           window->txtContact.Text()}
            .join('|');
    }
    // The colour at the middle of the picture V_Image holds: 'r' red, 'b' blue.
    char ImageColour() const
    {
        // Gives '-' when no picture is loaded and '?' for another colour. The limits are loose
        // because JPEG does not keep colours exact. Only the picture held is looked at, so a
        // hidden V_Image still answers.
        const QImage &image = window->V_Image.Image();
        if (image.isNull())
            return '-';
        const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
        return c.red() > 200 && c.blue() < 80 ? 'r' : c.blue() > 200 && c.red() < 80 ? 'b' : '?';
    }
    // Starts an entry in the mode of the given button. Moving the focus to the name box makes the
    // number box lose it, which is when the window looks the number up, so the other boxes are
    // filled on return if the row exists.
    void Enter(forms::CommandButton Profile::*mode, const QString &id)
    {
        Click((*window).*mode);
        Type(window->cboIdNo, id);
        FocusTo(window->txtVisitorName);
    }
    // Leaves the number box alone, so it can follow Enter without starting another lookup.
    void Fill(const QString &name, const QString &company, const QString &contact)
    {
        window->txtVisitorName.SetText(name);
        window->txtCompany.SetText(company);
        window->txtContact.SetText(contact);
    }

    // Null until Open has run; Shown, ImageColour, Enter and Fill all need it set.
    std::unique_ptr<Profile> window;
};

TEST_F(ProfileTest, OpensWithTheImageFolderMessagesTitledByTheWindow)
{
    // A path of nullopt writes no setting, an empty one stands for the real images folder, and
    // other text is written as it is. An empty message means that no box is expected.
    struct Case {
        const char *what;
        std::optional<QString> path;
        QString message;
    } cases[] = {
        {"no setting", std::nullopt, "Failed to get image folder path."},
        {"blank setting", "   ", "Failed to get image folder path."},
        {"missing folder", "/nonexistent/images", "Image folder does not exist."},
        {"the folder", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each pass starts without the settings file, so the first case finds no path and no later
        // case inherits the one before.
        QFile::remove(File("calvane.ini"));
        if (c.path) {
            EXPECT_TRUE(desk::WriteIniValue("Images Folder", "Path", c.path->isEmpty() ? ImagesFolder() : *c.path));
        }
        if (!c.message.isEmpty()) {
            // The box comes up while the window loads, so it has to be expected before Open.
            forms::testing::ExpectedBox box = Box(c.message, forms::VbExclamation);
            box.title = "Visitor Profile";
            boxes->Expect(box);
        }
        Open();
        // A missing folder is only reported: the window still opens, in the same state as with a
        // good one.
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->Mode(), "NORMAL");
        EXPECT_EQ(Shown(), "|||");
        EXPECT_TRUE(window->V_Image.Visible());
        EXPECT_TRUE(window->V_Image.Image().isNull());
        EXPECT_FALSE(window->V_Video.Visible());
        EXPECT_FALSE(window->OptionOn.Value() || window->OptionOff.Value());
        EXPECT_FALSE(window->cmdTop.Enabled());
    }
    EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(*window), QStringList());
}

TEST_F(ProfileTest, NavigationStartsPastTheLastRowAndKeepsTheBoxesPastAnEnd)
{
    // Only Chen has a photo, so red marks Chen's row and blue the other two.
    MakeJpeg(Photo(Chen), Qt::red);
    Open();
    window->OptionOn.SetValue(true);
    EXPECT_EQ(window->cboIdNo.ListCount(), 3);
    // The position can stand one place outside the rows while the boxes keep the last visitor. It
    // starts past the end, so Next shows nothing and Previous gives Chen. The second Next goes
    // past the end again with Chen still shown, so the Previous after it returns to Chen and only
    // the one after that reaches Bruno. The start works alike: after Top, Previous steps before
    // Alice, and Next comes back to Alice.
    struct Step {
        forms::CommandButton Profile::*button;
        QString shown;
        char image;
    } steps[] = {
        {&Profile::cmdNext, "|||", '-'},
        {&Profile::cmdPrevious, Chen + "|Chen Third|Third Co|555-0303", 'r'},
        {&Profile::cmdNext, Chen + "|Chen Third|Third Co|555-0303", 'r'},
        {&Profile::cmdPrevious, Chen + "|Chen Third|Third Co|555-0303", 'r'},
        {&Profile::cmdPrevious, Bruno + "|Bruno Example||", 'b'}, // no photo: the default picture
        {&Profile::cmdTop, Alice + "|Alice Sample|Sample Trading|555-0101", 'b'},
        {&Profile::cmdPrevious, Alice + "|Alice Sample|Sample Trading|555-0101", 'b'},
        {&Profile::cmdNext, Alice + "|Alice Sample|Sample Trading|555-0101", 'b'},
        {&Profile::cmdEnd, Chen + "|Chen Third|Third Co|555-0303", 'r'},
    };
    for (const Step &s : steps) {
        Click((*window).*s.button);
        EXPECT_EQ(Shown(), s.shown);
        EXPECT_EQ(ImageColour(), s.image);
    }
    // The capture box is given the shown visitor's photo path as well.
    EXPECT_EQ(window->V_Video.FrameFileName(), Photo(Chen));
    EXPECT_EQ(window->V_Video.CaptionLeft(), 5);
    window->OptionOff.SetValue(true);
    EXPECT_FALSE(window->cmdNext.Enabled());
}

TEST_F(ProfileTest, NavigationSeesWhatAnotherDeskAddedOrDeletedMeanwhile)
{
    Open();
    window->OptionOn.SetValue(true);
    Click(window->cmdEnd);
    const QString dana = "830404045004";
    // A second connection to the same database plays the other desk, so the window is not told of
    // these changes.
    db::Connection other;
    other.Open(DbConnection().ConnectionString());
    other.Execute("DELETE FROM Master WHERE Id = ?", {Bruno});
    other.Execute("INSERT INTO Master (Id, Name) VALUES (?, ?)", {dana, "Dana Fourth"});
    // Dana's number sorts after Chen's, so Next from the last row finds the new one. Two steps
    // back then pass Chen and land on Alice, since Bruno is gone.
    Click(window->cmdNext);
    EXPECT_EQ(Shown(), dana + "|Dana Fourth||");
    Click(window->cmdPrevious);
    Click(window->cmdPrevious);
    EXPECT_EQ(Shown(), Alice + "|Alice Sample|Sample Trading|555-0101");
    // The pick for an edit reads the row as another desk stored it meanwhile.
    other.Execute("UPDATE Master SET Name = ? WHERE Id = ?", {"Alice Changed", Alice});
    Enter(&Profile::cmdEdit, Alice);
    EXPECT_EQ(Shown(), Alice + "|Alice Changed|Sample Trading|555-0101");
}

TEST_F(ProfileTest, NavigationOverAnEmptyTableShowsNothing)
{
    DbConnection().Execute("DELETE FROM Master");
    Open();
    window->OptionOn.SetValue(true);
    EXPECT_EQ(window->cboIdNo.ListCount(), 0);
    // None of the four steps has a row to go to, and each must leave the boxes empty.
    for (auto button : {&Profile::cmdTop, &Profile::cmdNext, &Profile::cmdPrevious, &Profile::cmdEnd})
        Click((*window).*button);
    EXPECT_EQ(Shown(), "|||");
}

TEST_F(ProfileTest, NewVisitorIsStoredTrimmedWithoutARightsCheck)
{
    // The user has neither the modify nor the delete right, so a successful save shows that adding
    // asks for neither.
    desk::testing::PasswordsRow("GUEST", 2, "x").Set("usrModify", false).Set("usrDelete", false).Insert();
    desk::CurrentSession().CurrentUserId = "GUEST";
    Open();
    Enter(&Profile::cmdNew, "  900101019009 ");
    // New leaves the number list empty, unlike navigation, which fills it.
    EXPECT_EQ(window->cboIdNo.ListCount(), 0);
    Fill(" Dana New ", " ", " 555 ");
    EXPECT_EQ(window->txtContact.MaxLength(), 11);
    EXPECT_EQ(window->txtVisitorName.MaxLength(), 30);
    EXPECT_EQ(window->txtCompany.MaxLength(), 30);
    // Answering No keeps the entry open exactly as typed. The name still has its outer spaces, so
    // trimming applies to what is stored and not to the boxes.
    boxes->Expect(Box("Confirm To Save?", forms::VbQuestion, forms::VbNo));
    Click(window->cmdSave);
    EXPECT_EQ(window->Mode(), "NEW");
    EXPECT_EQ(window->txtVisitorName.Text(), " Dana New ");
    boxes->Expect(Box("Confirm To Save?", forms::VbQuestion, forms::VbYes));
    Click(window->cmdSave);
    // The company typed as a single space is stored as empty, and the number and contact lose
    // their outer spaces.
    EXPECT_TRUE(Table().contains("900101019009|Dana New||555"));
    EXPECT_EQ(window->Mode(), "SAVE");
    EXPECT_EQ(Shown(), "|||");
    EXPECT_FALSE(window->cboIdNo.Enabled());
    EXPECT_TRUE(window->OptionOff.Value());
    EXPECT_TRUE(Images().isEmpty()); // this window takes no photo
}

TEST_F(ProfileTest, SaveRefusalsLeaveTheTableAndTheEntry)
{
    // The mode decides which check answers. A blank number is reported as blank when adding but as
    // a missing record when editing, and a delete does not check the name, so an empty one gets as
    // far as the search for the row.
    struct Case {
        const char *what;
        forms::CommandButton Profile::*mode;
        QString id;
        QString name;
        QString message;
    } cases[] = {
        {"apostrophe, adding", &Profile::cmdNew, "A'1", "X", "Invalid character detected."},
        {"apostrophe, deleting", &Profile::cmdDelete, Alice + "'", "", "Invalid character detected."},
        {"a path separator cannot name a photo", &Profile::cmdNew, "../9001", "X", "Invalid character detected."},
        {"nor a backslash", &Profile::cmdEdit, "a\\b", "X", "Invalid character detected."},
        {"nor a control character", &Profile::cmdNew, QString("90\t01"), "X", "Invalid character detected."},
        {"blank number", &Profile::cmdNew, "  ", "X", "Identification Number Cannot Be Blank!"},
        {"blank name, adding", &Profile::cmdNew, "9001", "   ", "Visitor Name Cannot Be Blank!"},
        {"blank name, editing", &Profile::cmdEdit, Alice, " ", "Visitor Name Cannot Be Blank!"},
        {"an existing number", &Profile::cmdNew, Alice, "Again", "Record already Exist."},
        {"editing a missing number", &Profile::cmdEdit, "9001", "X", "Record does not Exist."},
        {"editing a blank number", &Profile::cmdEdit, "", "X", "Record does not Exist."},
        {"deleting a missing number", &Profile::cmdDelete, "9001", "", "Record does not Exist."},
    };
    Open();
    const QStringList before = Table();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Click((*window).*c.mode);
        FocusTo(window->txtVisitorName); // the save's checks, not the lookup's
        window->cboIdNo.SetText(c.id);
        window->txtVisitorName.SetText(c.name);
        // No question is expected: each refusal comes before the confirmation.
        boxes->Expect(Box(c.message, forms::VbExclamation));
        Click(window->cmdSave);
        EXPECT_EQ(Table(), before);
        EXPECT_TRUE(window->cmdSave.Enabled());
        EXPECT_TRUE(window->cboIdNo.Enabled());
        window->cboIdNo.SetText("");
        Click(window->cmdCancel);
    }
}

TEST_F(ProfileTest, EditWritesAllFourColumnsTrimmed)
{
    Open();
    Enter(&Profile::cmdEdit, Bruno);
    EXPECT_EQ(Shown(), Bruno + "|Bruno Example||"); // Null company and contact show empty
    // The padded number must still find Bruno's row, as the save trims it before the search.
    window->cboIdNo.SetText(" " + Bruno + " ");
    Fill(" Bruno Changed ", " New Co ", "555-9");
    boxes->Expect(Box("Confirm To Update?", forms::VbQuestion, forms::VbYes));
    Click(window->cmdSave);
    EXPECT_EQ(Table()[1], Bruno + "|Bruno Changed|New Co|555-9");
    EXPECT_EQ(window->Mode(), "SAVE");
}

TEST_F(ProfileTest, DeleteTakesThePhotoWithTheRow)
{
    MakeJpeg(Photo(Alice), Qt::red);
    Open();
    Enter(&Profile::cmdDelete, Alice);
    EXPECT_EQ(ImageColour(), 'r');
    // Answering No leaves row and photo in place and the entry still in delete mode, so the next
    // click on Save asks again.
    boxes->Expect(Box("Confirm To Delete?", forms::VbQuestion, forms::VbNo));
    Click(window->cmdSave);
    EXPECT_EQ(window->Mode(), "DEL");
    EXPECT_TRUE(window->cboIdNo.Enabled());
    EXPECT_EQ(Images(), QStringList{Alice + ".jpg"});
    boxes->Expect(Box("Confirm To Delete?", forms::VbQuestion, forms::VbYes));
    Click(window->cmdSave);
    EXPECT_FALSE(Table().join(' ').contains(Alice));
    EXPECT_TRUE(Images().isEmpty());
    EXPECT_FALSE(window->V_Image.Visible());
    EXPECT_EQ(window->Mode(), "SAVE");

    // A visitor without a photo: the default picture, and V_Image stays hidden
    // until a visitor's own photo shows.
    Enter(&Profile::cmdDelete, Bruno);
    boxes->Expect(Box("Confirm To Delete?", forms::VbQuestion, forms::VbYes));
    Click(window->cmdSave);
    EXPECT_EQ(ImageColour(), 'b');
    EXPECT_FALSE(window->V_Image.Visible());
    // The photo is made while the window is open, so it is looked for when the visitor is picked
    // and not when the window loads.
    MakeJpeg(Photo(Chen), Qt::red);
    Enter(&Profile::cmdEdit, Chen);
    EXPECT_TRUE(window->V_Image.Visible());
}

TEST_F(ProfileTest, AVisitorOnSiteOrBlackListedCannotBeDeleted)
{
    // A registration without an exit puts Alice on site.
    desk::testing::RegistrationRow(Alice, "V001", QDate(2026, 1, 5), QTime(9, 0)).Insert();
    desk::testing::BlackListedRow(Bruno).Insert();
    // What does not block: a released black-list entry, past visits, training lines.
    desk::testing::BlackListedRow(Chen).Set("PURGE", "Y").Insert();
    desk::testing::RegistrationOutRow(Chen, QDate(2026, 1, 2), QDate(2026, 1, 2)).Insert();
    desk::testing::Row("SafetyTraining")
        .Set("STIdenNo", Chen)
        .Set("STLineNo", 1)
        .Set("STDate", QDate(2026, 1, 1))
        .Set("STExpiryDate", QDate(2026, 12, 31))
        .Insert();
    // Each visitor gets a photo, so the test can see that a refusal keeps it and that Chen's
    // deletion removes no other.
    for (const QString &id : {Alice, Bruno, Chen})
        MakeJpeg(Photo(id), Qt::red);
    Open();
    struct Case {
        QString id;
        QString message;
    } cases[] = {
        {Alice, "This visitor is still on site and cannot be deleted."},
        {Bruno, "This visitor is on the black list and cannot be deleted."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        Enter(&Profile::cmdDelete, c.id);
        // The refusal comes on Save, in place of the question, and not when Delete is clicked or
        // the number is picked.
        boxes->Expect(Box(c.message, forms::VbExclamation));
        Click(window->cmdSave);
        EXPECT_TRUE(Table().join(' ').contains(c.id));
        EXPECT_TRUE(Images().contains(c.id + ".jpg"));
        EXPECT_EQ(window->Mode(), "DEL");
        Click(window->cmdCancel);
    }
    Enter(&Profile::cmdDelete, Chen);
    boxes->Expect(Box("Confirm To Delete?", forms::VbQuestion, forms::VbYes));
    Click(window->cmdSave);
    EXPECT_EQ(Table().size(), 2);
    EXPECT_EQ(Images(), QStringList({Alice + ".jpg", Bruno + ".jpg"}));
}

TEST_F(ProfileTest, AFailureAtAnyDatabaseStepOfADeleteLeavesRowAndPhoto)
{
    MakeJpeg(Photo(Alice), Qt::red);
    Open();
    const QStringList table = Table();
    // The save's database steps: the read of the row, the two checks that
    // may stop a deletion, then, after the question, the row's delete.
    constexpr int Checks = 3, Steps = 4;
    // Passes 1 to 3 fail before the question, so only the failure box is expected. Pass 4 is
    // answered Yes and then fails on the row's delete. In pass 5 no call is left to fail, so the
    // deletion goes through and the loop ends, which also proves that the save makes no more than
    // four calls.
    for (int n = 1; n <= Steps + 1; ++n) {
        SCOPED_TRACE(n);
        Enter(&Profile::cmdDelete, Alice);
        if (n > Checks)
            boxes->Expect(Box("Confirm To Delete?", forms::VbQuestion, forms::VbYes));
        if (n <= Steps)
            boxes->Expect(InjectedFailureBox());
        // Set up only after Enter, so the lookup's own database calls are not counted.
        db::testing::FailNthCall fail(n);
        Click(window->cmdSave);
        if (n > Steps)
            break;
        EXPECT_TRUE(fail.Fired());
        EXPECT_EQ(Table(), table);
        EXPECT_EQ(Images(), QStringList{Alice + ".jpg"});
        EXPECT_EQ(window->Mode(), "DEL");
        Click(window->cmdCancel);
    }
    EXPECT_FALSE(Table().join(' ').contains(Alice));
    EXPECT_TRUE(Images().isEmpty());
}

TEST_F(ProfileTest, AReadOnlyPhotoStopsTheDeleteBeforeTheRowGoes)
{
    MakeJpeg(Photo(Alice), Qt::red);
    QFile::setPermissions(Photo(Alice), QFile::ReadOwner);
    Open();
    Enter(&Profile::cmdDelete, Alice);
    boxes->Expect(Box("Confirm To Delete?", forms::VbQuestion, forms::VbYes));
    // The error follows the Yes, and the row is still there afterwards, so the photo is tried
    // before the row is deleted.
    boxes->Expect(desk::testing::ErrorBox(70, "Permission denied"));
    Click(window->cmdSave);
    EXPECT_TRUE(Table().join(' ').contains(Alice));
    EXPECT_EQ(Images(), QStringList{Alice + ".jpg"});
    EXPECT_EQ(window->Mode(), "DEL");
}

TEST_F(ProfileTest, AStoredNumberThatCannotNameAFileIsDeletedWithoutAPhotoStep)
{
    // Adding such a number is refused, so the row is written directly. Deleting it must still
    // work, and Alice's photo is there to show that no file is touched.
    desk::testing::MasterRow("../" + Alice, "Odd").Insert();
    MakeJpeg(Photo(Alice), Qt::red);
    Open();
    Enter(&Profile::cmdDelete, "../" + Alice);
    EXPECT_EQ(window->txtVisitorName.Text(), "Odd");
    boxes->Expect(Box("Confirm To Delete?", forms::VbQuestion, forms::VbYes));
    Click(window->cmdSave);
    EXPECT_FALSE(Table().join(' ').contains("Odd"));
    EXPECT_EQ(Images(), QStringList{Alice + ".jpg"});
}

TEST_F(ProfileTest, ExitDuringAnEntryAsksNothing)
{
    Open();
    Enter(&Profile::cmdNew, "9001");
    Fill("Unsaved", "", "");
    // No box is expected although a name has been typed; the entry is dropped and the table keeps
    // its three rows.
    Click(window->cmdExit);
    EXPECT_FALSE(window->IsLoaded());
    EXPECT_EQ(Table().size(), 3);
}

TEST_F(ProfileTest, EditAndDeleteNeedTheirRights)
{
    desk::testing::PasswordsRow("GUEST", 2, "x").Set("usrModify", false).Set("usrDelete", false).Insert();
    desk::CurrentSession().CurrentUserId = "GUEST";
    Open();
    boxes->Expect(Box("User is not allowed to perform Edit task.", forms::VbExclamation));
    // The right is checked when the button is clicked, so a refused user never enters the mode and
    // Save stays disabled.
    Click(window->cmdEdit);
    boxes->Expect(Box("User is not allowed to perform Delete task.", forms::VbExclamation));
    Click(window->cmdDelete);
    EXPECT_EQ(window->Mode(), "NORMAL");
    EXPECT_FALSE(window->cmdSave.Enabled());
}

} // namespace
