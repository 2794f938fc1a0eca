/*
 * Drives the account window as a user would, with clicks, typed ids and focus moves, and then
 * reads the Passwords table directly to see what was really stored. The fixture seeds three
 * accounts before a test starts, and the test itself shows the window, so it can first change rows
 * or arm a database failure. The usual path is a mode button, an id, a focus move that runs the
 * lookup, the other fields, then Save. A message box has to be announced before the step that
 * raises it, because the box comes up inside that step.
 */
#include "desk/shell/frm_password.h"

#include "desk/base/session.h"
#include "desk/common/password_encoding.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

#include "platform/db/connection.h"
#include "platform/db/fault.h"
#include "platform/db/recordset.h"

#include <QFile>
#include <QGroupBox>
#include <QStyleOptionGroupBox>

namespace {

using desk::DbConnection;
using desk::testing::Box;
using desk::testing::PasswordsRow;
using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::Type;

// One Passwords row as Stored reads it back, independent of what the window shows.
struct Account {
    QString name;
    QString password; // stored as it stands
    int level;
    bool modify, del;
};

class PasswordTest : public desk::testing::DeskTest {
protected:
    // Before "::" the compiler looks only for types and namespaces, so the member function Start
    // below does not hide the type meant here.
    PasswordTest() : DeskTest(Start::OpenTables) {}
    void SetUp() override
    {
        DeskTest::SetUp();
        AddAccount("ADMIN", "Administrator", desk::HashPassword("admin-pw"), 1, true, true);
        // CLERK alone is seeded through EncodePassword instead of HashPassword, so the edit tests
        // can tell a password left as it was from one stored anew. CLERK may only modify and GUARD
        // may only delete; choosing level 2 by hand clears both rights, so a window showing the
        // level's rights instead of the stored ones would be noticed.
        AddAccount("CLERK", "Clerk One", desk::EncodePassword("old1"), 2, true, false);
        AddAccount("GUARD", "Guard", desk::HashPassword("guard-pw"), 2, false, true);
    }
    void AddAccount(const QString &id, const QString &name, const QString &password, int level, bool modify, bool del)
    {
        PasswordsRow(id, level, password)
            .Set("user_name", name)
            .Set("usrModify", modify)
            .Set("usrDelete", del)
            .Insert();
    }
    // Queries the table anew at each call, so it sees the state after the last save. No row gives
    // nullopt; tests that dereference the result directly count on a seeded account.
    std::optional<Account> Stored(const QString &id)
    {
        db::Recordset rs;
        // The id is bound as a parameter, which lets the test with O'NEIL use this lookup although
        // the id contains a quote.
        rs.Open("SELECT * FROM Passwords WHERE user_id = ?", {id}, DbConnection());
        if (rs.Eof())
            return std::nullopt;
        return Account{rs.Field("user_name").ToString(), rs.Field("user_Password").ToString(),
                       int(rs.Field("user_level").ToLong()), rs.Field("usrModify").ToBool(),
                       rs.Field("usrDelete").ToBool()};
    }
    // Copies the entries in list order, so a comparison with a QStringList checks the sorting as
    // well as the content.
    QStringList IdList()
    {
        QStringList ids;
        for (int i = 0; i < window.comboUser_Id.ListCount(); ++i)
            ids << window.comboUser_Id.List(i);
        return ids;
    }
    // New or Edit, then the id typed and the focus moved to the name box.
    void Start(forms::CommandButton &mode, const QString &id)
    {
        // The mode comes first because the id box is disabled while the window is neutral.
        Click(mode);
        Type(window.comboUser_Id, id);
        // Entering the name box is what makes the window look the id up: in an edit it fills the
        // fields from the row, in a new entry it refuses an id already taken.
        FocusTo(window.txtuser_name);
    }
    // Puts the values straight into the boxes without moving the focus. levelIndex counts from 0,
    // so 1 means "Level 2", and -1 leaves no level chosen.
    void FillNew(const QString &name, const QString &password, const QString &retype, int levelIndex)
    {
        window.txtuser_name.SetText(name);
        window.txtuser_Password.SetText(password);
        window.txtuser_retypepass.SetText(retype);
        // Choosing a level also sets the two rights boxes, so a test that wants other rights must
        // set them after this call.
        window.cboSecurityLevel.SetListIndex(levelIndex);
    }
    void Show() { window.Show(); }
    // Constructed with the fixture but not loaded; the accounts are read when it is shown.
    desk::FrmPassword window;
};

// Neutral means mode NORMAL with browsing off: New can be clicked, while the fields, Save and the
// browse buttons wait for a mode or for the On option.
TEST_F(PasswordTest, OpensNeutralWithTheIdsInOrder)
{
    Show();
    EXPECT_EQ(window.Caption(), "Password");
    EXPECT_EQ(window.Mode(), "NORMAL");
    EXPECT_EQ(IdList(), QStringList({"ADMIN", "CLERK", "GUARD"}));
    EXPECT_TRUE(window.RegOptionOff.Value());
    EXPECT_FALSE(window.comboUser_Id.Enabled());
    EXPECT_FALSE(window.txtuser_name.Enabled());
    EXPECT_FALSE(window.txtuser_retypepass.Visible());
    EXPECT_FALSE(window.CmdSavePass.Enabled());
    EXPECT_TRUE(window.CmdNewPass.Enabled());
    EXPECT_FALSE(window.CmdTopPass.Enabled());
}

TEST_F(PasswordTest, NewAccountIsStoredWithTheHashedPasswordOnly)
{
    Show();
    Start(window.CmdNewPass, "NIGHT");
    EXPECT_TRUE(window.txtuser_retypepass.Visible());
    FillNew("Night Shift", "n1ght", "n1ght", 1);
    // Set after FillNew, since level index 1 has just cleared both rights. Only modify is turned
    // on again, which is why the stored row must have modify true and delete false.
    window.chkModify.SetValue(1);
    boxes->Expect(Box("Confirm To Save?", forms::VbQuestion, forms::VbYes));
    Click(window.CmdSavePass);

    const auto stored = Stored("NIGHT");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "Night Shift");
    EXPECT_TRUE(desk::IsHashedForm(stored->password));
    // Three checks together: the value has the hashed form, does not carry the typed text inside
    // it, and still matches that text.
    EXPECT_FALSE(stored->password.contains("n1ght"));
    EXPECT_TRUE(desk::PasswordMatches("n1ght", stored->password));
    // List index 1 was chosen, and the stored level is one higher than the index.
    EXPECT_EQ(stored->level, 2);
    EXPECT_TRUE(stored->modify);
    EXPECT_FALSE(stored->del);
    // A finished save leaves the mode at SAVE, not NORMAL, with the fields emptied and locked
    // again.
    EXPECT_EQ(window.Mode(), "SAVE");
    EXPECT_TRUE(IdList().contains("NIGHT"));
    EXPECT_EQ(window.txtuser_name.Text(), "");
    EXPECT_FALSE(window.txtuser_name.Enabled());
}

