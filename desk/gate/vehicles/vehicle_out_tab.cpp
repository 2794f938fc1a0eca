/*
 * Takes a vehicle out: a visit is found by identity number, or by a badge or vehicle number that
 * leads to one, shown on the tab, and written back when Save is pressed. Both routes end in
 * cboIdentificationNo_Out_Lookup, which searches open entries while the mode is New and finished
 * visits otherwise. CurrentVRId in the window's shared state carries the result to the save, with
 * 0 for no entry found. Two guards hold this together: lookupBusy_ stops lookups set off by the
 * tab's own changes, and lookedUp_ stops a repeat for an unchanged number.
 */
#include "desk/gate/vehicles/vehicle_out_tab.h"

#include "desk/gate/gate_text.h"
#include "desk/gate/handler_guards.h"
#include "desk/gate/vehicles/frm_vehicle_reg.h"

#include "desk/base/session.h"
#include "desk/common/photo_files.h"
#include "desk/common/prompts.h"

#include "platform/core/text.h"
#include "platform/forms/msgbox.h"

namespace desk::gate {

namespace {

constexpr int EnterKey = 13;

} // namespace

VehicleOutTab::VehicleOutTab(FrmVehicleReg &window, forms::TabPage &page) : VehicleTab(window, page, Side::Out)
{
    // The callbacks go in by position as add, cancel, save, on, startChange and lookUp. The first
    // four have the same signature, so swapping two of them would still compile.
    ConnectHandlers({[this] { cmdNewOut_Click(); }, [this] { ResetTab_Out(); }, [this] { cmdSaveOut_Click(); },
                     [this] { OptionOnOut_Click(); }, [this](RecordMode mode) { StartChange(mode); },
                     [this] { cboIdentificationNo_Out_Lookup(); }});
    cboIdentificationNo.Change = [this] { lookedUp_.reset(); };
    cboIdentificationNo.KeyPress = [this](int &keyAscii) {
        if (keyAscii == EnterKey)
            cboIdentificationNo_Out_Lookup();
    };
    WhenPicked(cboBadgeNo, [this] { Pick(cboBadgeNo, "BadgeNo"); });
    // A badge is also searched when typed and left. The vehicle number searches only when picked,
    // so one typed for an exit-only row starts no lookup.
    cboBadgeNo.LostFocus = [this] { Pick(cboBadgeNo, "BadgeNo"); };
    WhenPicked(*cboVehicleNo, [this] { Pick(*cboVehicleNo, "VehicleNo"); });
}

void VehicleOutTab::ResetTab_Out()
{
    // Cmdbutton reads the mode, so it is set first; Save is then disabled when OptionOff_Click
    // runs, which lets that clear the fields too.
    state_.Mode = RecordMode::Normal;
    Cmdbutton();
    Initial(false);
    {
        BusyScope quiet(lookupBusy_);
        cboBadgeNo.Clear();
        cboIdentificationNo.Clear();
        cboVehicleNo->Clear();
    }
    LoadDefaultPicture();
    OptionOff_Click();
}

void VehicleOutTab::FillLists(bool finished)
{
    // Handlers set off by refilling the lists return at once while this is held.
    BusyScope quiet(lookupBusy_);
    const std::pair<forms::ComboBox *, const char *> lists[] = {
        {&cboIdentificationNo, "IDNo"}, {&cboBadgeNo, "BadgeNo"}, {cboVehicleNo.get(), "VehicleNo"}};
    for (const auto &[combo, column] : lists) {
        combo->Clear();
        // Each list on its own, as each fails on its own.
        Trapped([&] {
            for (const QString &value : records::DistinctValuesOf(DbConnection(), column, finished))
                if (!value.isEmpty())
                    combo->AddItem(value);
        });
    }
}

void VehicleOutTab::cmdNewOut_Click()
{
    StartNew([this] {
        // Without this, a new exit for the same number as the last one would be taken as already
        // looked up and show nothing.
        lookedUp_.reset();
        NavigationButton(false);
        Initial(false);
        Cmdbutton();
        OptionOff_Click();
        FillLists(false);
        cboIdentificationNo.SetFocus();
    });
}

void VehicleOutTab::StartChange(RecordMode mode)
{
    if (!BeginChange(mode))
        return;
    FillLists(true);
}

void VehicleOutTab::OptionOnOut_Click() { BrowseFromTop(); }

bool VehicleOutTab::CheckIsRecordExist_Out(const QString &idNo)
{
    const std::optional<records::VehicleVisit> open = records::NewestOpenEntry(DbConnection(), idNo);
    if (!open) {
        // A miss must drop the id of a driver looked up before, or Save would complete that
        // driver's entry.
        state_.CurrentVRId = 0;
        return false;
    }
    ShowRecord(*open);
    ShowDriverPhoto(idNo);
    return true;
}

void VehicleOutTab::ShowLastExit_Out(const QString &idNo)
{
    if (idNo.isEmpty())
        return;
    const std::optional<records::VehicleVisit> visit = records::NewestFinishedVisit(DbConnection(), idNo);
    if (!visit) {
        return RefuseClearing(NoRecordFound, cboIdentificationNo, forms::VbInformation);
    }
    // A visit called up for deletion gets no new picture.
    cmdCapture.SetEnabled(state_.Mode == RecordMode::Edit);
    ShowRecord(*visit);
    ShowDriverPhoto(idNo);
}

void VehicleOutTab::cboIdentificationNo_Out_Lookup()
{
    if (lookupBusy_)
        return;
    BusyScope busy(lookupBusy_);
    Trapped([this] {
        // One trimmed number for the lookup, the photo, the open-entry test
        // and the row written.
        const QString id = core::Trim(cboIdentificationNo.Text());
        if (state_.Mode != RecordMode::New)
            return ShowLastExit_Out(id);
        if (lookedUp_ == id)
            return;
        BlackListWarning(id);
        if (CheckIsRecordExist_Out(id)) {
            cmdCapture.SetEnabled(true);
        } else {
            // This keeps a name read from a card for this same number, which it tells by CardIdNo;
            // that is why CardIdNo is cleared only further down.
            Initial(true);
            if (const std::optional<records::VehicleVisit> earlier = records::NewestRowOf(DbConnection(), id)) {
                txtDriver.SetText(earlier->name);
                txtCompany.SetText(earlier->company);
                txtContactNo.SetText(earlier->contactNo);
            }
            state_.CardIdNo.clear();
            ShowDriverPhoto(id);
        }
        // Runs after both branches, as each has overwritten the keyed-by, date and time boxes.
        StampNow();
        // Set last, because a Change raised while the record was being shown would clear it.
        lookedUp_ = core::Trim(cboIdentificationNo.Text());
    });
}

void VehicleOutTab::Pick(forms::ComboBox &combo, const char *column)
{
    if (lookupBusy_)
        return;
    Trapped([&] {
        const QString value = core::Trim(combo.Text());
        if (value.isEmpty())
            return;
        const bool finished = state_.Mode == RecordMode::Edit || state_.Mode == RecordMode::Del;
        if (!finished && state_.Mode != RecordMode::New)
            return;
        const std::optional<QString> id = records::IdOfPick(DbConnection(), column, value, finished);
        if (!id)
            return;
        {
            // The guard ends with this block; if it were still held, the lookup called next would
            // return without doing anything.
            BusyScope quiet(lookupBusy_);
            cboIdentificationNo.SetText(*id);
        }
        cboIdentificationNo_Out_Lookup();
    });
}

bool VehicleOutTab::ExitChecks()
{
    return FilledIn({{&cboIdentificationNo, cboIdentificationNo.Text(), "Identification# cannot be blank!"},
                     {&txtDriver, txtDriver.Text(), "Driver's Name cannot be blank!"},
                     {&txtCompany, txtCompany.Text(), "Company cannot be blank!"},
                     {cboVehicleNo.get(), VehicleNoText(), "Vehicle No cannot be blank!"},
                     {&cboVehicleType, cboVehicleType.Text(), "VehicleType cannot be blank!"}});
}

void VehicleOutTab::cmdSaveOut_Click()
{
    SaveByMode([this] { SaveNew(); }, [this] { SaveEdit(); }, [] {});
}

void VehicleOutTab::SaveNew()
{
    if (!ExitChecks())
        return;
    const records::VehicleValues exit = Shown();
    const bool open = records::HasOpenEntry(DbConnection(), exit.idNo);
    QString grabbed;
    PendingPhoto pending;
    // A photo only for a driver leaving without an entry, who has none.
    if (!ConfirmSave(exit.idNo, !open, window_.Caption(), grabbed, pending))
        return;
    // The entry the lookup showed; one shown and let out by another desk
    // meanwhile is not completed twice, and a driver inside is never given an
    // exit-only row.
    qint64 vrId = state_.CurrentVRId;
    // Reached with 0 when the number was never looked up or the entry was made since. An id of 1
    // from the lookup stays 1 even if that entry has been closed, so the write is refused instead
    // of adding a row.
    if (vrId == 0 && open)
        if (const std::optional<records::VehicleVisit> entry = records::NewestOpenEntry(DbConnection(), exit.idNo))
            vrId = entry->vrId;
    if (!Refused(WriteWithPhoto(pending, grabbed, exit.idNo, [&](const std::function<void()> &beforeCommit) {
            return SaveExit(DbConnection(), vrId, exit, beforeCommit);
        })))
        Saved();
}

void VehicleOutTab::SaveEdit()
{
    // Shown runs inside the callback, so the fields are read after the checks and the question.
    SaveShownEdit([this] { return ExitChecks(); },
                  [this](qint64 vrId) { return records::SaveExitEdit(DbConnection(), vrId, Shown()); });
}

} // namespace desk::gate
