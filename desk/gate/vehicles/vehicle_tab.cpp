/*
 * Holds what the entry and exit tabs of the vehicle window have in common: layout, button states,
 * clearing and showing a record, browsing, photos, and the save, edit and delete sequences. A
 * concrete tab passes in its own steps as callbacks, which run inside the common order kept here.
 * The state belongs to the window and is held by reference: Mode decides which controls are open
 * and which save runs, and CurrentVRId names the row that an edit or delete acts on. Values to be
 * written are read back from the controls by Shown, so what is on the screen is what is stored.
 */
#include "desk/gate/vehicles/vehicle_tab.h"

#include "desk/gate/gate_text.h"
#include "desk/gate/handler_guards.h"
#include "desk/gate/vehicles/frm_vehicle_reg.h"
#include "desk/gate/vehicles/vehicle_devices.h"

#include "desk/base/pass_over.h"
#include "desk/base/session.h"
#include "desk/common/combo_procedures.h"
#include "desk/common/field_rows.h"
#include "desk/common/handler_trap.h"
#include "desk/common/lookups.h"
#include "desk/common/pending_entry.h"
#include "desk/common/photo_files.h"
#include "desk/common/prompts.h"
#include "desk/common/reader_port.h"
#include "desk/common/rights.h"
#include "desk/common/window_catalog.h"
#include "desk/common/window_interfaces.h"
#include "desk/common/window_layout.h"

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/show.h"
#include "platform/imaging/picture_cache.h"

#include <QFileInfo>