// Each case spoils one field and keeps the rest valid, so the message can only come from the check
// on that field.
TEST_F(PasswordTest, NewAccountRefusals)
{
    struct Case {
        const char *message;
        const char *name, *password, *retype;
        int level;
        const char *id;
        // Of these refusals only the mismatch clears what was typed as password; the others keep
        // it, so the user corrects just the faulty field.
        bool passwordsEmptied;
    };
    const Case cases[] = {
        {"User Name Cannot Be Blank!", "", "pw", "pw", 1, "NEW1", false},
        {"Password Cannot Be Blank!", "N", "", "pw", 1, "NEW1", false},
        {"Password Does Not Match!", "N", "pw", "pW", 1, "NEW1", true},
        {"Security Level cannot be blank!", "N", "pw", "pw", -1, "NEW1", false},
        {"Record already Exist", "N", "pw", "pw", 1, "clerk", false},
    };
    Show();
    for (const Case &c : cases) {
        Click(window.CmdNewPass);
        // The id is set without a move to the name box, so the lookup there does not step in and
        // "clerk" gets as far as the check made by Save. It is refused although the stored id is
        // CLERK, so a difference in case does not make a new id.
        window.comboUser_Id.SetText(c.id);
        FillNew(c.name, c.password, c.retype, c.level);
        boxes->Expect(Box(c.message, forms::VbExclamation));
        Click(window.CmdSavePass);
        EXPECT_EQ(window.Mode(), "NEW") << c.message;
        // With "pw" against "pW" the box must be empty afterwards. In the blank-password case it
        // was empty from the start, which the second half of the condition allows for.
        EXPECT_EQ(window.txtuser_Password.Text().isEmpty(), c.passwordsEmptied || !*c.password) << c.message;
        // A refusal leaves the entry open, so it is cancelled before the next case clicks New.
        Click(window.CmdCancelPass);
    }
    EXPECT_FALSE(Stored("NEW1"));
    boxes->Expect(Box("User ID Cannot Be Blank!", forms::VbExclamation));
    Click(window.CmdNewPass);
    // An id of blanks alone counts as no id.
    window.comboUser_Id.SetText("   ");
    Click(window.CmdSavePass);
}

