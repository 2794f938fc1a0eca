/*
 * Runs the window in which visitor categories are browsed, added, edited and deleted. mode_ says
 * what is under way, and list_ is the list of categories that browsing and saving share. New, Edit
 * and Delete open the list and set the mode; cmdSave_Click then hands the trimmed code to the save
 * method for that mode, which narrows the list to the code to find its row. A successful save
 * closes the list, so the next entry has to start from its button again. Turning navigation on
 * opens the list in Normal mode, for the step buttons to move through.
 */
#include "desk/visitors/frm_pre_visitor_category.h"

#include "desk/visitors/record_window_support.h"

#include "desk/base/pass_over.h"
#include "desk/base/session.h"
#include "desk/common/combo_procedures.h"
#include "desk/common/field_rows.h"
#include "desk/common/handler_trap.h"
#include "desk/common/input_filters.h"
#include "desk/common/pending_entry.h"
#include "desk/common/prompts.h"
#include "desk/common/rights.h"
#include "desk/common/window_layout.h"

#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/forms/msgbox.h"

namespace desk {

namespace {

constexpr int LongestCode = 10;
constexpr int LongestDescription = 60;
const QString OperationCanceled = QStringLiteral(
    "Operation will be canceled... Please follow the steps in User Guideline...");

} // namespace

FrmPreVisitorCategory::FrmPreVisitorCategory()
    : forms::Window(QStringLiteral("FrmPreVisitorCategory")),
      RecordButtonFrame(*this, QStringLiteral("Visitor Category Entry"), QStringLiteral("lblNavigation"),
                        QStringLiteral("Navigation :"))
{
    SetCaption(QStringLiteral("Visitor Category"));
    LayOut();
    cboCategory.Click = [this] { cboCategory_Click(); };
    // A typed code is looked up on leaving the box just as a picked one is. An empty box is passed
    // by, so tabbing through it brings no "Record not found."
    cboCategory.LostFocus = [this] {
        if (!cboCategory.Text().isEmpty())
            cboCategory_Click();
    };
    cmdNew.Click = [this] { StartEntry(RecordMode::New); };
    OnEditAndDelete(userId_, [this](RecordMode mode) { StartEntry(mode); });
    cmdSave.Click = [this] { cmdSave_Click(); };
    cmdCancel.Click = [this] { cmdCancel_Click(); };
    cmdExit.Click = [this] { cmdExit_Click(); };
    OptionOn.Click = [this] { OptionOn_Click(); };
    // Only the step buttons are disabled; the list stays open.
    OptionOff.Click = [this] { DisableCategoryNavigation(); };
    Steps().OnClick([this](NavigationStep step) { Step(step); });
}

void FrmPreVisitorCategory::LayOut()
{
    SetClientSize(6600, 3600);
    fraTopButton.Move(120, 60, 6360, 1335);
    LayOutRecordButtons({360, 975, 1020, 2640, 855, 900});
    StackRows({{lblCategory, cboCategory, 1935}, {lblCatDesc, txtCatDesc, 4200}}, 240, 1815, 2160, 1620, 480, 60);
    txtCatDesc.SetMaxLength(LongestDescription);
    fraSafetyTraining.Move(240, 2640, 6120, 855);
    SideBySide({&optSTYes, &optSTNo}, {2040, 420, 975, 255}, 1200);

    SetTabOrder({&cboCategory, &txtCatDesc, &optSTYes, &optSTNo, &cmdNew, &cmdEdit, &cmdDelete, &cmdSave, &cmdCancel,
                 &cmdExit, &OptionOn, &OptionOff, &cmdTop, &cmdPrevious, &cmdNext, &cmdEnd});
}

void FrmPreVisitorCategory::Form_Load()
{
    userId_ = visitors::LoggedInUser();
    mode_ = RecordMode::Normal;
    Trapped([&] {
        SetCategoryButtons();
        ClearCategoryFields();
    });
}

// The list may be closed already, since cmdExit_Click closes it before Unload.
void FrmPreVisitorCategory::Form_Unload(int &) { list_.Close(); }

void FrmPreVisitorCategory::OpenCategoryList()
{
    list_.Open(DbConnection());
    FillPickList(cboCategory, list_.Codes());
}

// Needs a current row: callers come here only after OnRow or a successful Step.
void FrmPreVisitorCategory::ShowCategory()
{
    const records::Category category = list_.Current();
    cboCategory.SetText(category.code);
    txtCatDesc.SetText(category.description);
    (category.training ? optSTYes : optSTNo).SetValue(true);
}

void FrmPreVisitorCategory::ClearCategoryFields()
{
    cboCategory.SetText(QString());
    txtCatDesc.SetText(QString());
    optSTNo.SetValue(true);
}

// Clears the fields as well, so a row has to be shown after this call, not before it.
void FrmPreVisitorCategory::SetCategoryButtons()
{
    ShowEntryStates(mode_, {&cboCategory, &txtCatDesc, &fraSafetyTraining}, cboCategory);
    ClearCategoryFields();
}

void FrmPreVisitorCategory::DisableCategoryNavigation() { Steps().SetEnabled(false); }

void FrmPreVisitorCategory::SetMode(RecordMode mode)
{
    mode_ = mode;
    SetCategoryButtons();
}

// Navigation goes off first, so the step buttons cannot move the list during the entry. The mode
// changes only after the list has opened: if opening throws, mode_ keeps its old value. New
// empties the pick list but leaves list_ open, because SaveNew needs it to find duplicates.
void FrmPreVisitorCategory::StartEntry(RecordMode mode)
{
    Trapped([&] {
        OptionOff.SetValue(true);
        OpenCategoryList();
        SetMode(mode);
        // A new code is typed, not picked.
        if (mode == RecordMode::New)
            cboCategory.Clear();
    });
}

void FrmPreVisitorCategory::cmdCancel_Click()
{
    Trapped([&] {
        list_.Close();
        // In this mode cmdSave_Click saves nothing until an entry is started again.
        SetMode(RecordMode::Cancel);
        ClearCategoryFields();
    });
}

void FrmPreVisitorCategory::cmdExit_Click()
{
    list_.Close();
    Unload();
}

void FrmPreVisitorCategory::cboCategory_Click()
{
    Trapped([&] {
        list_.NarrowTo(cboCategory.Text());
        // Only Edit and Delete need an existing row. In New, a code without a row is the expected
        // case, so the fields stay as typed.
        if (mode_ != RecordMode::Edit && mode_ != RecordMode::Del)
            return;
        if (!list_.OnRow()) {
            Warn(QStringLiteral("Record not found."));
            // With the code emptied, leaving the box again does not repeat the warning.
            cboCategory.SetText(QString());
            txtCatDesc.SetText(QString());
            optSTNo.SetValue(true);
            cboCategory.SetFocus();
            return;
        }
        ShowCategory();
    });
}

void FrmPreVisitorCategory::OptionOn_Click()
{
    // Returns before the list is reopened and the fields are cleared, so that what is being
    // entered is not lost.
    if (KeepEntryFromBrowsing(cmdSave, OptionOff))
        return;
    Trapped([&] {
        OpenCategoryList();
        Steps().SetEnabled(true);
        SetMode(RecordMode::Normal);
    });
}

void FrmPreVisitorCategory::Step(NavigationStep step)
{
    // Past either end, or with no rows, the fields keep the row shown last.
    PassOver([&] {
        // After a save or Cancel the list is closed, and a step does nothing.
        if (list_.IsOpen() && list_.Step(step))
            ShowCategory();
    });
}

// When it returns true it has already warned, cleared the fields and left the entry mode, so the
// caller only has to return false.
bool FrmPreVisitorCategory::ListNotLoaded()
{
    if (list_.IsOpen())
        return false;
    Warn(OperationCanceled);
    SetMode(RecordMode::Save);
    return true;
}

void FrmPreVisitorCategory::cmdSave_Click()
{
    Trapped([&] {
        if (ContainsText(cboCategory.Text(), QStringLiteral("'"))) {
            Refuse(QStringLiteral("Invalid character detected."), cboCategory);
            return;
        }
        const QString code = core::Trim(cboCategory.Text());
        bool saved = false;
        switch (mode_) {
        case RecordMode::New: saved = SaveNew(code); break;
        case RecordMode::Edit: saved = SaveEdit(code); break;
        case RecordMode::Del: saved = SaveDelete(code); break;
        // Normal, Cancel and Save have nothing to store, so saved stays false.
        default: break;
        }
        // After a refused field or a No, the mode and the open list remain, and the user can
        // correct the entry and save again.
        if (!saved)
            return;
        // Set before SetCategoryButtons, which arranges the controls by mode_. The narrowing to
        // the saved code is lifted before the list closes.
        mode_ = RecordMode::Save;
        list_.Widen();
        list_.Close();
        SetCategoryButtons();
    });
}

bool FrmPreVisitorCategory::SaveNew(const QString &code)
{
    const QString description = core::Trim(txtCatDesc.Text());
    if (code.isEmpty())
        return RefuseEntry(QStringLiteral("Visitor Category Cannot Be Blank!"), cboCategory);
    // Counted after trimming: 10 characters pass, 11 are refused. The description needs no such
    // check because its field stops at LongestDescription.
    if (code.size() > LongestCode)
        return RefuseEntry(QStringLiteral("The length of Category is too long. Maximum 10 characters only!"),
                           cboCategory);
    if (description.isEmpty())
        return RefuseEntry(QStringLiteral("Visitor Description Cannot Be Blank!"), txtCatDesc);
    if (ListNotLoaded())
        return false;
    // A row left after narrowing to the new code means that the code is taken.
    list_.NarrowTo(code);
    if (list_.OnRow())
        return RefuseEntry(QStringLiteral("Record already Exist."), cboCategory);
    if (!Ask(QStringLiteral("Confirm To Save?")))
        return false;
    list_.Add({code, description, optSTYes.Value()});
    // Saving does not refill the pick list, so the new code is added here.
    cboCategory.AddItem(code);
    return true;
}

// The code only selects the row and is never rewritten: typing another existing code updates that
// category with the description and training choice on screen.
bool FrmPreVisitorCategory::SaveEdit(const QString &code)
{
    if (code.isEmpty())
        return RefuseEntry(QStringLiteral("Visitor Category Cannot Be Blank!"), cboCategory);
    if (code.size() > LongestCode)
        return RefuseEntry(QStringLiteral("The length of Category is too long. Maximum 10 characters only!"),
                           cboCategory);
    // Narrowed afresh, so the row updated is the one for the code now in the box.
    list_.NarrowTo(code);
    if (!list_.OnRow())
        return RefuseEntry(QStringLiteral("Record does not Exist."), cboCategory);
    const QString description = core::Trim(txtCatDesc.Text());
    if (description.isEmpty())
        return RefuseEntry(QStringLiteral("Category description Cannot Be Blank!"), txtCatDesc);
    if (!Ask(QStringLiteral("Confirm To Update?")))
        return false;
    list_.UpdateCurrent(description, optSTYes.Value());
    return true;
}

// Only the code counts here; the description and training choice are not looked at.
bool FrmPreVisitorCategory::SaveDelete(const QString &code)
{
    if (ListNotLoaded())
        return false;
    list_.NarrowTo(code);
    if (!list_.OnRow())
        return RefuseEntry(QStringLiteral("Record does not Exist."), cboCategory);
    if (!Ask(QStringLiteral("Confirm To Delete?"))) {
        // Delete mode goes on after a No, so the code box is enabled for another choice.
        cboCategory.SetEnabled(true);
        return false;
    }
    list_.DeleteCurrent();
    return true;
}

} // namespace desk
