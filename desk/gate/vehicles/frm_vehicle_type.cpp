/*
 * Maintains the vehicle types along two paths that exclude each other. In the first, New, Edit or
 * Delete opens an entry and Save checks, confirms and writes it; the mode decides which controls
 * are shown and enabled. In the second, On opens a recordset of the types, the step buttons move
 * through it, and the type reached is looked up again by its code. Both share the busy flag, which
 * keeps the list's Click quiet and stops Off from clearing the fields while the window itself
 * changes these controls.
 */
#include "desk/gate/vehicles/frm_vehicle_type.h"

#include "desk/gate/handler_guards.h"
#include "desk/records/vehicle_type_records.h"

#include "desk/base/session.h"
#include "desk/common/field_rows.h"
#include "desk/common/pending_entry.h"
#include "desk/common/prompts.h"
#include "desk/common/window_layout.h"

#include "platform/core/text.h"

#include <array>

namespace desk::gate {

namespace {

constexpr int LongestCode = 10;
constexpr int LongestDescription = 50;

// This window's mode words, spelled as it spells them.
struct Word {
    RecordMode mode;
    const char *word;
};
constexpr std::array<Word, 6> Words{{
    {RecordMode::Normal, "Normal"},
    {RecordMode::New, "New"},
    {RecordMode::Edit, "Edit"},
    {RecordMode::Del, "Del"},
    {RecordMode::Cancel, "Cancel"},
    {RecordMode::Save, "Save"},
}};

// What each mode sets. The code is typed in a text box (New) or picked from
// the list of codes (Edit, Del), which lies in the box's place.
struct ButtonStates {
    bool typedCode;   // the text box shown, else the list
    bool codeEnabled; // the one shown
    bool description;
    bool entry; // Save and Cancel; New, Edit and Delete are the opposite
};

// Cancel and Save set the controls just as Normal does; only the mode word tells them apart. Del
// reads {false, true, false, true}: the list is shown and can be picked from, the description
// stays locked, and Save and Cancel are enabled.
const ModeTable<ButtonStates> States{
    {{RecordMode::Normal, RecordMode::Cancel, RecordMode::Save}, {true, false, false, false}},
    {{RecordMode::New}, {true, true, true, true}},
    {{RecordMode::Edit}, {false, true, true, true}},
    {{RecordMode::Del}, {false, true, false, true}},
};

} // namespace

frmVehicleType::frmVehicleType() : forms::Window(QStringLiteral("frmVehicleType"))
{
    SetCaption(QStringLiteral("Vehicle Type Setting"));
    LayOut();
    cmdNew.Click = [this] { cmdNew_Click(); };
    // Edit and Delete ask the user's rights before StartEntry runs; New has no such check. The
    // user id is still empty here and is filled in Form_Load.
    OnEditAndDelete(cmdEdit, cmdDelete, userId_, [this](RecordMode mode) { StartEntry(mode); });
    cmdSave.Click = [this] { cmdSave_Click(); };
    cmdCancel.Click = [this] { cmdCancel_Click(); };
    cmdExit.Click = [this] { Unload(); };
    cboVehicleType.Click = [this] { cboVehicleType_Click(); };
    OptionOn.Click = [this] { OptionOn_Click(); };
    OptionOff.Click = [this] { OptionOff_Click(); };
    Steps().OnClick([this](NavigationStep step) { Step(step); });
}

QString frmVehicleType::Mode() const
{
    for (const Word &w : Words)
        if (w.mode == mode_)
            return QLatin1String(w.word);
    // A mode outside the table has no word and gives an empty string.
    return {};
}

void frmVehicleType::LayOut()
{
    SetClientSize(6780, 2940);
    lblVehicleType.Move(240, 300, 1815, 255);
    txtVehicleType.Move(2160, 240, 1935, 315);
    txtVehicleType.SetMaxLength(LongestCode);
    cboVehicleType.Move(2160, 240, 1935, 315);
    lblVDesc.Move(240, 780, 1815, 255);
    txtVehicleDesc.Move(2160, 720, 4380, 315);
    txtVehicleDesc.SetMaxLength(LongestDescription);
    LineUp({&cmdNew, &cmdEdit, &cmdDelete, &cmdSave, &cmdCancel, &cmdExit}, 240, 1320, 1060, 975);
    Label79.Move(240, 2040, 1095, 255);
    OptionOn.Move(1380, 2010, 615, 255);
    OptionOff.Move(2040, 2010, 615, 255);
    LineUp({&cmdTop, &cmdPrevious, &cmdNext, &cmdEnd}, 2880, 1980, 920, 855);
    Steps().SetEnabled(false);
    SetTabOrder({&txtVehicleType, &cboVehicleType, &txtVehicleDesc, &cmdNew, &cmdEdit, &cmdDelete, &cmdSave, &cmdCancel,
                 &cmdExit, &OptionOn, &OptionOff, &cmdTop, &cmdPrevious, &cmdNext, &cmdEnd});
}

void frmVehicleType::Form_Load()
{
    // The rights are looked up by this id, so blanks around the session's id are taken off first.
    userId_ = core::Trim(CurrentSession().CurrentUserId);
    SetMode(RecordMode::Normal);
    ClearFields();
    OptionOff.SetValue(true);
}

void frmVehicleType::Form_Unload(int &) { CloseVehicleTypes(); }

void frmVehicleType::SetMode(RecordMode mode)
{
    // The mode is stored first because SetButtonState reads it.
    mode_ = mode;
    SetButtonState();
}

void frmVehicleType::SetButtonState()
{
    // A mode without a row in the table leaves the controls as they were.
    const ButtonStates *s = States.Find(mode_);
    if (!s)
        return;
    txtVehicleType.SetVisible(s->typedCode);
    // The hidden one of the pair is disabled as well. In Edit typedCode is false and codeEnabled
    // true, so the text box ends up hidden and disabled, the list shown and enabled.
    txtVehicleType.SetEnabled(s->typedCode && s->codeEnabled);
    cboVehicleType.SetVisible(!s->typedCode);
    cboVehicleType.SetEnabled(!s->typedCode && s->codeEnabled);
    txtVehicleDesc.SetEnabled(s->description);
    cmdSave.SetEnabled(s->entry);
    cmdCancel.SetEnabled(s->entry);
    for (forms::CommandButton *b : {&cmdNew, &cmdEdit, &cmdDelete})
        b->SetEnabled(!s->entry);
    cmdExit.SetEnabled(true);
}

void frmVehicleType::ClearFields()
{
    BusyScope busy(busy_);
    cboVehicleType.SetListIndex(-1);
    txtVehicleType.SetText(QString());
    txtVehicleDesc.SetText(QString());
}

int frmVehicleType::OpenVehicleTypes()
{
    // After an error Trapped gives back the -1. Bof and Eof hold together only when there are no
    // rows; the empty recordset then stays open until Off closes it.
    return Trapped(-1, [this] {
        CloseVehicleTypes();
        records::OpenVehicleTypeRows(types_, DbConnection());
        return types_.Bof() && types_.Eof() ? 0 : 1;
    });
}

void frmVehicleType::CloseVehicleTypes()
{
    if (types_.IsOpen())
        types_.Close();
}

void frmVehicleType::ShowVehicleType(const QString &code)
{
    // The record is read by its code and not taken from the browse list. A code that is no longer
    // stored leaves the fields unchanged.
    const std::optional<records::VehicleType> type = records::FindVehicleType(DbConnection(), code);
    if (!type)
        return;
    // Callers pass a trimmed code; the list is searched for the code as the record holds it.
    const QString &stored = type->code;
    // Shown while an entry picks from the list, whose Click the caller's busy
    // flag keeps quiet; in the text box otherwise.
    if (cboVehicleType.Visible()) {
        for (int i = 0; i < cboVehicleType.ListCount(); ++i)
            if (cboVehicleType.List(i) == stored)
                cboVehicleType.SetListIndex(i);
    } else {
        txtVehicleType.SetText(stored);
    }
    txtVehicleDesc.SetText(type->description);
}

void frmVehicleType::FillVehicleTypeList()
{
    BusyScope busy(busy_);
    cboVehicleType.Clear();
    for (const QString &code : records::VehicleTypes(DbConnection()))
        cboVehicleType.AddItem(code);
}

void frmVehicleType::SwitchNavigationOff(bool keepFields)
{
    // Off's own Click handler does the work here: it closes the browse list, disables the step
    // buttons and clears the fields.
    if (!keepFields) {
        OptionOff.SetValue(true);
        return;
    }
    // The busy flag makes that same handler skip the clearing, while it still closes the list.
    BusyScope busy(busy_);
    OptionOff.SetValue(true);
}

void frmVehicleType::cmdNew_Click()
{
    Trapped([this] {
        if (OptionOn.Value())
            SwitchNavigationOff(false);
        // The mode goes before the focus, because it is New that shows and enables the code box.
        SetMode(RecordMode::New);
        ClearFields();
        // New disables itself, so the focus cannot stay on it: it goes to
        // the code, which the user types next.
        txtVehicleType.SetFocus();
    });
}

void frmVehicleType::StartEntry(RecordMode mode)
{
    Trapped([&] {
        if (OptionOn.Value())
            SwitchNavigationOff(false);
        mode_ = mode;
        // The codes are read again for each entry, so a type added or deleted since the last one
        // is reflected. Clearing comes last and leaves nothing picked.
        FillVehicleTypeList();
        SetButtonState();
        ClearFields();
    });
}

void frmVehicleType::cboVehicleType_Click()
{
    const QString code = core::Trim(cboVehicleType.Text());
    // An empty text means that the selection was cleared, not that a type was picked.
    if (code.isEmpty() || busy_)
        return;
    Trapped([&] {
        // ShowVehicleType selects the same code in the list again; without the flag that could run
        // this handler a second time.
        BusyScope busy(busy_);
        ShowVehicleType(code);
    });
}

void frmVehicleType::cmdSave_Click()
{
    Trapped([this] {
        const QString description = core::Trim(txtVehicleDesc.Text());
        // A save routine returns false when a check or a No stops it, and the entry then stays
        // open with its mode and fields. An error from the record call skips the lines below too,
        // with the same effect.
        bool done = true;
        switch (mode_) {
        case RecordMode::New: done = SaveNew(description); break;
        case RecordMode::Edit: done = SaveEdit(description); break;
        case RecordMode::Del: done = SaveDelete(); break;
        default: break;
        }
        if (!done)
            return;
        SetMode(RecordMode::Save);
        ClearFields();
    });
}

// Checks the fields in the order they are filled in and stops at the first blank one, so the
// question is asked only about a complete entry.
bool frmVehicleType::SaveNew(const QString &description)
{
    const QString code = core::Trim(txtVehicleType.Text());
    if (code.isEmpty())
        return RefuseEntry(QStringLiteral("Vehicle Type cannot be Blank!"), txtVehicleType);
    if (description.isEmpty())
        return RefuseEntry(QStringLiteral("Vehicle Description cannot be Blank!"), txtVehicleDesc);
    if (!Confirm(RecordMode::New))
        return false;
    // The key refuses a code that is already stored: the common error box.
    records::AddVehicleType(DbConnection(), code, description);
    return true;
}

bool frmVehicleType::SaveEdit(const QString &description)
{
    if (description.isEmpty())
        return RefuseEntry(QStringLiteral("Vehicle Description cannot be Blank!"), txtVehicleDesc);
    if (!Confirm(RecordMode::Edit))
        return false;
    records::UpdateVehicleType(DbConnection(), core::Trim(cboVehicleType.Text()), description);
    return true;
}

bool frmVehicleType::SaveDelete()
{
    if (!Confirm(RecordMode::Del))
        return false;
    records::DeleteVehicleType(DbConnection(), core::Trim(cboVehicleType.Text()));
    return true;
}

void frmVehicleType::cmdCancel_Click()
{
    Trapped([this] {
        // No browse list can be open here: starting an entry switches navigation off, and On is
        // refused while the entry is pending.
        SetMode(RecordMode::Cancel);
        ClearFields();
    });
}

void frmVehicleType::OptionOn_Click()
{
    {
        // Off, selected again, leaves the pending entry's fields as they are.
        BusyScope busy(busy_);
        if (KeepEntryFromBrowsing(cmdSave, OptionOff))
            return;
    }
    // After an error the box has already been shown, so -1 only goes back to Off. No rows warns
    // first and then takes the same way. Both keep the fields.
    switch (OpenVehicleTypes()) {
    case 1:
        Steps().SetEnabled(true);
        SetMode(RecordMode::Normal);
        return;
    case 0: Warn(QStringLiteral("No Record found!")); [[fallthrough]];
    default: SwitchNavigationOff(true);
    }
}

void frmVehicleType::OptionOff_Click()
{
    // Runs for the user's click and for Off selected by the code; a set busy flag means the caller
    // wants the fields kept.
    CloseVehicleTypes();
    Steps().SetEnabled(false);
    if (!busy_)
        ClearFields();
}

void frmVehicleType::Step(NavigationStep step)
{
    Trapped([&] {
        if (!types_.IsOpen())
            return;
        // Before the first type Top and Prev do nothing, after the last End and Next.
        const bool toward = step == NavigationStep::Top || step == NavigationStep::Prev;
        // With the position on the first type, Prev moves before it; another Prev stops here, and
        // Next returns to the first type.
        if (toward ? types_.Bof() : types_.Eof())
            return;
        // A step that ends before the first or after the last type has no row to read, so the
        // fields keep the type shown last.
        if (Navigate(types_, step))
            ShowVehicleType(core::Trim(types_.Field(QStringLiteral("VehicleType")).ToString()));
    });
}

} // namespace desk::gate