// The duplicate is caught on leaving the id, before the rest is filled in, and the focus goes back
// to the id box. The box is announced before Start because Start makes the focus move.
TEST_F(PasswordTest, AnExistingIdIsRefusedWhenTheNameBoxIsEntered)
{
    Show();
    boxes->Expect(Box("Record already Exist", forms::VbExclamation));
    Start(window.CmdNewPass, "guard");
    EXPECT_TRUE(window.comboUser_Id.HasFocus());
}

TEST_F(PasswordTest, TheIdIsCutToTenCharacters)
{
    Show();
    Click(window.CmdNewPass);
    // Eleven letters go in and the last one, K, is dropped.
    Type(window.comboUser_Id, "ABCDEFGHIJK");
    EXPECT_EQ(window.comboUser_Id.Text(), "ABCDEFGHIJ");
}

// Indexes 0 and 2 grant both rights and lock the frame, so nothing can be taken away. Index 1
// clears both and opens the frame, leaving the rights to be chosen one by one.
TEST_F(PasswordTest, LevelChoiceSetsTheRights)
{
    struct Case {
        int index;
        int modify, del;
        bool frameEnabled;
    };
    const Case cases[] = {{0, 1, 1, false}, {1, 0, 0, true}, {2, 1, 1, false}};
    Show();
    Click(window.CmdNewPass);
    for (const Case &c : cases) {
        // Preset to the opposite of the expected value, so a box that the level choice failed to
        // touch cannot pass. For index 0, 1 is expected and 0 is set beforehand.
        window.chkModify.SetValue(1 - c.modify);
        window.cboSecurityLevel.SetListIndex(c.index);
        EXPECT_EQ(window.chkModify.Value(), c.modify) << c.index;
        EXPECT_EQ(window.chkDelete.Value(), c.del) << c.index;
        EXPECT_EQ(window.fraActionAllow.Enabled(), c.frameEnabled) << c.index;
    }
}

TEST_F(PasswordTest, EditKeepsThePasswordWhenBothBoxesStayEmpty)
{
    // Taken before the window opens, to compare with the column after the save.
    const QString oldDigits = Stored("CLERK")->password;
    Show();
    Start(window.CmdEditPass, "CLERK");
    EXPECT_EQ(window.txtuser_name.Text(), "Clerk One");
    EXPECT_EQ(window.txtuser_Password.Text(), ""); // a stored password is never shown
    EXPECT_EQ(window.chkModify.Value(), 1);
    EXPECT_EQ(window.chkDelete.Value(), 0);
    window.txtuser_name.SetText("Clerk Renamed");

    // A retype alone already counts as an attempt to change the password, so the empty first box
    // is refused instead of being read as "keep the old one".
    window.txtuser_retypepass.SetText("x");
    boxes->Expect(Box("Password Cannot Be Blank!", forms::VbExclamation));
    Click(window.CmdSavePass);
    window.txtuser_retypepass.SetText("");

    boxes->Expect(Box("Confirm To Update?", forms::VbQuestion, forms::VbYes));
    Click(window.CmdSavePass);
    const auto stored = Stored("CLERK");
    EXPECT_EQ(stored->name, "Clerk Renamed");
    // The stored text is identical, so the save did not turn the kept password into another form.
    EXPECT_EQ(stored->password, oldDigits);
    EXPECT_EQ(window.Mode(), "SAVE");
}

