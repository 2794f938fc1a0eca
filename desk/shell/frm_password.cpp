/*
 * Maintains the user accounts through one recordset, cursor_, that lookups, saves and browsing
 * share. The current mode picks a row of the States table, and CmdButton applies it to the
 * controls and empties the fields. A lookup narrows the cursor to the typed id, after which Eof
 * means that there is no such account. Save narrows again, runs its checks, asks for confirmation
 * and writes, then reopens the cursor and returns to a neutral mode. Setting a control from code
 * can run its handler too, so settingId_, display_ and keepingEntry_ tell the handlers when to
 * hold back.
 */
#include "desk/shell/frm_password.h"

#include "desk/records/account_records.h"

#include "desk/base/pass_over.h"
#include "desk/base/session.h"
#include "desk/common/field_rows.h"
#include "desk/common/handler_trap.h"
#include "desk/common/password_encoding.h"
#include "desk/common/pending_entry.h"
#include "desk/common/program_end.h"
#include "desk/common/prompts.h"
#include "desk/common/window_layout.h"

#include "platform/core/program_folder.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/crypto/password_limit.h"
#include "platform/forms/msgbox.h"

#include <QFile>

namespace desk {

namespace {

// Must stay in upper case, since IsAdmin converts the id to upper case before comparing.
const QString Admin = QStringLiteral("ADMIN");
// Enforced by comboUser_Id_Change, which cuts longer text as it is entered.
constexpr int IdLength = 10;

// The level list's entries, in order: entry i is level i + 1.
const QStringList Levels = {QStringLiteral("Level 1"), QStringLiteral("Level 2"),
                            QStringLiteral("Level 3 (Client Appointment)")};

// What each mode allows, by the window's button-state table.
struct ModeStates {
    bool idBox;
    bool fields; // name, password, level list and rights
    bool retype; // retype box and its label visible
    bool saveCancel;
    bool newEditDelete;
};

// Deleting opens the id box but no other field, and the last three modes share one neutral state.
// CmdButton changes nothing for a mode that has no row here.
const ModeTable<ModeStates> States{
    {{RecordMode::New, RecordMode::Edit}, {true, true, true, true, false}},
    {{RecordMode::Del}, {true, false, false, true, false}},
    {{RecordMode::Cancel, RecordMode::Save, RecordMode::Normal}, {false, false, false, false, true}},
};

// Spaces and case do not matter, so " admin " is ADMIN as well.
bool IsAdmin(const QString &id) { return core::Trim(id).toUpper() == Admin; }

// The first password of ADMIN, kept for the one who staged the program
// folder, stays readable only until ADMIN's password is first changed.
void ForgetFirstAdminPassword() { QFile::remove(core::ProgramFile(QStringLiteral("ADMIN-first-password.txt"))); }

} // namespace

FrmPassword::FrmPassword() : forms::Window(QStringLiteral("FrmPassword"))
{
    SetCaption(QStringLiteral("Password"));
    // Done before the handlers are attached, so filling the level list and selecting Off run none
    // of them.
    LayOut();
    comboUser_Id.Change = [this] { comboUser_Id_Change(); };
    // A click raised while code sets the text is ignored. Looking it up would narrow the cursor to
    // the account just shown and leave browsing with nothing else to step to.
    comboUser_Id.Click = [this] {
        if (!settingId_)
            UserIdLookup();
    };
    comboUser_Id.LostFocus = [this] { UserIdLookup(); };
    txtuser_name.GotFocus = [this] { txtuser_name_GotFocus(); };
    cboSecurityLevel.Click = [this] { cboSecurityLevel_Click(); };
    CmdNewPass.Click = [this] { ChooseMode(RecordMode::New); };
    CmdEditPass.Click = [this] { ChooseMode(RecordMode::Edit); };
    CmdDelPass.Click = [this] { ChooseMode(RecordMode::Del); };
    CmdCancelPass.Click = [this] { ChooseMode(RecordMode::Cancel); };
    LoopFocus(CmdCancelPass, CmdSavePass);
    CmdSavePass.Click = [this] { CmdSavePass_Click(); };
    RegOptionOn.Click = [this] { RegOptionOn_Click(); };
    // Mode Cancel empties the fields, so this click must do nothing while RegOptionOn_Click is
    // protecting an unfinished entry.
    RegOptionOff.Click = [this] {
        if (!keepingEntry_)
            SetMode(RecordMode::Cancel);
    };
    CmdTopPass.Click = [this] { CmdTopPass_Click(); };
    CmdPrevPass.Click = [this] { Step(NavigationStep::Prev); };
    CmdNextPass.Click = [this] { Step(NavigationStep::Next); };
    CmdEndPass.Click = [this] { CmdEndPass_Click(); };
    CmdExitPass.Click = [this] { CmdExitPass_Click(); };
}

void FrmPassword::LayOut()
{
    // Each frame's controls start below its caption: the style draws the
    // caption above the frame's border, not across it.
    SetClientSize(7110, 5520);
    fraMaintenance.Move(120, 60, 6855, 855);
    SideBySide({&CmdNewPass, &CmdEditPass, &CmdDelPass}, {240, 330, 1095, 400}, 1200);
    SideBySide({&CmdSavePass, &CmdCancelPass}, {4440, 330, 1095, 400}, 1200);
    StackRows({{lblUserId, comboUser_Id, 2175},
               {lblUserName, txtuser_name, 3255},
               {lblPassword, txtuser_Password, 2175},
               {Labelretype, txtuser_retypepass, 2175}},
              240, 1695, 2040, 1080, 480, 60);
    fraSecurityLevel.Move(120, 3000, 6855, 1215);
    cboSecurityLevel.Move(240, 420, 3015, 315);
    fraActionAllow.Move(3480, 300, 3255, 795);
    OneUnderAnother({&chkModify, &chkDelete}, {120, 120, 3015, 255}, 330);
    fraNavigation.Move(120, 4320, 6855, 1095);
    OneUnderAnother({&RegOptionOn, &RegOptionOff}, {240, 300, 735, 255}, 360);
    SideBySide({&CmdTopPass, &CmdPrevPass, &CmdNextPass, &CmdEndPass}, {1200, 420, 975, 400}, 1080);
    CmdExitPass.Move(5640, 420, 975, 400);

    txtuser_name.SetMaxLength(20);
    // The password boxes take more than the limit, so that a longer
    // password is refused by name at Save rather than cut short as typed.
    for (forms::TextBox *box : {&txtuser_Password, &txtuser_retypepass})
        box->SetPasswordChar(QStringLiteral("*"));
    for (const QString &level : Levels)
        cboSecurityLevel.AddItem(level);
    RegOptionOff.SetValue(true);

    // Tab order: the mode buttons, the fields, then the navigation bar.
    SetTabOrder({&CmdNewPass, &CmdEditPass, &CmdDelPass, &CmdSavePass, &CmdCancelPass, &comboUser_Id, &txtuser_name,
                 &txtuser_Password, &txtuser_retypepass, &cboSecurityLevel, &chkModify, &chkDelete, &RegOptionOn,
                 &RegOptionOff, &CmdTopPass, &CmdPrevPass, &CmdNextPass, &CmdEndPass, &CmdExitPass});
}

void FrmPassword::Form_Load()
{
    mode_ = RecordMode::Normal;
    OnError(
        [&] {
            if (!cursor_.IsOpen())
                OpenCursor();
            // Emptied first so that loading the window again does not list each id twice.
            comboUser_Id.Clear();
            for (long row = 0; row < cursor_.RecordCount(); ++row)
                comboUser_Id.AddItem(cursor_.ValueAt(row, cursor_.FieldIndex(QStringLiteral("user_id"))).ToString());
            CmdButton();
        },
        [&](const core::RuntimeError &e) {
            // Without its accounts the window, and the program, cannot go on.
            forms::ShowError(e);
            Unload();
            EndProgram();
        });
}

// CmdExitPass_Click has already closed the cursor when it gets here; CloseCursor accepts that.
void FrmPassword::Form_Unload(int &) { CloseCursor(); }

void FrmPassword::CloseCursor()
{
    if (cursor_.IsOpen())
        cursor_.Close();
}

void FrmPassword::OpenCursor()
{
    CloseCursor();
    records::OpenAccounts(cursor_, DbConnection());
}

void FrmPassword::Initial()
{
    // Goes through SetUserIdText so that emptying the box does not start a lookup for an empty id.
    SetUserIdText(QString());
    txtuser_Password.SetText(QString());
    txtuser_name.SetText(QString());
    txtuser_retypepass.SetText(QString());
    // Index -1 means no level is chosen, which SaveAccount refuses.
    cboSecurityLevel.SetListIndex(-1);
    chkModify.SetValue(0);
    chkDelete.SetValue(0);
}

void FrmPassword::retrieve_user()
{
    Trapped([&] {
        SetUserIdText(cursor_.Field(QStringLiteral("user_id")).ToString());
        txtuser_name.SetText(cursor_.Field(QStringLiteral("user_name")).ToString());
        // When editing, two empty boxes tell SaveAccount to keep the stored password, so text left
        // from another account must not remain here.
        ClearPasswords();
        // Levels 1 to 3 select the entry one below their number: level 3 selects index 2. The
        // check keeps null and other numbers from becoming an index.
        const core::Value level = cursor_.Field(QStringLiteral("user_level"));
        if (!level.IsNull() && level.ToLong() >= 1 && level.ToLong() <= Levels.size())
            cboSecurityLevel.SetListIndex(int(level.ToLong()) - 1);
        // After the level, so that the stored rights win over its defaults.
        chkDelete.SetValue(cursor_.Field(QStringLiteral("usrDelete")).ToBool() ? 1 : 0);
        chkModify.SetValue(cursor_.Field(QStringLiteral("usrModify")).ToBool() ? 1 : 0);
    });
}

void FrmPassword::CmdButton()
{
    const ModeStates *states = States.Find(mode_);
    if (!states)
        return;
    const ModeStates &s = *states;
    comboUser_Id.SetEnabled(s.idBox);
    for (forms::Control *c :
         std::initializer_list<forms::Control *>{&txtuser_name, &txtuser_Password, &cboSecurityLevel, &fraActionAllow})
        c->SetEnabled(s.fields);
    Labelretype.SetVisible(s.retype);
    txtuser_retypepass.SetVisible(s.retype);
    CmdSavePass.SetEnabled(s.saveCancel);
    CmdCancelPass.SetEnabled(s.saveCancel);
    for (forms::CommandButton *b : {&CmdNewPass, &CmdEditPass, &CmdDelPass})
        b->SetEnabled(s.newEditDelete);
    // The step buttons are locked in every mode that the table lists; RegOptionOn_Click unlocks
    // them afterwards.
    Steps().SetEnabled(false);
    if (IsEntry(mode_))
        comboUser_Id.SetFocus();
    // Each change of mode therefore starts with empty fields, including the one that follows a
    // successful save.
    Initial();
}

void FrmPassword::SetMode(RecordMode mode)
{
    mode_ = mode;
    CmdButton();
}

void FrmPassword::ChooseMode(RecordMode mode)
{
    // Selecting Off can set mode Cancel through its handler, so the chosen mode has to be set
    // after it.
    if (RegOptionOn.Value())
        RegOptionOff.SetValue(true);
    SetMode(mode);
}

void FrmPassword::SetUserIdText(const QString &text)
{
    // The flag covers the SetText call, during which the id box's Click handler must not start a
    // lookup.
    settingId_ = true;
    comboUser_Id.SetText(text);
    settingId_ = false;
}

void FrmPassword::ReopenIfClosed()
{
    if (!cursor_.IsOpen())
        OpenCursor();
}

void FrmPassword::NarrowTo(const QString &id)
{
    ReopenIfClosed();
    // The id is captured by value because the filter stays on the cursor after this method has
    // returned.
    cursor_.SetFilter([id](const db::Recordset::Row &row) {
        // As the database compares text: without regard to case.
        return row[QStringLiteral("user_id")].ToString().compare(id, Qt::CaseInsensitive) == 0;
    });
}

void FrmPassword::comboUser_Id_Change()
{
    const QString text = comboUser_Id.Text();
    // "ABCDEFGHIJKL" becomes "ABCDEFGHIJ". If setting the text raises Change again, the text is
    // then short enough and the handler stops.
    if (text.size() > IdLength)
        SetUserIdText(text.left(IdLength));
}

void FrmPassword::UserIdLookup()
{
    if (!OnError([&] { NarrowTo(comboUser_Id.Text()); },
                 [&](const core::RuntimeError &) { Refuse(QStringLiteral("Invalid Entry!"), comboUser_Id); }))
        return;
    // A lookup ends plain display, so that choosing a level sets its default rights again.
    display_ = false;
    // No message here: an unknown id is just what New needs. For Edit, txtuser_name_GotFocus
    // reports it, and for Delete, DeleteAccount does.
    if (cursor_.Eof())
        return;
    if (mode_ == RecordMode::Edit) {
        retrieve_user();
        // Set after every lookup that finds an account, so the list opens again when another id
        // follows ADMIN.
        cboSecurityLevel.SetEnabled(!IsAdmin(comboUser_Id.Text()));
    } else if (mode_ == RecordMode::Del) {
        // Set before the account is shown, so that selecting its level leaves the rights locked
        // and does not fill in defaults.
        display_ = true;
        retrieve_user();
    }
}

void FrmPassword::cboSecurityLevel_Click()
{
    // While an account is only being shown, its rights come from the stored row, so the defaults
    // below must not replace them.
    if (display_) {
        fraActionAllow.SetEnabled(false);
        return;
    }
    const int index = cboSecurityLevel.ListIndex();
    if (index < 0) {
        chkModify.SetValue(0);
        chkDelete.SetValue(0);
        return;
    }
    // Level 2 chooses its rights; levels 1 and 3 have both, fixed.
    const bool chooses = index == 1;
    // Level 2 starts with both rights cleared and open to choice. Level 1 or 3 ticks both, and the
    // frame is locked.
    chkModify.SetValue(chooses ? 0 : 1);
    chkDelete.SetValue(chooses ? 0 : 1);
    fraActionAllow.SetEnabled(chooses);
}

void FrmPassword::txtuser_name_GotFocus()
{
    if (comboUser_Id.Text().isEmpty()) {
        Refuse(QStringLiteral("User Id Cannot Be Blank!"), comboUser_Id);
    }
    // Without a filter, Eof says nothing about the typed id, so the checks below wait until a
    // lookup has narrowed the cursor.
    if (!cursor_.IsOpen() || !cursor_.IsFiltered())
        return;
    if (mode_ == RecordMode::New && !cursor_.Eof()) {
        Refuse(QStringLiteral("Record already Exist"), comboUser_Id);
    } else if (mode_ == RecordMode::Edit && cursor_.Eof()) {
        Refuse(QStringLiteral("Record does not Exist"), comboUser_Id);
    }
}

void FrmPassword::RegOptionOn_Click()
{
    keepingEntry_ = true;
    const bool kept = KeepEntryFromBrowsing(CmdSavePass, RegOptionOff);
    keepingEntry_ = false;
    if (kept)
        return;
    // Nothing to browse: the option goes back to Off, which leaves the
    // buttons locked, and the next lookup or save opens the cursor again.
    if (!Trapped([&] { OpenCursor(); })) {
        RegOptionOff.SetValue(true);
        return;
    }
    // The order matters: SetMode locks the step buttons through CmdButton, so they can be enabled
    // only after it.
    SetMode(RecordMode::Cancel);
    Steps().SetEnabled(true);
}

void FrmPassword::Step(NavigationStep step)
{
    // Keeps the level's Click handler from overwriting the stored rights of each account stepped
    // to.
    display_ = true;
    // Stepping past either end keeps that end's account shown.
    if (Navigate(cursor_, step, PastTheEnd::BackOnEnd))
        retrieve_user();
}

void FrmPassword::CmdTopPass_Click()
{
    display_ = true;
    // The rows are read again before moving, so Top can pick up changes made since the cursor was
    // opened.
    PassOver([&] { cursor_.Requery(); });
    if (Navigate(cursor_, NavigationStep::Top))
        retrieve_user();
}

void FrmPassword::CmdEndPass_Click()
{
    display_ = true;
    PassOver([&] {
        cursor_.MoveLast();
        if (cursor_.Eof()) {
            Warn(QStringLiteral("Already at last of record!"));
            cursor_.MoveFirst();
        }
    });
    retrieve_user();
}

void FrmPassword::CmdExitPass_Click()
{
    CloseCursor();
    Unload();
}

bool FrmPassword::HasStoredPassword(const QString &id) const
{
    // Reads the rows by number, so the current row stays where it is, and compares without regard
    // to case as NarrowTo does.
    const int idColumn = cursor_.FieldIndex(QStringLiteral("user_id"));
    const int passwordColumn = cursor_.FieldIndex(QStringLiteral("user_Password"));
    for (long row = 0; row < cursor_.RecordCount(); ++row) {
        if (cursor_.ValueAt(row, idColumn).ToString().compare(id, Qt::CaseInsensitive) == 0) {
            const core::Value stored = cursor_.ValueAt(row, passwordColumn);
            // A null and an empty text both count as no password.
            return !stored.IsNull() && !stored.ToString().isEmpty();
        }
    }
    // An unknown id counts as having no password, so an edit with empty boxes is refused for the
    // blank password before the missing record is noticed.
    return false;
}

void FrmPassword::ClearPasswords()
{
    txtuser_Password.SetText(QString());
    txtuser_retypepass.SetText(QString());
}

void FrmPassword::CmdSavePass_Click()
{
    OnError(
        [&] {
            // Everything after this works with the trimmed id, so " bob " is looked up and stored
            // as "bob".
            const QString id = core::Trim(comboUser_Id.Text());
            if (id.isEmpty())
                return Refuse(QStringLiteral("User ID Cannot Be Blank!"), comboUser_Id);
            ReopenIfClosed();
            // Delete has its own path; SaveAccount runs only in an entry mode, and in the
            // remaining modes the result is false and nothing is written.
            const bool saved = mode_ == RecordMode::Del ? DeleteAccount(id) : IsEntry(mode_) && SaveAccount(id);
            if (!saved)
                return;
            // Reached only after a write. The narrowed cursor is opened anew, and SetMode comes
            // last because it empties the fields.
            cursor_.ClearFilter();
            OpenCursor();
            SetMode(RecordMode::Save);
        },
        [&](const core::RuntimeError &e) {
            // A failed write stops the save: nothing may look saved that is not.
            if (cursor_.IsOpen() && cursor_.EditInProgress())
                cursor_.CancelUpdate();
            forms::ShowError(e);
        });
}

bool FrmPassword::SaveAccount(const QString &id)
{
    const bool editing = mode_ == RecordMode::Edit;
    const QString name = txtuser_name.Text();
    const QString password = txtuser_Password.Text();
    // Here and below, the comma shows the refusal and then returns false, which leaves the mode
    // and the other typed fields as they are.
    if (id.contains(QLatin1Char('\'')))
        return Refuse(QStringLiteral("System will not allow ' in the entry!"), comboUser_Id), false;
    // An account without a stored password could be entered with an empty box:
    // editing it must give it one.
    const bool keepPassword = editing && password.isEmpty() && txtuser_retypepass.Text().isEmpty() &&
                              HasStoredPassword(id);
    if (name.isEmpty())
        return Refuse(QStringLiteral("User Name Cannot Be Blank!"), txtuser_name), false;
    // Both boxes must be empty to keep the password. An empty password with "x" in the retype box
    // comes in here and is refused as blank.
    if (!keepPassword) {
        if (password.isEmpty())
            return Refuse(QStringLiteral("Password Cannot Be Blank!"), txtuser_Password), false;
        if (password != txtuser_retypepass.Text()) {
            ClearPasswords();
            return Refuse(QStringLiteral("Password Does Not Match!"), txtuser_Password), false;
        }
    }
    if (cboSecurityLevel.ListIndex() < 0)
        return Refuse(QStringLiteral("Security Level cannot be blank!"), cboSecurityLevel), false;
    // List index 0 is level 1, the reverse of the step in retrieve_user.
    const int level = cboSecurityLevel.ListIndex() + 1;
    if (!keepPassword && crypto::PasswordTooLong(password)) {
        ClearPasswords();
        return Refuse(QStringLiteral("Your password is too large to decode. ") + crypto::PasswordLimitText(),
                      txtuser_Password),
               false;
    }
    // Narrowed again because the trimmed id may differ from the one last looked up. This also puts
    // the cursor on the row that the SetField calls of an edit change.
    NarrowTo(id);
    if (!editing && !cursor_.Eof())
        return Refuse(QStringLiteral("Record already Exist"), comboUser_Id), false;
    if (editing && cursor_.Eof())
        return Refuse(QStringLiteral("Record Does Not Exist"), comboUser_Id), false;
    // The level list is locked only when the lookup found ADMIN by the id as
    // typed; the save finds it by the trimmed id, so it holds the rule itself.
    if (editing && IsAdmin(id) && level != cursor_.Field(QStringLiteral("user_level")).ToLong())
        return Refuse(QStringLiteral("The level of user ADMIN could not be changed!"), comboUser_Id), false;
    // Asked after all the checks, so a confirmed save has only the write left that can fail.
    // Declining returns false, and the caller then keeps the mode.
    if (!Ask(editing ? QStringLiteral("Confirm To Update?") : QStringLiteral("Confirm To Save?"))) {
        if (editing)
            cursor_.Requery();
        comboUser_Id.SetFocus();
        return false;
    }
    // The id is set only for a new account, so editing with "bob" leaves a stored "Bob" spelled as
    // it was.
    if (!editing) {
        cursor_.AddNew();
        cursor_.SetField(QStringLiteral("user_id"), id);
    }
    cursor_.SetField(QStringLiteral("user_name"), name);
    // When the password is kept the field is not touched, so the stored hash stays as it is.
    if (!keepPassword)
        cursor_.SetField(QStringLiteral("user_Password"), HashPassword(password));
    cursor_.SetField(QStringLiteral("user_level"), level);
    cursor_.SetField(QStringLiteral("usrModify"), chkModify.Value() == 1);
    cursor_.SetField(QStringLiteral("usrDelete"), chkDelete.Value() == 1);
    // An exception here goes to the handler in CmdSavePass_Click, so the first password file and
    // the id list change only after the account is stored.
    records::StoreAccount(cursor_, DbConnection());
    if (!keepPassword && IsAdmin(id))
        ForgetFirstAdminPassword();
    // The id list is filled only when the window loads, so a new account is added to it here.
    if (!editing)
        comboUser_Id.AddItem(id);
    return true;
}

bool FrmPassword::DeleteAccount(const QString &id)
{
    // Tested before the lookup, so ADMIN is refused in any spelling that IsAdmin accepts.
    if (IsAdmin(id)) {
        Warn(QStringLiteral("The user ADMIN could not be deleted!"));
        return false;
    }
    NarrowTo(id);
    if (cursor_.Eof()) {
        comboUser_Id.SetEnabled(true);
        return Refuse(QStringLiteral("Record does not Exist"), comboUser_Id), false;
    }
    if (!Ask(QStringLiteral("Confirm To Delete?"))) {
        comboUser_Id.SetEnabled(true);
        comboUser_Id.SetFocus();
        return false;
    }
    // Read before the delete, while the cursor still stands on the row. The stored spelling is
    // needed because the list is compared exactly.
    const QString stored = cursor_.Field(QStringLiteral("user_id")).ToString();
    records::DeleteAccount(cursor_, DbConnection());
    // Runs from the end because removing an entry moves the later ones down by one; counting up
    // would skip an entry.
    for (int i = comboUser_Id.ListCount() - 1; i >= 0; --i) {
        if (comboUser_Id.List(i) == stored)
            comboUser_Id.RemoveItem(i);
    }
    cursor_.Requery();
    return true;
}

} // namespace desk
