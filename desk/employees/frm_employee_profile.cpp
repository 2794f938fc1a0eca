/*
 * Runs the employee window, where an operator browses the employee list or starts an entry with
 * New, Edit or Delete and ends it with Save or Cancel. SetMode drives both: it enables the
 * controls the mode allows and blanks the fields. Starting an entry opens the employee cursor and
 * then sets the mode; a save checks the typed values, asks, writes, and then closes the cursor.
 * That open cursor also shows that an entry was begun properly, because the save steps refuse to
 * write without it. Saving, loading and import/export report database errors to the user, while
 * browsing passes over them silently.
 */
#include "desk/employees/frm_employee_profile.h"

#include "desk/employees/employee_number.h"
#include "desk/employees/employee_spreadsheet.h"
#include "desk/records/department_records.h"
#include "desk/records/employee_records.h"
#include "desk/records/record_cursor.h"

#include "desk/base/pass_over.h"
#include "desk/base/session.h"
#include "desk/common/combo_procedures.h"
#include "desk/common/field_rows.h"
#include "desk/common/handler_trap.h"
#include "desk/common/pending_entry.h"
#include "desk/common/prompts.h"
#include "desk/common/rights.h"
#include "desk/common/window_layout.h"

#include "platform/core/codepage.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/db/connection.h"
#include "platform/forms/msgbox.h"
#include "platform/spreadsheet/workbook.h"