// CLERK starts with a password made by EncodePassword, so finding the hashed form afterwards shows
// that the new one went through the hash. Name and level stay as the lookup filled them.
TEST_F(PasswordTest, EditWithANewPasswordStoresItHashed)
{
    Show();
    Start(window.CmdEditPass, "CLERK");
    window.txtuser_Password.SetText("12345678");
    window.txtuser_retypepass.SetText("12345678"); // 24 digits: within the limit
    boxes->Expect(Box("Confirm To Update?", forms::VbQuestion, forms::VbYes));
    Click(window.CmdSavePass);
    const auto stored = Stored("CLERK");
    EXPECT_TRUE(desk::IsHashedForm(stored->password));
    EXPECT_TRUE(desk::PasswordMatches("12345678", stored->password));
}

TEST_F(PasswordTest, AdminKeepsLevelOneInTheWindowAndInTheSave)
{
    Show();
    Start(window.CmdEditPass, "ADMIN");
    EXPECT_FALSE(window.cboSecurityLevel.Enabled());
    EXPECT_TRUE(window.txtuser_name.Enabled());
    // Even when the list is reached another way, the save refuses.
    window.cboSecurityLevel.SetEnabled(true);
    // Index 1 would make ADMIN level 2. The refusal is the only box announced, so it has to come
    // before the question whether to update.
    window.cboSecurityLevel.SetListIndex(1);
    boxes->Expect(Box("The level of user ADMIN could not be changed!", forms::VbExclamation));
    Click(window.CmdSavePass);
    EXPECT_EQ(Stored("ADMIN")->level, 1);
    EXPECT_EQ(window.Mode(), "EDIT");
}

// The save compares ADMIN's chosen level with the stored one, not with a fixed level 1. Changing 1
// to 2 is refused, a stored 2 left as shown is saved, and changing that 2 to 1 is refused as well.
TEST_F(PasswordTest, AdminsStoredLevelStaysWhicheverWayItsIdIsTyped)
{
    struct Case {
        const char *typed; // a trailing blank: the lookup misses the account and leaves the list open
        // Written to the row before the window opens and expected unchanged after the save,
        // whether that was refused or not.
        int storedLevel;
        int chosenIndex; // -1: the level as the lookup showed it
        bool refused;
    };
    const Case cases[] = {
        {"ADMIN ", 1, 1, true},
        {"ADMIN", 2, -1, false},
        {"ADMIN ", 2, 0, true},
    };
    for (const Case &c : cases) {
        // The name is reset too, because the second case saves "Site Admin" and the third expects
        // to find "Administrator" still there.
        DbConnection().Execute(
            "UPDATE Passwords SET user_level = ?, user_name = 'Administrator' WHERE user_id = 'ADMIN'",
            {c.storedLevel});
        // Loading anew makes the window start neutral and read the row just changed.
        window.Unload();
        Show();
        // The blank after "ADMIN" is enough for the lookup to miss, yet the save still treats the
        // id as ADMIN's; that gap is what these cases cover.
        const bool missed = QString(c.typed) != "ADMIN";
        if (missed)
            boxes->Expect(Box("Record does not Exist", forms::VbExclamation));
        Start(window.CmdEditPass, c.typed);
        EXPECT_EQ(window.cboSecurityLevel.Enabled(), missed) << c.typed;
        // Name and passwords are filled in each round, so that no blank-field refusal can get in
        // ahead of the level check.
        window.txtuser_name.SetText("Site Admin");
        window.txtuser_Password.SetText("n3w-pass");
        window.txtuser_retypepass.SetText("n3w-pass");
        if (c.chosenIndex >= 0)
            window.cboSecurityLevel.SetListIndex(c.chosenIndex);
        boxes->Expect(c.refused ? Box("The level of user ADMIN could not be changed!", forms::VbExclamation)
                                : Box("Confirm To Update?", forms::VbQuestion, forms::VbYes));
        Click(window.CmdSavePass);
        const auto stored = Stored("ADMIN");
        EXPECT_EQ(stored->level, c.storedLevel) << c.typed << c.storedLevel;
        EXPECT_EQ(stored->name, c.refused ? "Administrator" : "Site Admin") << c.typed << c.storedLevel;
    }
}

