/*
 * Runs the entry side of the vehicle window: it answers the identity and badge boxes, fills the
 * tab from what the records hold and writes new or edited entries. The mode in the shared state
 * decides what a handler does: in New the identity lookup refuses a driver still inside or fills
 * in his details, while in Edit and Del it shows his open entry. Filling the tab can raise the
 * same events a user does, so two busy flags, one for the identity box and one for the badge, keep
 * the handlers from starting each other. A new entry is checked, confirmed together with its
 * photo, and then written.
 */
#include "desk/gate/vehicles/vehicle_in_tab.h"

#include "desk/gate/gate_text.h"
#include "desk/gate/handler_guards.h"
#include "desk/gate/vehicles/frm_vehicle_reg.h"

#include "desk/base/session.h"
#include "desk/common/combo_procedures.h"
#include "desk/common/id_number_update.h"
#include "desk/common/lookups.h"
#include "desk/common/photo_files.h"
#include "desk/common/prompts.h"
#include "desk/records/visitor_lookup_records.h"

#include "platform/core/text.h"
#include "platform/forms/msgbox.h"

namespace desk::gate {

VehicleInTab::VehicleInTab(FrmVehicleReg &window, forms::TabPage &page) : VehicleTab(window, page, Side::In)
{
    // The handlers are handed over by position, so their order inside the braces decides which one
    // answers which control.
    ConnectHandlers({[this] { cmdNewIn_Click(); }, [this] { window_.LoadIn(); }, [this] { cmdSaveIn_Click(); },
                     [this] { OptionOnIn_Click(); }, [this](RecordMode mode) { StartChange(mode); },
                     [this] { cboIdentificationNo_In_Lookup(); }});
    cboIdentificationNo.Change = [this] { cboIdentificationNo_In_Change(); };
    // A badge picked from the list is checked at once; LostFocus covers one typed by hand.
    WhenPicked(cboBadgeNo, [this] { cboBadgeNo_In_Check(); });
    cboBadgeNo.LostFocus = [this] { cboBadgeNo_In_Check(); };
}

void VehicleInTab::cmdNewIn_Click()
{
    StartNew([this] {
        // Without this, entering the same number in the next new entry would count as already
        // looked up and fill nothing.
        lookedUp_.reset();
        Initial(false);
        cboIdentificationNo.Clear();
        NavigationButton(false);
        Cmdbutton();
        OptionOff_Click();
        cboIdentificationNo.SetFocus();
        FillBadgeList_In();
    });
}

void VehicleInTab::StartChange(RecordMode mode)
{
    if (!BeginChange(mode))
        return;
    // The list follows the mode just begun: an edit is offered the free badges, a delete the
    // badges inside.
    FillBadgeList_In();
    FillOpenIds_In();
}

void VehicleInTab::OptionOnIn_Click()
{
    FillBadgeList_In();
    BrowseFromTop();
}

void VehicleInTab::cboIdentificationNo_In_Change()
{
    lookedUp_.reset();
    const QString text = cboIdentificationNo.Text();
    // If setting the text raises Change again, the second pass finds the length within the limit
    // and stops.
    if (text.size() > records::LongIdLength)
        cboIdentificationNo.SetText(text.left(records::LongIdLength));
}

void VehicleInTab::FillBadgeList_In()
{
    Trapped([this] {
        const bool pool = state_.Mode == RecordMode::New || state_.Mode == RecordMode::Edit;
        const QStringList badges = pool ? records::BadgesNoVisitorWears(DbConnection())
                                        : records::BadgesInside(DbConnection());
        // With no badges to offer, the former items and the typed text stay as they are.
        if (badges.isEmpty())
            return;
        const QString typed = cboBadgeNo.Text();
        // Clearing the list would lose the typed badge, so it is put back afterwards, and the flag
        // keeps the badge check from running on these changes.
        BusyScope quiet(state_.BadgeCheckBusy);
        cboBadgeNo.Clear();
        for (const QString &badge : badges)
            cboBadgeNo.AddItem(badge);
        cboBadgeNo.SetText(typed);
    });
}

void VehicleInTab::FillOpenIds_In()
{
    Trapped([this] {
        // Held while the items are replaced, so that events raised by the box cannot start a
        // lookup halfway.
        BusyScope quiet(lookupBusy_);
        cboIdentificationNo.Clear();
        for (const QString &id : records::OpenEntryIds(DbConnection()))
            cboIdentificationNo.AddItem(id);
    });
}

bool VehicleInTab::BadgeInUse(const QString &badge)
{
    if (badge.isEmpty())
        return false;
    // A new entry's badge must be free; an edited entry may keep its own.
    if (state_.Mode == RecordMode::New)
        return records::BadgeHeld(DbConnection(), badge);
    // Passing the number lets the entry's own badge through: if 800101015555 holds B01, typing B01
    // in its edit is no clash.
    return records::BadgeHeld(DbConnection(), badge, core::Trim(cboIdentificationNo.Text()));
}

// Called from the lookup, which holds lookupBusy_, so an identity box rewritten by ShowRecord
// starts no second lookup.
void VehicleInTab::ShowOpenEntry_In()
{
    const std::optional<records::VehicleVisit> open = records::NewestOpenEntry(DbConnection(),
                                                                               cboIdentificationNo.Text());
    if (!open) {
        return RefuseClearing(NoRecordFound, cboIdentificationNo);
    }
    ShowRecord(*open);
    ShowPhoto(V_Image, V_Video, cboIdentificationNo.Text(), QString());
}

// For a known driver without an earlier visit. Number, name, company and contact stay; the lookup
// stamps date and time again afterwards.
void VehicleInTab::ClearEntryDetails_In()
{
    cboBadgeNo.SetText(QString());
    for (forms::TextBox *box : {&txtDONo, &txtInvoice, &txtRemarks, &txtKeyedBy, &txtLocation, &txtDate, &txtTime})
        box->SetText(QString());
    SetVehicleNo(QString());
    cboVehicleType.SetListIndex(-1);
}

void VehicleInTab::ShowVehicleOf(const records::VehicleVisit &visit)
{
    SetVehicleNo(core::Trim(visit.vehicleNo));
    const QString type = core::Trim(visit.vehicleType);
    if (type.isEmpty())
        return;
    // An earlier visit may carry a type that is no longer in the list, so it is added before it is
    // selected.
    if (!ComboContains(cboVehicleType, type))
        cboVehicleType.AddItem(type);
    cboVehicleType.SetText(type);
}

void VehicleInTab::cboIdentificationNo_In_Lookup()
{
    if (lookupBusy_)
        return;
    BusyScope busy(lookupBusy_);
    Trapped([this] {
        // Capture stays off after a lookup until the badge check of an edit has found the open
        // entry.
        cmdCapture.SetEnabled(false);
        const QString id = core::Trim(cboIdentificationNo.Text());
        if (state_.Mode == RecordMode::Edit || state_.Mode == RecordMode::Del) {
            if (!id.isEmpty())
                ShowOpenEntry_In();
            return;
        }
        // An empty optional equals no text, so the first lookup after New, or after a change of
        // the number, gets past this test.
        if (state_.Mode != RecordMode::New || lookedUp_ == id)
            return;
        db::Connection &connection = DbConnection();
        BlackListWarning(id);
        if (records::OpenEntryUnderNumber(connection, id)) {
            return RefuseClearing(DriverStillInside, cboIdentificationNo);
        }
        // A driver inside as 800101015555 is also caught when 800101015555ABCD is typed.
        if (const std::optional<QString> stored = records::OpenEntryUnderFirst12(connection, id)) {
            cboIdentificationNo.SetText(*stored);
            return RefuseClearing(DriverStillInside, cboIdentificationNo);
        }
        const std::optional<records::KnownVisitor> driver = records::FindVisitor(connection, id);
        if (driver) {
            txtDriver.SetText(core::Trim(driver->name));
            txtCompany.SetText(core::Trim(driver->company));
            txtContactNo.SetText(core::Trim(driver->contact));
            ShowPhoto(V_Image, V_Video, core::Trim(driver->id), QString());
        }
        if (const std::optional<records::VehicleVisit> visit = records::NewestVisit(connection, id)) {
            // A 16-character number found by its first 12 characters shows
            // the number stored.
            if (id.size() == records::LongIdLength && visit->idNo.compare(id, Qt::CaseInsensitive) != 0)
                cboIdentificationNo.SetText(visit->idNo);
            // The visitor record takes precedence for name, company, contact and photo; the visit
            // supplies them only when there is no such record, and the vehicle in both cases.
            if (!driver) {
                ShowPhoto(V_Image, V_Video, id, core::Trim(visit->idNo));
                txtDriver.SetText(core::Trim(visit->name));
                txtCompany.SetText(core::Trim(visit->company));
                txtContactNo.SetText(visit->contactNo);
            }
            ShowVehicleOf(*visit);
        } else if (!driver) {
            // A driver known nowhere gets empty fields, though a name just read from the card
            // stays. CardIdNo is cleared after Initial has run.
            Initial(true);
            LoadDefaultPicture();
            state_.CardIdNo.clear();
        } else {
            ClearEntryDetails_In();
        }
        StampNow();
        // Taken from the box, not from id, as the stored number may have replaced the typed one.
        // It comes last because the Change handler resets it.
        lookedUp_ = core::Trim(cboIdentificationNo.Text());
    });
}

void VehicleInTab::cboBadgeNo_In_Check()
{
    if (state_.BadgeCheckBusy)
        return;
    const QString badge = core::Trim(cboBadgeNo.Text());
    if (badge.isEmpty())
        return;
    BusyScope busy(state_.BadgeCheckBusy);
    Trapped([&] {
        const bool entry = state_.Mode == RecordMode::New || state_.Mode == RecordMode::Edit;
        if (entry) {
            QString refusal;
            if (BadgeInUse(badge))
                refusal = QStringLiteral("Badge No. ") + badge + QStringLiteral(" is in used.");
            else if (!RecordExists(badge, QStringLiteral("Badge"), QStringLiteral("Badge_No")))
                refusal = QStringLiteral("Badge No. ") + badge + QStringLiteral(" Does Not Exist.");
            if (!refusal.isEmpty())
                return RefuseClearing(refusal, cboBadgeNo, forms::VbInformation);
            // A new entry needs nothing more than a free, existing badge; the code below loads an
            // open entry by its badge.
            if (state_.Mode == RecordMode::New)
                return;
        }
        const std::optional<records::VehicleVisit> open = records::OpenEntryWithBadge(DbConnection(), badge);
        // A free badge given to an entry being edited matches no open entry, so what was typed
        // stays.
        if (!open)
            return;
        {
            // ShowRecord writes the identity box, which must not start a lookup here.
            BusyScope quiet(lookupBusy_);
            ShowRecord(*open);
        }
        ShowPhoto(V_Image, V_Video, cboIdentificationNo.Text(), QString());
        if (state_.Mode == RecordMode::Edit)
            cmdCapture.SetEnabled(true);
    });
}

bool VehicleInTab::EntryChecks()
{
    // Each line gives the control to focus, the text to judge and the message. Text of blanks
    // alone counts as missing.
    return FilledIn({{&cboIdentificationNo, cboIdentificationNo.Text(), "Identification# cannot be blank!"},
                     {&txtDriver, txtDriver.Text(), "Driver's Name cannot be blank!"},
                     {&cboBadgeNo, cboBadgeNo.Text(), "Badge Number cannot be blank!"},
                     {&txtCompany, txtCompany.Text(), "Company cannot be blank!"},
                     {&VehicleNoControl(), VehicleNoText(), "Vehicle No cannot be blank!"},
                     {&cboVehicleType, cboVehicleType.Text(), "VehicleType cannot be blank!"}});
}

records::VehicleValues VehicleInTab::Entry() const
{
    records::VehicleValues entry = Shown();
    entry.location = core::Trim(entry.location);
    return entry;
}

void VehicleInTab::cmdSaveIn_Click()
{
    SaveByMode([this] { SaveNew(); }, [this] { SaveEdit(); }, [this] { Saved(); });
}

void VehicleInTab::SaveNew()
{
    if (!EntryChecks())
        return;
    // Read once before the question, so the photo and the row are made from the same values.
    const records::VehicleValues entry = Entry();
    QString grabbed;
    PendingPhoto pending;
    if (!ConfirmSave(entry.idNo, true, forms::ProductTitle, grabbed, pending))
        return;
    // The unification runs in the entry's transaction; the photo of the
    // form it rewrote follows once that has committed.
    QString unifiedForm;
    const records::VehicleOutcome outcome = WriteWithPhoto(
        pending, grabbed, entry.idNo, [&](const std::function<void()> &beforeCommit) {
            return SaveNewEntry(
                DbConnection(), entry, [&](const QString &id) { return UnifyIdNumberRows(id, unifiedForm); },
                beforeCommit);
        });
    // A refused write leaves the tab in New with its fields, and the older photo keeps its name.
    if (Refused(outcome))
        return;
    if (!unifiedForm.isEmpty())
        RenamePhotoFile(unifiedForm, entry.idNo);
    Saved();
}

void VehicleInTab::SaveEdit()
{
    // Entry() is read when the row is written, after the checks. No photo is handed over; in an
    // edit a new picture comes from the capture button.
    SaveShownEdit([this] { return EntryChecks(); },
                  [this](qint64 vrId) { return records::SaveEntryEdit(DbConnection(), vrId, Entry()); });
}

} // namespace desk::gate