namespace desk::gate {

namespace {

const QString NoImagesFolder = QStringLiteral("Failed to get image folder path.");

// What cmdbutton gives the tab's controls in each mode.
struct TabStates {
    bool entryOpen;   // the fields, Device Reader, Save and Cancel
    bool exitEnabled; // set only when the buttons of a finished entry come back
};

// New, Edit and Del open the fields and close the New, Edit and Delete buttons; Normal and Save do
// the reverse.
const ModeTable<TabStates> ButtonStates{
    {{RecordMode::New, RecordMode::Edit, RecordMode::Del}, {true, false}},
    {{RecordMode::Normal, RecordMode::Save}, {false, true}},
};

// The images folder of the settings, trimmed; "" when it cannot be read.
QString ImagesFolder()
{
    QString folder;
    // An unreadable setting and a blank one both end as "", so callers have one case to test.
    if (!ReadImagesFolder(folder))
        return QString();
    return core::Trim(folder);
}

} // namespace

VehicleTab::VehicleTab(FrmVehicleReg &window, forms::TabPage &page, Side side)
    : window_(window), state_(window.State), page_(page), side_(side)
{
    // LayOut selects Off before ConnectShared gives that option its handler, so building the tab
    // does not run OptionOff_Click.
    LayOut();
    ConnectShared();
}

void VehicleTab::LayOut()
{
    LineUp({&cmdNew, &cmdEdit, &cmdDelete, &cmdSave, &cmdCancel}, 240, 540, 1215, 1095);

    StackRows({{lblIdentificationNo, cboIdentificationNo, 2400},
               {lblDriver, txtDriver, 4200},
               {lblBadgeNo, cboBadgeNo, 1800},
               {lblCompany, txtCompany, 4200},
               {lblContactNo, txtContactNo, 2400},
               {lblVehicleNo, VehicleNoControl(), 1800},
               {lblVehicleType, cboVehicleType, 2400},
               {lblDONo, txtDONo, 3600},
               {lblInvoice, txtInvoice, 3600},
               {lblLocation, txtLocation, 4200},
               {lblRemarks, txtRemarks, 4200}},
              240, 1680, 1980, 1080, 420);
    cmdDeviceReader.Move(4500, 1050, 1455, 375);

    fraPhoto.Move(6600, 1020, 4920, 3720);
    V_Image.Move(120, 240, 4680, 3360);
    V_Image.SetStretch(true);
    V_Video.Move(120, 240, 4680, 3360);
    V_Video.SetVisible(false);
    cmdCapture.Move(10065, 4800, 1455, 375);
    cmdCapture.SetEnabled(false);

    fraSecurity.Move(6600, 5280, 4920, 1380);
    const std::pair<forms::Label *, forms::TextBox *> security[] = {
        {&lblKeyedBy, &txtKeyedBy}, {&lblDate, &txtDate}, {&lblTime, &txtTime}};
    // The rows are 330 apart: labels at 330, 660 and 990, boxes 30 higher at 300, 630 and 960. The
    // boxes are disabled because StampNow and ShowRecord fill them, not the user.
    for (int i = 0; i < 3; ++i) {
        security[i].first->Move(240, 330 + i * 330, 1200, 255);
        security[i].second->Move(1500, 300 + i * 330, 2400, 300);
        security[i].second->SetEnabled(false);
    }

    fraNavigation.Move(240, 5880, 6120, 780);
    lblNavigation.Move(120, 330, 1080, 255);
    OptionOn.Move(1200, 300, 600, 315);
    OptionOff.Move(1860, 300, 660, 315);
    LineUp({&cmdTop, &cmdPrev, &cmdNext, &cmdEnd}, 2640, 270, 855, 795);
    Steps().SetEnabled(false);
    OptionOff.SetValue(true);
    cmdExit.Move(10065, 6900, 1455, 375);
    cmdDeviceReader.SetEnabled(false);

    txtDriver.SetMaxLength(30);
    txtCompany.SetMaxLength(40);
    txtContactNo.SetMaxLength(15);
    // Just the tab with a text box gets a limit here; no length is set for the vehicle number
    // list.
    if (txtVehicleNo)
        txtVehicleNo->SetMaxLength(10);
    txtDONo.SetMaxLength(30);
    txtInvoice.SetMaxLength(30);
    txtLocation.SetMaxLength(40);
    txtRemarks.SetMaxLength(50);
}

void VehicleTab::ConnectShared()
{
    OptionOff.Click = [this] { OptionOff_Click(); };
    Steps().OnClick([this](NavigationStep step) { Browse(step); });
    cmdExit.Click = [this] { window_.Unload(); };
    LoopFocus(cmdCancel, cmdSave);
    cmdCapture.Click = [this] { cmdCapture_Click(); };
    cmdDeviceReader.Click = [this] { cmdDeviceReader_Click(); };
}

void VehicleTab::ConnectHandlers(const TabHandlers &h)
{
    // The wrappers hold copies of the callbacks, because h may be a temporary that is gone once
    // the tab has been built, long before a button is clicked.
    const auto trapped = [](const std::function<void()> &handler) { return [handler] { Trapped(handler); }; };
    cmdNew.Click = trapped(h.add);
    cmdEdit.Click = trapped([h] { h.startChange(RecordMode::Edit); });
    cmdDelete.Click = trapped([h] { h.startChange(RecordMode::Del); });
    cmdCancel.Click = trapped(h.cancel);
    // Passed on without the trap, since SaveByMode has its own. The lookUp callback is connected
    // bare as well, so it must trap its own errors.
    cmdSave.Click = h.save;
    OptionOn.Click = trapped([this, on = h.on] {
        // While an entry is open, this refuses the browse and puts the option back to Off;
        // otherwise the first visit shown would overwrite what was typed.
        if (!KeepEntryFromBrowsing(cmdSave, OptionOff))
            on();
    });
    WhenPicked(cboIdentificationNo, h.lookUp);
    cboIdentificationNo.LostFocus = h.lookUp;
}

void VehicleTab::WhenPicked(forms::ComboBox &list, const std::function<void()> &action)
{
    list.Click = [&list, action] {
        // A Click with no row selected has index -1 and is not a pick.
        if (list.ListIndex() >= 0)
            action();
    };
}

void VehicleTab::StartNew(const std::function<void()> &steps)
{
    LoadDefaultPicture();
    // Mode and id are set before the tab's steps, which call Cmdbutton and depend on the mode. The
    // stamp follows the steps, because Initial blanks the date and time.
    state_.Mode = RecordMode::New;
    state_.CurrentVRId = 0;
    steps();
    StampNow();
    if (state_.ReaderActive)
        cmdDeviceReader.SetEnabled(true);
}

void VehicleTab::SaveByMode(const std::function<void()> &saveNew, const std::function<void()> &saveEdit,
                            const std::function<void()> &otherwise)
{
    // Errors from whichever save runs are handled here. Delete is the same for both tabs and needs
    // no callback; a mode without an entry goes to otherwise.
    Trapped([&] {
        switch (state_.Mode) {
        case RecordMode::New: return saveNew();
        case RecordMode::Edit: return saveEdit();
        case RecordMode::Del: return SaveDelete();
        default: return otherwise();
        }
    });
}

// A tab has its vehicle number either in a text box or in a list. The list is used without a test
// when there is no text box, so one of the two must exist before LayOut runs.
QString VehicleTab::VehicleNoText() const { return txtVehicleNo ? txtVehicleNo->Text() : cboVehicleNo->Text(); }

records::VehicleValues VehicleTab::Shown() const
{
    // The values go in by position and nearly all are texts, so a changed order would compile and
    // store them in the wrong columns. The identity number is the one text trimmed here.
    return {core::Trim(cboIdentificationNo.Text()),
            txtDriver.Text(),
            txtCompany.Text(),
            cboBadgeNo.Text(),
            txtContactNo.Text(),
            VehicleNoText(),
            cboVehicleType.Text(),
            txtDONo.Text(),
            txtInvoice.Text(),
            txtRemarks.Text(),
            txtLocation.Text(),
            txtKeyedBy.Text(),
            DayOfShown(txtDate.Text()),
            TimeOfShown(txtTime.Text())};
}

void VehicleTab::SetVehicleNo(const QString &text)
{
    if (txtVehicleNo)
        txtVehicleNo->SetText(text);
    else
        cboVehicleNo->SetText(text);
}

forms::Control &VehicleTab::VehicleNoControl()
{
    if (txtVehicleNo)
        return *txtVehicleNo;
    return *cboVehicleNo;
}

std::vector<forms::Control *> VehicleTab::Fields()
{
    // The fields that Cmdbutton opens and closes together. Keyed-by, date and time are left out,
    // so they stay disabled in every mode.
    return {&cboIdentificationNo, &txtDriver, &cboBadgeNo, &txtCompany,  &txtContactNo, &VehicleNoControl(),
            &cboVehicleType,      &txtDONo,   &txtInvoice, &txtLocation, &txtRemarks};
}

void VehicleTab::NavigationButton(bool enabled)
{
    // Selecting Off while On is selected runs the Off handler, through the
    // option's own Click.
    (enabled ? OptionOn : OptionOff).SetValue(true);
    Steps().SetEnabled(enabled);
}

void VehicleTab::Cmdbutton()
{
    // Capture starts off after each change of mode; a lookup that finds a suitable record enables
    // it again.
    cmdCapture.SetEnabled(false);
    const TabStates *states = ButtonStates.Find(state_.Mode);
    if (!states)
        return;
    for (forms::Control *field : Fields())
        field->SetEnabled(states->entryOpen);
    for (forms::CommandButton *button : {&cmdDeviceReader, &cmdSave, &cmdCancel})
        button->SetEnabled(states->entryOpen);
    for (forms::CommandButton *button : {&cmdNew, &cmdEdit, &cmdDelete})
        button->SetEnabled(!states->entryOpen);
    if (states->exitEnabled)
        cmdExit.SetEnabled(true);
    if (states->entryOpen) {
        // The focus moves after the fields have been enabled, as a disabled control cannot take
        // it.
        cboIdentificationNo.SetFocus();
        Initial(false);
    }
}

// With keepId the number stays, and the name stays only if it came from a card for that number. If
// CardIdNo is 800101015555 and the box holds the same, the name is kept; with another number typed
// over it, the name is cleared as belonging to someone else.
void VehicleTab::Initial(bool keepId)
{
    if (!keepId) {
        cboIdentificationNo.SetText(QString());
        txtDriver.SetText(QString());
    } else if (core::Trim(cboIdentificationNo.Text()) != state_.CardIdNo) {
        txtDriver.SetText(QString());
    }
    cboBadgeNo.SetText(QString());
    for (forms::TextBox *box : {&txtCompany, &txtContactNo, &txtDONo, &txtInvoice, &txtRemarks, &txtKeyedBy,
                                &txtLocation, &txtDate, &txtTime})
        box->SetText(QString());
    SetVehicleNo(QString());
    cboVehicleType.SetListIndex(-1);
}

void VehicleTab::ShowRecord(const records::VehicleVisit &v)
{
    const bool in = side_ == Side::In;
    // From here on, an edit or delete acts on this row, so the id must change together with the
    // fields.
    state_.CurrentVRId = v.vrId;
    cboIdentificationNo.SetText(v.idNo);
    txtDriver.SetText(v.name);
    cboBadgeNo.SetText(v.badgeNo);
    txtCompany.SetText(v.company);
    txtContactNo.SetText(v.contactNo);
    SetVehicleNo(v.vehicleNo);
    const QString type = core::Trim(v.vehicleType);
    if (!type.isEmpty()) {
        // A stored type that is no longer in the list is added first, so that an old record can
        // still show it.
        if (!ComboContains(cboVehicleType, type))
            cboVehicleType.AddItem(type);
        cboVehicleType.SetText(type);
    }
    txtDONo.SetText(in ? v.doIn : v.doOut);
    txtInvoice.SetText(in ? v.invoiceIn : v.invoiceOut);
    txtLocation.SetText(in ? v.locationIn : v.locationOut);
    txtRemarks.SetText(v.remarks);
    txtKeyedBy.SetText(in ? v.keyedByIn : v.keyedByOut);
    // The window's own day and time texts, which its saves read back.
    txtDate.SetText(ShownDay(in ? v.dateIn : v.dateOut));
    txtTime.SetText(ShownTime(in ? v.timeIn : v.timeOut));
}

void VehicleTab::LoadDefaultPicture()
{
    V_Image.SetPicture(imaging::LoadCachedPicture(DefaultPhotoPath()));
    V_Image.SetVisible(true);
    V_Video.SetVisible(false);
}

void VehicleTab::OptionOff_Click()
{
    // Off, selected again when "On" is refused during an entry, leaves what
    // the entry shows as it is.
    if (!cmdSave.Enabled()) {
        Initial(false);
        LoadDefaultPicture();
    }
    NavigationButton(false);
    // Without a recordset, Browse returns at once.
    state_.BrowseRecordset.reset();
}

void VehicleTab::Release()
{
    // The browse recordset and the camera are what the tab may still be holding open when it is
    // let go.
    state_.BrowseRecordset.reset();
    V_Video.Disconnect();
}

void VehicleTab::OpenBrowse()
{
    state_.BrowseRecordset.reset();
    // The recordset goes into the state only once it has been opened, so a failed query leaves no
    // half-open browse behind.
    auto rs = std::make_unique<db::Recordset>();
    records::OpenBrowsedVisits(*rs, DbConnection(), side_ != Side::In);
    state_.BrowseRecordset = std::move(rs);
}

void VehicleTab::BrowseFromTop()
{
    // Opened first: if the query fails, the option, mode and buttons are not touched. Setting the
    // mode to Normal then closes the fields before the first visit is shown.
    OpenBrowse();
    NavigationButton(true);
    state_.Mode = RecordMode::Normal;
    Cmdbutton();
    Browse(NavigationStep::Top);
}

void VehicleTab::Browse(NavigationStep step)
{
    PassOver([&] {
        db::Recordset *rs = state_.BrowseRecordset.get();
        if (!rs)
            return;
        switch (step) {
        case NavigationStep::Top: rs->MoveFirst(); break;
        case NavigationStep::End: rs->MoveLast(); break;
        case NavigationStep::Prev:
            // Prev stays put on the first row, and Next on the last. With two visits, Next moves
            // from 1 to 2 and a further Next leaves 2 on view.
            if (rs->AbsolutePosition() != 1)
                rs->MovePrevious();
            break;
        case NavigationStep::Next:
            if (rs->AbsolutePosition() != rs->RecordCount())
                rs->MoveNext();
            break;
        }
        // An empty recordset has no current row to read, so the tab stays as it is.
        if (rs->Bof() || rs->Eof())
            return;
        ShowRecord(records::VisitOf(*rs));
        ShowPhoto(V_Image, V_Video, cboIdentificationNo.Text(), QString());
    });
}

void VehicleTab::StampNow()
{
    // One reading of the clock serves both boxes, so the date and time cannot fall on different
    // sides of midnight. Shown reads them back, so the time recorded is that of the stamp, not of
    // pressing Save.
    const QDateTime now = core::Now();
    txtKeyedBy.SetText(core::Trim(CurrentSession().CurrentUserId));
    txtDate.SetText(ShownDay(now.date()));
    txtTime.SetText(ShownTime(now.time()));
}

void VehicleTab::BlackListWarning(const QString &idNo)
{
    // A warning and no more: nothing is returned, so the caller goes on with the lookup.
    if (const std::optional<QString> action = records::BlackListAction(DbConnection(), idNo))
        Warn(QStringLiteral("Record exist in Black-Listed Master!\n") + *action);
}

void VehicleTab::ShowDriverPhoto(const QString &idNo) { ShowPhoto(V_Image, V_Video, core::Trim(idNo), QString()); }

void VehicleTab::StopLiveView(const QString &idNo)
{
    V_Video.Disconnect();
    ShowDriverPhoto(idNo);
}

// True means that the user agreed and the save may go on. The name in grabbed is filled only if a
// picture was taken; otherwise it is left as the caller passed it.
bool VehicleTab::ConfirmSave(const QString &idNo, bool photoWanted, const QString &folderTitle, QString &grabbed,
                             PendingPhoto &pending)
{
    // A number that cannot name a photo file is refused before the camera
    // or any file is touched (BadFileName).
    PhotoFilePath(QFileInfo(DefaultPhotoPath()).path(), idNo);
    // PhotoPending tells the rest of this method, including the error path, whether the camera was
    // started, so a value from an earlier save must not remain.
    state_.PhotoPending.clear();
    // Whatever stops the save from here on turns the camera off again.
    try {
        if (photoWanted) {
            QString folder;
            // A blank folder also starts the camera, and its message comes after the question. If
            // the setting cannot be read at all, the save goes on without a picture.
            if (ReadImagesFolder(folder) && (core::Trim(folder).isEmpty() || !PhotoFileExists(folder, idNo))) {
                state_.PhotoPending = QStringLiteral("Y");
                StartLiveView(V_Image, V_Video);
            }
        }
        const bool yes = Ask(QStringLiteral("Confirm To Save?"));
        // After No, a running camera is stopped; after Yes without a wanted picture, there is
        // nothing left to do here.
        if (!yes || state_.PhotoPending.isEmpty()) {
            if (!state_.PhotoPending.isEmpty())
                StopLiveView(idNo);
            return yes;
        }
        const QString folder = ImagesFolder();
        if (folder.isEmpty()) {
            Warn(NoImagesFolder, folderTitle);
            StopLiveView(idNo);
            return false;
        }
        // The camera goes once the frame is written; a camera that fails to
        // let go takes the frame back with it.
        grabbed = pending.Take(folder, idNo, [&] {
            const QString frame = GrabDriverPhoto(V_Video, folder, idNo, core::Now());
            V_Video.Disconnect();
            return frame;
        });
        return true;
    } catch (const core::RuntimeError &) {
        // If the camera was not started, the picture on view has not been replaced and needs no
        // restoring.
        if (!state_.PhotoPending.isEmpty())
            PassOver([&] { StopLiveView(idNo); });
        throw;
    }
}

records::VehicleOutcome VehicleTab::WriteWithPhoto(PendingPhoto &pending, const QString &grabbed, const QString &idNo,
                                                   const PhotoWrite &write)
{
    // Counts as a refusal unless the write reports otherwise.
    records::VehicleOutcome outcome = records::VehicleOutcome::NotFound;
    try {
        pending.Store(pending.Placing(grabbed), [&](const std::function<void()> &beforeCommit) {
            outcome = write(beforeCommit);
            // Store learns of success only for Saved; a refusal such as BadgeInUse reports false,
            // so the new picture is not kept for a row that was not written.
            return outcome == records::VehicleOutcome::Saved;
        });
    } catch (const core::RuntimeError &) {
        PassOver([&] { ShowDriverPhoto(idNo); });
        throw;
    }
    // Runs after a refusal too, as the picture on view may still be the one from before the save.
    ShowDriverPhoto(idNo);
    return outcome;
}

bool VehicleTab::Refused(records::VehicleOutcome outcome)
{
    // The user is told here, and true tells the caller not to call Saved, which leaves the mode
    // and the typed values for another try.
    switch (outcome) {
    case records::VehicleOutcome::Saved: return false;
    case records::VehicleOutcome::DriverInside: Warn(DriverStillInside); break;
    case records::VehicleOutcome::BadgeInUse:
        Refuse(QStringLiteral("Badge No. ") + core::Trim(cboBadgeNo.Text()) + QStringLiteral(" is in used."),
               cboBadgeNo, forms::VbInformation);
        break;
    case records::VehicleOutcome::NotFound:
        // The row shown is gone, or another desk changed it meanwhile.
        Warn(NoRecordFound);
        break;
    case records::VehicleOutcome::NotUnified: break; // the unification has said why
    }
    return true;
}

void VehicleTab::SaveDelete()
{
    if (state_.CurrentVRId == 0)
        return Refuse(NoRecordFound, cboIdentificationNo);
    // Taken now because Initial empties the box, and before the question so that the photo removed
    // belongs to the row confirmed.
    const QString id = core::Trim(cboIdentificationNo.Text());
    if (!Ask(QStringLiteral("Confirm To Delete?")))
        return;
    // Starts as true, so the photo is kept unless the delete reports that no row is left for the
    // number.
    bool remaining = true;
    if (Refused(records::DeleteVisit(DbConnection(), state_.CurrentVRId, side_ == Side::Out, id, remaining)))
        return;
    // The photo is filed under the identity number and shared by the driver's visits, so it goes
    // with the last of them.
    if (!remaining)
        DeletePhotoOfLastRow(id);
    state_.CurrentVRId = 0;
    Initial(false);
    Saved();
}

bool VehicleTab::BeginChange(RecordMode mode)
{
    // Refused before anything changes, so the tab stays as it was.
    if (!MayStartEntry(mode, state_.KeyedByUser))
        return false;
    LoadDefaultPicture();
    state_.Mode = mode;
    // No visit is chosen yet; until a lookup shows one, Save answers that there is no record.
    state_.CurrentVRId = 0;
    Cmdbutton();
    Initial(false);
    NavigationButton(false);
    return true;
}

void VehicleTab::SaveShownEdit(const std::function<bool()> &checks,
                               const std::function<records::VehicleOutcome(qint64 vrId)> &write)
{
    // The order matters to the user: first a row must be on view, then the fields must pass, and
    // only then comes the question.
    if (state_.CurrentVRId == 0)
        return Refuse(NoRecordFound, cboIdentificationNo);
    if (!checks())
        return;
    if (!Ask(QStringLiteral("Confirm To Save?")))
        return;
    if (!Refused(write(state_.CurrentVRId)))
        Saved();
}

bool VehicleTab::FilledIn(std::initializer_list<Required> required)
{
    for (const Required &r : required) {
        // The first blank in list order is reported and gets the refusal, so the order of the list
        // is the order of the prompts. Text of blanks alone counts as empty.
        if (core::Trim(r.text).isEmpty())
            return RefuseEntry(QLatin1String(r.message), *r.field);
    }
    return true;
}

void VehicleTab::DeletePhotoOfLastRow(const QString &idNo)
{
    const QString folder = ImagesFolder();
    // With no folder known there is no file to look for, and the delete of the row still stands.
    if (folder.isEmpty())
        return;
    try {
        if (!PhotoFileExists(folder, idNo))
            return;
    } catch (const core::RuntimeError &e) {
        // A number stored before such numbers were refused names no photo
        // file, so it has none; the row is gone already.
        if (e.Number() == BadFileName)
            return;
        throw;
    }
    DeletePhotoFile(folder, idNo);
}

void VehicleTab::Saved()
{
    // In this mode Cmdbutton closes the fields without clearing them, so the saved record stays on
    // view.
    state_.Mode = RecordMode::Save;
    Cmdbutton();
}

void VehicleTab::cmdCapture_Click()
{
    // Read once, so the picture taken and the photo shown afterwards belong to the same number.
    const QString id = core::Trim(cboIdentificationNo.Text());
    OnError(
        [&] {
            // No at this point has no camera to stop, so the photo is just shown again; No to the
            // second question must also disconnect it.
            if (!Ask(QStringLiteral("Confirm To Recapture Image? ")))
                return ShowDriverPhoto(id);
            StartLiveView(V_Image, V_Video);
            if (!Ask(QStringLiteral("Confirm To Capture Image? ")))
                return StopLiveView(id);
            // The new picture goes where ShowPhoto reads the driver's photo.
            const QString folder = ImagesFolder();
            if (folder.isEmpty()) {
                Warn(NoImagesFolder);
                return StopLiveView(id);
            }
            const QString grabbed = GrabDriverPhoto(V_Video, folder, id, core::Now());
            const QString photo = PublishDriverPhoto(grabbed, folder, id);
            V_Image.SetPicture(imaging::LoadCachedPicture(photo));
            V_Image.SetVisible(true);
            V_Video.SetVisible(false);
            V_Video.Disconnect();
            // One picture for each time the button is enabled; another needs a new lookup.
            cmdCapture.SetEnabled(false);
        },
        [&](const core::RuntimeError &e) {
            forms::ShowError(e);
            // The error may have come while the camera was live, so it is let go before the stored
            // photo is put back.
            V_Video.Disconnect();
            PassOver([&] { ShowDriverPhoto(id); });
        });
}

void VehicleTab::cmdDeviceReader_Click()
{
    const CardRead read = ReadDriverCard(GetReaderPortNumber(state_.ReaderPort));
    if (read.outcome == CardRead::Outcome::Failed)
        return;
    // A read that neither failed nor gave a card changes no field and just returns the focus to
    // the number.
    if (read.outcome == CardRead::Outcome::Read) {
        cboIdentificationNo.SetText(read.card.idNumber);
        txtDriver.SetText(read.card.name);
        // Taken from the box in the trimmed form that Initial compares with, so the lookup on
        // leaving the number can keep the name from the card.
        state_.CardIdNo = core::Trim(cboIdentificationNo.Text());
    }
    cboIdentificationNo.SetFocus();
}

} // namespace desk::gate