// After No the row keeps its old name and the focus returns to the id box, where the user can pick
// again.
TEST_F(PasswordTest, NoToTheUpdateRereadsAndWritesNothing)
{
    Show();
    Start(window.CmdEditPass, "GUARD");
    window.txtuser_name.SetText("Changed");
    boxes->Expect(Box("Confirm To Update?", forms::VbQuestion, forms::VbNo));
    Click(window.CmdSavePass);
    EXPECT_EQ(Stored("GUARD")->name, "Guard");
    EXPECT_TRUE(window.comboUser_Id.HasFocus());
}

TEST_F(PasswordTest, AdminIsNeverDeleted)
{
    Show();
    Click(window.CmdDelPass);
    // Lower case and surrounding blanks still mean ADMIN. The refusal comes without the delete
    // question and leaves the window in DEL, so the loop needs no new click on Delete.
    for (const char *id : {"admin", " Admin ", "ADMIN"}) {
        window.comboUser_Id.SetText(id);
        boxes->Expect(Box("The user ADMIN could not be deleted!", forms::VbExclamation));
        Click(window.CmdSavePass);
    }
    EXPECT_TRUE(Stored("ADMIN"));
    EXPECT_EQ(window.Mode(), "DEL");
}

TEST_F(PasswordTest, DeleteAsksAndRemovesTheAccountAndItsListEntry)
{
    Show();
    Click(window.CmdDelPass);
    window.comboUser_Id.SetListIndex(2); // picking GUARD from the list shows it
    EXPECT_EQ(window.txtuser_name.Text(), "Guard");
    EXPECT_FALSE(window.fraActionAllow.Enabled());
    // No leaves the row, the list entry and the delete mode in place, so the next click on Save
    // asks again for the same account.
    boxes->Expect(Box("Confirm To Delete?", forms::VbQuestion, forms::VbNo));
    Click(window.CmdSavePass);
    EXPECT_TRUE(Stored("GUARD"));
    EXPECT_TRUE(IdList().contains("GUARD"));

    boxes->Expect(Box("Confirm To Delete?", forms::VbQuestion, forms::VbYes));
    Click(window.CmdSavePass);
    EXPECT_FALSE(Stored("GUARD"));
    EXPECT_EQ(IdList(), QStringList({"ADMIN", "CLERK"}));

    // The finished delete ended the mode, so Delete is clicked again. An unknown id is refused
    // without the question being asked.
    Click(window.CmdDelPass);
    window.comboUser_Id.SetText("NOBODY");
    boxes->Expect(Box("Record does not Exist", forms::VbExclamation));
    Click(window.CmdSavePass);
}

TEST_F(PasswordTest, NavigationShowsStoredRightsAndStopsAtTheEnds)
{
    Show();
    // Turning browsing on enables the four move buttons, which then walk the accounts in id order.
    window.RegOptionOn.SetValue(true);
    EXPECT_TRUE(window.CmdTopPass.Enabled());
    Click(window.CmdTopPass);
    EXPECT_EQ(window.comboUser_Id.Text(), "ADMIN");
    // Before the first account there is nothing to go to, so Prev stays on ADMIN; Next does the
    // same on GUARD further down.
    Click(window.CmdPrevPass);
    EXPECT_EQ(window.comboUser_Id.Text(), "ADMIN");
    Click(window.CmdNextPass);
    EXPECT_EQ(window.comboUser_Id.Text(), "CLERK");
    EXPECT_EQ(window.cboSecurityLevel.Text(), "Level 2");
    EXPECT_EQ(window.chkModify.Value(), 1); // the stored rights, not the level's
    EXPECT_EQ(window.chkDelete.Value(), 0);
    EXPECT_FALSE(window.fraActionAllow.Enabled());
    Click(window.CmdEndPass);
    EXPECT_EQ(window.comboUser_Id.Text(), "GUARD");
    Click(window.CmdNextPass);
    EXPECT_EQ(window.comboUser_Id.Text(), "GUARD");

    Click(window.CmdNewPass); // leaves browsing
    EXPECT_TRUE(window.RegOptionOff.Value());
    EXPECT_FALSE(window.CmdTopPass.Enabled());
    EXPECT_EQ(window.Mode(), "NEW");
}