namespace desk {

namespace {

// What each mode allows, by the window's button-state table.
struct ModeStates {
    bool fields; // the eight fields, Save and Cancel
    bool newEditDelete;
};

// An entry under way opens the fields and locks New, Edit and Delete, so a second entry cannot
// start from those buttons before the first ends. The resting modes do the reverse.
const ModeTable<ModeStates> States{
    {{RecordMode::New, RecordMode::Edit, RecordMode::Del}, {true, false}},
    {{RecordMode::Normal, RecordMode::Cancel, RecordMode::Save}, {false, true}},
};

// Shown by ListClosed when a save finds no open employee cursor.
const QString FollowTheSteps = QStringLiteral(
    "Operation will be canceled... Please follow the steps in User Guideline...");

// Takes the place of the plain delete question when the employee has tracking rows. The test
// compares it character for character, including the carriage returns and the trailing blank.
const QString TrackingQuestion = QStringLiteral("Employee In/Out Tracking transaction found in this employee. ") +
                                 QLatin1Char('\r') +
                                 QStringLiteral("This process will delete all the detail transaction. ") +
                                 QStringLiteral("\r\r") + QStringLiteral("Are you sure want to DELETE? ");

} // namespace

FrmEmployeeProfile::FrmEmployeeProfile() : forms::Window(QStringLiteral("FrmEmployeeProfile"))
{
    SetCaption(QStringLiteral("Employee Profile"));
    LayOut();
    cmdNew.Click = [this] { cmdNew_Click(); };
    cmdEdit.Click = [this] { EditOrDelete(RecordMode::Edit); };
    cmdDelete.Click = [this] { EditOrDelete(RecordMode::Del); };
    cmdSave.Click = [this] { cmdSave_Click(); };
    cmdCancel.Click = [this] { cmdCancel_Click(); };
    LoopFocus(cmdCancel, cmdSave);
    cmdExit.Click = [this] { cmdExit_Click(); };
    OptionOn.Click = [this] { OptionOn_Click(); };
    // Off only disables the step buttons; the cursor stays open and the employee last shown stays
    // in the fields.
    OptionOff.Click = [this] { navigationDisable(); };
    Steps().OnClick([this](NavigationStep step) { Step(step); });
    // A click that leaves no row selected has an index below zero and is ignored.
    cboEmpNo.Click = [this] {
        if (cboEmpNo.ListIndex() >= 0)
            NumberPick();
    };
    // Catches a number that was typed instead of picked. A blank box is skipped, so tabbing
    // through it does not narrow the list to an empty number.
    cboEmpNo.LostFocus = [this] {
        if (!core::Trim(cboEmpNo.Text()).isEmpty())
            NumberPick();
    };
    cboEmpName.Click = [this] {
        if (cboEmpName.ListIndex() >= 0)
            NamePick();
    };
    cmdExport.Click = [this] { cmdExport_Click(); };
    cmdImport.Click = [this] { cmdImport_Click(); };
}

// Places the controls by fixed coordinates, so a change of one size has to be carried to its
// neighbours. For example, the employee frame ends at 120 + 6975 = 7095, just before the
// import/export frame at 7200, which ends at 7200 + 4020 = 11220, level with the top frame's 120 +
// 11100.
void FrmEmployeeProfile::LayOut()
{
    SetClientSize(11340, 5220);
    fraTopButton.Move(120, 60, 11100, 1095);
    SideBySide({&cmdNew, &cmdEdit, &cmdDelete, &cmdSave, &cmdCancel}, {180, 420, 855, 420}, 900);
    // The label under the frame's title and the option buttons within their
    // own frame's border.
    lblNavigation.Move(4800, 300, 1215, 255);
    fraNavigation.Move(4800, 555, 1455, 435);
    OptionOff.Move(60, 90, 615, 300);
    OptionOn.Move(720, 90, 675, 300);
    SideBySide({&cmdTop, &cmdPrevious, &cmdNext, &cmdEnd}, {6360, 420, 795, 420}, 840);
    cmdExit.Move(10080, 420, 855, 420);

    fraEmployee.Move(120, 1260, 6975, 3795);
    // Rows start at 240 and lie 420 apart, so the hand phone, the sixth row, is at 240 + 5 * 420 =
    // 2340. The office number's separate call below repeats that 2340 and must follow if rows are
    // added above it or the spacing changes.
    StackRows({{lblEmpNo, cboEmpNo, 2415},
               {lblEmpName, cboEmpName, 4695},
               {lblBadgeNo, txtBadgeNo, 2415},
               {lblDepartment, cboDepartment, 2415},
               {lblEmail, txtEmail, 4695},
               {lblHP, txtHP, 1935},
               {lblEmpVehicle, txtEmpVehicle, 2415}},
              240, 1695, 2040, 240, 420, 60);
    // The office number shares the hand phone's row.
    StackRows({{lblOfficeNo, txtOfficeNo, 1755}}, 4080, 855, 4980, 2340, 0, 60);

    fraImportExport.Move(7200, 1260, 4020, 3795);
    Label2.SetWordWrap(true);
    Label2.Move(180, 300, 3660, 915);
    cmdExport.Move(180, 1260, 1215, 420);
    Label1.SetWordWrap(true);
    Label1.Move(180, 1920, 3660, 915);
    cmdImport.Move(180, 2880, 1215, 420);

    txtBadgeNo.SetMaxLength(40);
    txtEmail.SetMaxLength(50);
    txtHP.SetMaxLength(20);
    txtOfficeNo.SetMaxLength(20);
    txtEmpVehicle.SetMaxLength(20);

    SetTabOrder({&cmdNew,        &cmdEdit,    &cmdDelete,     &cmdSave,   &cmdCancel, &cboEmpNo,
                 &cboEmpName,    &txtBadgeNo, &cboDepartment, &txtEmail,  &txtHP,     &txtOfficeNo,
                 &txtEmpVehicle, &cmdImport,  &cmdExport,     &OptionOff, &OptionOn,  &cmdTop,
                 &cmdPrevious,   &cmdNext,    &cmdEnd,        &cmdExit});
    // Browsing stays off until the user chooses On, although neither option is selected at first.
    navigationDisable();
}

// Reads the user and the directory setting once; a change to either while the window is open is
// not noticed until it is loaded again. The user id is trimmed because the session may hold it
// with blanks around it.
void FrmEmployeeProfile::Form_Load()
{
    userId_ = core::Trim(CurrentSession().CurrentUserId);
    SetMode(RecordMode::Normal);
    directory_ = ReadDirectorySetting();
    LoadDepartments();
}

void FrmEmployeeProfile::Form_Unload(int &) { CloseLists(); }

// Gives up the employee cursor and the directory's people together. The IsOpen test lets it run
// when nothing was opened, as when the window is closed without browsing or an entry.
void FrmEmployeeProfile::CloseLists()
{
    if (list_.IsOpen())
        list_.Close();
    people_.reset();
}

// Applies the mode's row of the state table. A mode absent from the table would leave the enabled
// states as they were, yet the fields would still be blanked.
void FrmEmployeeProfile::CmdButton()
{
    if (const ModeStates *s = States.Find(mode_)) {
        for (forms::Control *c :
             std::initializer_list<forms::Control *>{&cboEmpNo, &cboEmpName, &txtBadgeNo, &cboDepartment, &txtEmail,
                                                     &txtHP, &txtOfficeNo, &txtEmpVehicle, &cmdSave, &cmdCancel})
            c->SetEnabled(s->fields);
        for (forms::CommandButton *b : {&cmdNew, &cmdEdit, &cmdDelete})
            b->SetEnabled(s->newEditDelete);
        // Exit stays available during an entry too, which is then dropped without a question.
        cmdExit.SetEnabled(true);
        // Focus comes after the enabling loop, since a disabled box cannot take it.
        if (s->fields)
            cboEmpNo.SetFocus();
    }
    // Stands outside the table test, so each mode change empties the fields. Code that shows a
    // record must therefore do so after SetMode, not before.
    Initial();
}

// Empties the text only. The rows of the combo boxes stay, which is why EditOrDelete can fill the
// number list before it sets the mode.
void FrmEmployeeProfile::Initial()
{
    for (forms::ComboBox *c : {&cboEmpNo, &cboEmpName, &cboDepartment})
        c->SetText(QString());
    for (forms::TextBox *t : {&txtBadgeNo, &txtEmail, &txtHP, &txtOfficeNo, &txtEmpVehicle})
        t->SetText(QString());
}

void FrmEmployeeProfile::SetMode(RecordMode mode)
{
    mode_ = mode;
    CmdButton();
}

// Opens the cursor and fills the number list from it. If either step fails the cursor is closed
// again and the error shown, but the caller carries on: the step buttons then do nothing and a
// save ends in ListClosed.
void FrmEmployeeProfile::employeeOpen()
{
    OnError(
        [&] {
            // Opened past the last employee, as after listing the numbers.
            records::OpenEmployeeList(list_, DbConnection());
            FillPickList(cboEmpNo, records::PickListOf(list_, QStringLiteral("empNo")));
        },
        [&](const core::RuntimeError &e) {
            if (list_.IsOpen())
                list_.Close();
            forms::ShowError(e);
        });
}

void FrmEmployeeProfile::navigationDisable() { Steps().SetEnabled(false); }

void FrmEmployeeProfile::LoadDepartments()
{
    Trapped([&] {
        cboDepartment.Clear();
        for (const QString &code : records::DepartmentCodes(DbConnection()))
            cboDepartment.AddItem(code);
    });
}

// Fills the name list for New. Without a server name, or after a failed load, New still goes on
// and the name can be typed by hand.
void FrmEmployeeProfile::LoadDirectoryEmployees()
{
    if (directory_.server.isEmpty()) {
        // The program's own title, not the product caption.
        Tell(QStringLiteral("You must setup your Exchange Server Name."), QString());
        return;
    }
    Trapped([&] {
        // The load finishes before the old names are cleared, so a failure leaves the previous
        // list and people_ untouched.
        DirectoryList list = LoadDirectoryWhileBusy(directory_);
        cboEmpName.Clear();
        for (const QString &name : list.names)
            cboEmpName.AddItem(name);
        // Moved last, because the loop above still reads the names from the local list.
        people_ = std::move(list);
    });
}

// Only the name can be trimmed; the other values appear as stored, so a vehicle number "WXY 1 "
// keeps its trailing blank. Browsing passes false for trimName, Edit and Delete pass true.
void FrmEmployeeProfile::ShowEmployee(const records::EmployeeRecord &e, bool trimName)
{
    cboEmpNo.SetText(e.empNo);
    cboEmpName.SetText(trimName ? core::Trim(e.empName) : e.empName);
    cboDepartment.SetText(e.empDept);
    txtBadgeNo.SetText(e.empBadge);
    txtEmail.SetText(e.empEmail);
    txtHP.SetText(e.empHP);
    txtOfficeNo.SetText(e.empPhone);
    txtEmpVehicle.SetText(e.empVehicleNo);
}

void FrmEmployeeProfile::cmdNew_Click()
{
    if (directory_.on)
        LoadDirectoryEmployees();
    // Choosing Off runs its Click handler, which disables the step buttons for the length of the
    // entry.
    OptionOff.SetValue(true);
    employeeOpen();
    SetMode(RecordMode::New);
    // Has to follow employeeOpen, which fills this list with numbers already taken. The cursor
    // itself stays open, because SaveNew will not write without it.
    cboEmpNo.Clear();
}

// Starts an Edit or Delete entry if the user's rights allow it; a refusal leaves the mode and the
// fields alone. The number list is cleared before opening, so a failed open leaves no old numbers
// to pick.
void FrmEmployeeProfile::EditOrDelete(RecordMode mode)
{
    if (!MayStartEntry(mode, userId_))
        return;
    cboEmpNo.Clear();
    OptionOff.SetValue(true);
    employeeOpen();
    SetMode(mode);
}

void FrmEmployeeProfile::cmdCancel_Click()
{
    CloseLists();
    cboEmpName.Clear();
    SetMode(RecordMode::Cancel);
}

void FrmEmployeeProfile::cmdExit_Click()
{
    CloseLists();
    Unload();
}

// Refuses to browse during an entry: the switch goes back to Off and Save gets the focus.
// Otherwise the cursor is opened afresh past the last employee, so the first Previous shows the
// last one.
void FrmEmployeeProfile::OptionOn_Click()
{
    if (KeepEntryFromBrowsing(cmdSave, OptionOff))
        return;
    employeeOpen();
    Steps().SetEnabled(true);
    SetMode(RecordMode::Normal);
}

void FrmEmployeeProfile::Step(NavigationStep step)
{
    // Navigation only shows; what it cannot do it leaves undone, silently.
    PassOver([&] {
        // A step that finds no employee leaves the fields as they were: Next on the last employee
        // keeps that employee on show.
        if (list_.IsOpen() && Navigate(list_, step))
            ShowEmployee(records::EmployeeOf(list_), false);
    });
}

// Narrows the cursor to the number in the box and, for Edit and Delete, shows the employee found.
// With no match the fields keep their contents and the save reports the missing record. In New
// nothing is shown, so the details being typed are not overwritten.
void FrmEmployeeProfile::NumberPick()
{
    Trapped([&] {
        if (!list_.IsOpen())
            return;
        const QString number = cboEmpNo.Text();
        // As the database compares text: without regard to case.
        list_.Narrow(QStringLiteral("empNo"), number);
        if ((mode_ == RecordMode::Edit || mode_ == RecordMode::Del) && !list_.Eof())
            ShowEmployee(records::EmployeeOf(list_), true);
    });
}

// Copies department, email and phones of the directory person picked; number, badge and vehicle
// stay as typed. It does nothing unless the directory is on and New has loaded its people.
void FrmEmployeeProfile::NamePick()
{
    if (!directory_.on || !people_)
        return;
    if (const DirectoryPerson *person = FindPerson(*people_, cboEmpName.Text())) {
        // Tested before the first field is set, so a person who cannot be stored is not copied in
        // part.
        if (const QString refused = PersonNotStorable(*person); !refused.isEmpty())
            return Warn(refused);
        cboDepartment.SetText(person->empDept);
        txtEmail.SetText(person->empMail);
        txtHP.SetText(person->empHP);
        txtOfficeNo.SetText(person->empPhone);
    }
}

// Returns true when no cursor is open, and by then it has warned and ended the entry: SetMode has
// blanked the fields and locked Save. The caller must stop there.
bool FrmEmployeeProfile::ListClosed()
{
    if (list_.IsOpen())
        return false;
    Warn(FollowTheSteps);
    SetMode(RecordMode::Save);
    return true;
}

void FrmEmployeeProfile::cmdSave_Click()
{
    // Values are trimmed here once for the checks and the write alike, except the vehicle number:
    // " E009 " becomes "E009" but " VAN 9 " keeps its blanks. The order must match the members of
    // EmployeeRecord.
    const records::EmployeeRecord typed{core::Trim(cboEmpNo.Text()),    core::Trim(cboEmpName.Text()),
                                        core::Trim(txtBadgeNo.Text()),  core::Trim(cboDepartment.Text()),
                                        core::Trim(txtEmail.Text()),    core::Trim(txtHP.Text()),
                                        core::Trim(txtOfficeNo.Text()), txtEmpVehicle.Text()};
    if (const QString why = EmployeeNumberProblem(typed.empNo); !why.isEmpty())
        return Refuse(why, cboEmpNo);
    // A letter the export's code page cannot hold is refused where it is
    // typed, not left to stop the export of every employee later.
    if (mode_ == RecordMode::New || mode_ == RecordMode::Edit) {
        // The pairs hold references to the typed values and their boxes, so a refusal can put the
        // focus on the box at fault. Delete skips this check, since it stores none of these
        // values.
        const std::pair<const QString &, forms::Control &> boxes[] = {
            {typed.empNo, cboEmpNo},        {typed.empName, cboEmpName},        {typed.empBadge, txtBadgeNo},
            {typed.empDept, cboDepartment}, {typed.empEmail, txtEmail},         {typed.empHP, txtHP},
            {typed.empPhone, txtOfficeNo},  {typed.empVehicleNo, txtEmpVehicle}};
        for (const auto &[text, box] : boxes) {
            if (const QString letter = core::FirstNotInAnsi(text); !letter.isEmpty())
                return Refuse(core::NotInAnsiMessage(letter), box);
        }
    }
    // A write the database refused stops the save: the entry stays as typed.
    const bool saved = Trapped(false, [&] {
        switch (mode_) {
        case RecordMode::New: return SaveNew(typed);
        case RecordMode::Edit: return SaveEdit(typed);
        case RecordMode::Del: return SaveDelete(typed.empNo);
        // In a resting mode Save writes nothing and changes nothing.
        default: return false;
        }
    });
    if (!saved)
        return;
    // Reached only after a successful write. Setting the mode last blanks the fields and frees
    // New, Edit and Delete.
    CloseLists();
    cboEmpName.Clear();
    OptionOff.SetValue(true);
    SetMode(RecordMode::Save);
}

// The cursor test comes last because a failure there blanks the entry, while the refusals before
// it keep what was typed.
bool FrmEmployeeProfile::NameAndDepartmentGiven(const records::EmployeeRecord &typed)
{
    if (typed.empName.isEmpty())
        return RefuseEntry(QStringLiteral("Employee Name Be Blank!"), cboEmpName);
    if (typed.empDept.isEmpty())
        return RefuseEntry(QStringLiteral("Employee Department Be Blank!"), cboDepartment);
    if (ListClosed())
        return false;
    return true;
}

bool FrmEmployeeProfile::SaveNew(const records::EmployeeRecord &typed)
{
    if (typed.empNo.isEmpty())
        return RefuseEntry(QStringLiteral("Employee Number Cannot Be Blank!"), cboEmpNo);
    if (!NameAndDepartmentGiven(typed))
        return false;
    // The match ignores case: with E001 stored, e001 is refused as well.
    if (records::EmployeeExists(DbConnection(), typed.empNo))
        return RefuseEntry(QStringLiteral("Record already Exist."), cboEmpNo);
    // Asked after the checks, so the user confirms only an entry that passed them. No keeps the
    // entry open as typed.
    if (!Ask(QStringLiteral("Confirm To Save?")))
        return false;
    records::InsertEmployee(DbConnection(), typed);
    cboEmpNo.AddItem(typed.empNo);
    return true;
}

bool FrmEmployeeProfile::SaveEdit(const records::EmployeeRecord &typed)
{
    if (!NameAndDepartmentGiven(typed))
        return false;
    // A blank number gets the same message as an unknown one.
    if (typed.empNo.isEmpty() || !records::EmployeeExists(DbConnection(), typed.empNo))
        return RefuseEntry(QStringLiteral("Record does not Exist."), cboEmpNo);
    if (!Ask(QStringLiteral("Confirm To Update?")))
        return false;
    // The employee can disappear while the question is on screen, so the update's own result is
    // tested too.
    if (!records::UpdateEmployee(DbConnection(), typed))
        return RefuseEntry(QStringLiteral("Record does not Exist."), cboEmpNo);
    return true;
}

bool FrmEmployeeProfile::SaveDelete(const QString &number)
{
    if (ListClosed())
        return false;
    if (number.isEmpty() || !records::EmployeeExists(DbConnection(), number)) {
        cboEmpNo.SetEnabled(true);
        return RefuseEntry(QStringLiteral("Record does not Exist."), cboEmpNo);
    }
    // Read once and used for both the question and the delete, so tracking rows are removed only
    // after the user was told of them.
    const bool tracking = records::HasTrackingRows(DbConnection(), number);
    if (!Ask(tracking ? TrackingQuestion : QStringLiteral("Confirm To Delete?"))) {
        // After No the entry stays in delete mode, with the number box open for another choice.
        cboEmpNo.SetEnabled(true);
        return false;
    }
    if (!records::DeleteEmployee(DbConnection(), number, tracking))
        return RefuseEntry(QStringLiteral("Record does not Exist."), cboEmpNo);
    return true;
}

void FrmEmployeeProfile::cmdExport_Click()
{
    if (!Ask(QStringLiteral("Are you sure you want export employee data to excel file?")))
        return;
    Trapped([&] {
        const EmployeeExport exported = ExportEmployees(DbConnection(), ExportFilePath());
        // An empty table ends here with a warning, without the completion message.
        if (!exported.written) {
            Warn(QStringLiteral("There is no data in Employee table"));
            return;
        }
        Inform(QStringLiteral("Exporting Process Completed!"), QString());
        // Employees with a value the file cannot hold do not stop the export; they are listed one
        // to a line after the completion message.
        if (!exported.leftOut.isEmpty())
            Warn(QStringLiteral("These employees were not exported: the file cannot hold one of their values.\n") +
                 exported.leftOut.join(QLatin1Char('\n')));
    });
}

void FrmEmployeeProfile::cmdImport_Click()
{
    // Importing changes employees: it needs the right to edit.
    if (!MayStartEntry(RecordMode::Edit, userId_))
        return;
    if (!Ask(QStringLiteral("Are you sure you want import employee data from excel file?")))
        return;
    // Stays empty when reading fails. The error handler has then told the user why, and the import
    // stops before it touches the database.
    std::optional<spreadsheet::Table> sheet;
    // A file that is missing or of another version says so in words.
    OnError([&] { sheet = ReadEmployeeSheet(ImportFilePath()); },
            [](const core::RuntimeError &e) {
                if (e.Number() == core::errors::ErrorsOccurred)
                    Warn(QStringLiteral("Please make sure the source file named employee.xls is stored under the "
                                        "application folder!"));
                else if (e.Number() == core::errors::Unspecified)
                    Warn(QStringLiteral("Wrong Excel file version detected."));
                else
                    forms::ShowError(e);
            });
    if (!sheet)
        return;
    Trapped([&] {
        // A refused row does not end the import; such rows come back as text and are listed after
        // the completion message.
        const QStringList refused = ImportEmployees(DbConnection(), *sheet);
        Warn(QStringLiteral("Loading Process Completed!"));
        if (!refused.isEmpty())
            Warn(QStringLiteral("These rows of employee.xls were not taken:\n") + refused.join(QLatin1Char('\n')));
    });
}

} // namespace desk