// "On" during an entry keeps it, as in every record window: the entry stays
// as typed, with Save, and nothing is browsed.
TEST_F(PasswordTest, OnDuringAnEntryKeepsIt)
{
    Show();
    Start(window.CmdNewPass, "NIGHT");
    FillNew("Night Shift", "n1ght", "n1ght", 1);
    boxes->Expect(Box("Please complete your entry!", forms::VbExclamation));
    // Setting the option raises the box at once, hence the expectation above it. The option then
    // falls back to Off by itself.
    window.RegOptionOn.SetValue(true);
    EXPECT_EQ(window.Mode(), "NEW");
    EXPECT_EQ(window.txtuser_name.Text(), "Night Shift");
    EXPECT_TRUE(window.CmdSavePass.Enabled());
    EXPECT_TRUE(window.RegOptionOff.Value());
    EXPECT_FALSE(window.CmdTopPass.Enabled());
    // Saving without filling anything in again shows that the passwords and the level survived
    // too, not only the name.
    boxes->Expect(Box("Confirm To Save?", forms::VbQuestion, forms::VbYes));
    Click(window.CmdSavePass);
    EXPECT_TRUE(Stored("NIGHT"));
}

TEST_F(PasswordTest, AFailedWriteStopsTheSave)
{
    Show();
    Start(window.CmdEditPass, "GUARD");
    window.txtuser_name.SetText("Changed");
    // One click on Save brings both boxes, in this order: the question first, then the error from
    // the write it allowed.
    forms::testing::ScriptedMessageBoxes script(
        {Box("Confirm To Update?", forms::VbQuestion, forms::VbYes), desk::testing::InjectedFailureBox()});
    {
        // Armed only after Start, because the lookup there would otherwise use up the one failing
        // call.
        db::testing::FailNthCall fail(1); // the update's write
        Click(window.CmdSavePass);
        // Without this check the test could pass with no write attempted at all.
        EXPECT_TRUE(fail.Fired());
    }
    // The window stays in EDIT, so the user can try the save again, and the row still has its old
    // name.
    EXPECT_EQ(window.Mode(), "EDIT");
    EXPECT_EQ(Stored("GUARD")->name, "Guard");
}

TEST_F(PasswordTest, AFailedReopeningLeavesNothingToBrowseAndTheNextSaveOpensTheCursorAgain)
{
    Show();
    boxes->Expect(desk::testing::InjectedFailureBox());
    {
        db::testing::FailNthCall fail(1); // the reopening's query
        window.RegOptionOn.SetValue(true);
        EXPECT_TRUE(fail.Fired());
    }
    EXPECT_TRUE(window.RegOptionOff.Value());
    // With no cursor open there is nothing to move through, so the four buttons must be off and
    // not just the option.
    for (forms::CommandButton *b : {&window.CmdTopPass, &window.CmdPrevPass, &window.CmdNextPass, &window.CmdEndPass})
        EXPECT_FALSE(b->Enabled()) << b->Name().toStdString();

    // A new entry does not depend on the browse cursor: it can be made and saved after the failed
    // reopening.
    Start(window.CmdNewPass, "NIGHT");
    FillNew("Night Shift", "n1ght", "n1ght", 0);
    boxes->Expect(Box("Confirm To Save?", forms::VbQuestion, forms::VbYes));
    Click(window.CmdSavePass);
    EXPECT_TRUE(Stored("NIGHT"));

    // Browsing works again without the window being reloaded, starting at the first account.
    window.RegOptionOn.SetValue(true);
    Click(window.CmdTopPass);
    EXPECT_EQ(window.comboUser_Id.Text(), "ADMIN");
}

TEST_F(PasswordTest, AccountsThatCannotBeReadEndTheProgramThroughItsEndStep)
{
    boxes->Expect(desk::testing::InjectedFailureBox());
    {
        // Armed before Show, so it hits the first database call made while the window loads.
        db::testing::FailNthCall fail(1);
        Show();
    }
    EXPECT_FALSE(window.IsLoaded());
    // The session ended with the program: its connection is closed, not left to outlive the application.
    EXPECT_FALSE(DbConnection().IsOpen());
}

// Leaving both password boxes empty keeps the old password only if there is one. Null and the
// empty string both count as none.
TEST_F(PasswordTest, AnAccountWithoutAStoredPasswordMustBeGivenOne)
{
    for (const core::Value &stored : {core::Value(), core::Value(QString())}) {
        // Clears the row of the round before; in the first round it removes nothing.
        DbConnection().Execute("DELETE FROM Passwords WHERE user_id = 'TEMP'");
        PasswordsRow("TEMP", 2, stored).Insert();
        window.Unload();
        Show();
        Start(window.CmdEditPass, "TEMP");
        // Gives the account a name, so that a blank name cannot be the reason for the refusal.
        window.txtuser_name.SetText("Temp");
        boxes->Expect(Box("Password Cannot Be Blank!", forms::VbExclamation));
        Click(window.CmdSavePass);
        EXPECT_EQ(window.Mode(), "EDIT");
        EXPECT_EQ(Stored("TEMP")->password, stored.ToString());
    }
}

TEST_F(PasswordTest, AnIdWithAnApostropheIsRefused)
{
    Show();
    // The lookup on leaving the id raises no box; the apostrophe is refused at Save.
    Start(window.CmdNewPass, "O'NEIL");
    FillNew("O Neil", "pw", "pw", 1);
    boxes->Expect(Box("System will not allow ' in the entry!", forms::VbExclamation));
    Click(window.CmdSavePass);
    EXPECT_FALSE(Stored("O'NEIL"));
    EXPECT_EQ(window.Mode(), "NEW");
}

TEST_F(PasswordTest, TheFirstAdminPasswordFileGoesWhenAdminsPasswordChanges)
{
    const QString file = File("ADMIN-first-password.txt");
    // A failing ASSERT_TRUE leaves only this lambda and not the test, but the check that the file
    // exists after the first save would then fail too.
    const auto make = [&] {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("first\n");
    };
    make();
    Show();
    // A change that keeps the password keeps the file.
    Start(window.CmdEditPass, "ADMIN");
    window.txtuser_name.SetText("Site Administrator");
    boxes->Expect(Box("Confirm To Update?", forms::VbQuestion, forms::VbYes));
    Click(window.CmdSavePass);
    EXPECT_TRUE(QFile::exists(file));

    // The same account again, now with a new password: the file's password no longer opens the
    // account, so the file has to go.
    Start(window.CmdEditPass, "ADMIN");
    window.txtuser_Password.SetText("n3w-pass");
    window.txtuser_retypepass.SetText("n3w-pass");
    boxes->Expect(Box("Confirm To Update?", forms::VbQuestion, forms::VbYes));
    Click(window.CmdSavePass);
    EXPECT_TRUE(desk::PasswordMatches("n3w-pass", Stored("ADMIN")->password));
    EXPECT_FALSE(QFile::exists(file));
}

// The room a frame leaves its controls, as the style draws it: below the
// caption and inside the border.
QRect FrameContents(const QGroupBox &box)
{
    // Filled by hand because QGroupBox keeps its own initStyleOption protected.
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxContents;
    option.textAlignment = box.alignment();
    return box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, &box);
}

TEST_F(PasswordTest, EveryControlStandsInsideItsFrame)
{
    Show();
    Click(window.CmdNewPass); // the retype box shows too
    for (const forms::Control *control : window.Controls()) {
        // The cast gives null for a control that does not sit directly in a group box; the second
        // loop measures those against the window.
        const auto *frame = qobject_cast<const QGroupBox *>(control->widget()->parentWidget());
        if (!frame)
            continue;
        const QRect room = FrameContents(*frame);
        // A widget's geometry is relative to its parent, and so is the room inside the frame, so
        // the two can be compared directly.
        EXPECT_TRUE(room.contains(control->widget()->geometry()))
            << control->Name().toStdString() << " stands out of " << frame->objectName().toStdString();
    }
    for (const forms::Control *control : window.Controls())
        EXPECT_TRUE(window.rect().contains(control->widget()->geometry()) ||
                    qobject_cast<const QGroupBox *>(control->widget()->parentWidget()))
            << control->Name().toStdString();
}

TEST_F(PasswordTest, ExitClosesTheWindow)
{
    Show();
    // Exit in the neutral state raises no question; the window simply unloads.
    Click(window.CmdExitPass);
    EXPECT_FALSE(window.IsLoaded());
}

} // namespace
