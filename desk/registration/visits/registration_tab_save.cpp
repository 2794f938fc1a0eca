// Save on the Visitor Registration tab: the checks of a check-in,
// correction or deletion, the check-out, and the reset after each.

#include "desk/registration/visits/registration_tab.h"

#include "desk/base/pass_over.h"
#include "desk/common/handler_trap.h"
#include "desk/common/photo_capture.h"
#include "desk/records/badge_records.h"
#include "desk/records/declaration_records.h"
#include "desk/records/declared_item_records.h"
#include "desk/records/department_records.h"
#include "desk/records/visit_records.h"
#include "desk/records/visitor_lookup_records.h"
#include "desk/registration/frm_registration.h"
#include "desk/registration/tab_support.h"

#include "desk/base/session.h"
#include "desk/common/id_number_update.h"
#include "desk/common/input_filters.h"
#include "desk/common/lookups.h"
#include "desk/common/photo_files.h"
#include "desk/common/save_moment.h"
#include "desk/common/window_catalog.h"
#include "desk/common/window_interfaces.h"

#include "platform/core/clock.h"
#include "platform/core/datetime_format.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/db/connection.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/show.h"
#include "platform/forms/window.h"
#include "platform/imaging/image_file.h"

namespace desk::registration {

namespace {

// Takes a press of Save through to the database in each of the four working modes. RegOut goes
// straight to SaveCheckOut; New, Edit and Del first pass ValidationChain, then collect the boxes
// with RegAssignData and go to SaveCheckIn, SaveEdit or SaveDelete. Each of the four asks for
// confirmation, looks for the row through a filter on the shared rsReg, lets the records functions
// store the change, and calls AfterSave only when the outcome was Saved. Refusals return early and
// keep the mode, so the user can correct the entry and press Save again; only CancelledOperation
// leaves the mode.
bool Blank(const QString &text) { return core::Trim(text).isEmpty(); }

QString PhotoOf(const QString &idNumber)
{
    QString folder;
    ReadImagesFolder(folder);
    return PhotoFilePath(folder, idNumber);
}

} // namespace

void RegistrationTab::CmdSaveReg_Click()
{
    Trapped([&] {
        // Split off before the validation, because a check-out needs nothing but the badge: the
        // other boxes are filled from the registration row.
        if (Mode() == RecordMode::RegOut)
            return SaveCheckOut();
        if (!ValidationChain())
            return;
        // The visitor is let in at Save, not at "Reg. In": the boxes show
        // that moment while the confirmation is asked, and it is stored.
        if (Mode() == RecordMode::New)
            ShowSaveMoment(TxtReg_TimeIn, core::FormatHourMinuteAmPm, &TxtReg_DateIn);
        CheckRegData();
        // Collected after the save moment was put in the boxes, so a new visit carries that time
        // and not an earlier one.
        const records::VisitValues visit = RegAssignData();
        if (Mode() == RecordMode::New)
            SaveCheckIn(visit);
        else if (Mode() == RecordMode::Edit)
            SaveEdit(visit);
        else if (Mode() == RecordMode::Del)
            SaveDelete();
    });
}

// Returns true when the entry may be saved; the first check that fails shows its message and ends
// the chain. A box is tested for blank before its value is looked up, so an empty category gets
// its own message instead of "Invalid Category!".
bool RegistrationTab::ValidationChain()
{
    const bool deleting = Mode() == RecordMode::Del;
    // The enable argument serves deletion, where the identity and badge boxes may have been
    // disabled by ComboReg_Badge_GotFocus; the user could not get back into them otherwise.
    auto refuse = [](const char *message, forms::Control &field, bool enable = false) {
        if (enable)
            field.SetEnabled(true);
        return RefuseEntry(QLatin1String(message), field);
    };
    if (ContainsText(ComboReg_Dept.Text(), QStringLiteral("'")))
        return refuse("System will not allow ' in the Department Code!", ComboReg_Dept);
    if (Blank(ComboReg_Id.Text()))
        return refuse("Identification Number Cannot Be Blank!", ComboReg_Id, deleting);
    if (Blank(ComboReg_Badge.Text()))
        return refuse("Badge Number Cannot Be Blank!", ComboReg_Badge, deleting);
    if (Blank(TxtReg_Name.Text()))
        return refuse("Name Cannot Be Blank!", TxtReg_Name);
    if (Blank(TxtReg_Company.Text()))
        return refuse("Company Cannot Be Blank!", TxtReg_Company);
    if (Blank(ComboReg_Cat.Text()))
        return refuse("Category Cannot Be Blank!", ComboReg_Cat);
    if (Blank(TxtReg_Contact.Text()))
        return refuse("Contact # Cannot Be Blank!", TxtReg_Contact);
    if (Blank(TxtReg_Purpose.Text()))
        return refuse("Purpose Of Visit Cannot Be Blank!", TxtReg_Purpose);
    // A lookup of the checks that fails counts as a failed check.
    if (!PassOver(false, [&] { return VisitorCategoryExists(ComboReg_Cat.Text()); }))
        return refuse("Invalid Category!", ComboReg_Cat);
    if (Blank(ComboReg_Dept.Text()))
        return refuse("Department Code Cannot Be Blank!", ComboReg_Dept);
    if (!PassOver(false, [&] { return records::DepartmentCode(DbConnection(), ComboReg_Dept.Text()).has_value(); }))
        return refuse("Department Code Does Not Exist.", ComboReg_Dept);
    // The badge tests below are for a new visit only. In Edit and Del the visit's own row holds
    // the badge, so the test for a used badge would refuse every record.
    if (Mode() != RecordMode::New)
        return true;
    if (!PassOver(false, [&] { return records::BadgeExists(DbConnection(), ComboReg_Badge.Text()); }))
        return refuse("Badge Number Does Not Exist.", ComboReg_Badge);
    if (!rsReg.IsOpen()) {
        CancelledOperation();
        return false;
    }
    // Replaces the filter by Id, which is why SaveCheckIn, SaveEdit and SaveDelete set theirs
    // again.
    FilterOn(rsReg, QStringLiteral("Badge"), ComboReg_Badge.Text());
    if (!rsReg.Eof())
        return refuse("Badge Number Has Been Used!", ComboReg_Badge);
    return true;
}

// Common way out when the registrations are no longer open: warns, leaves the working mode and
// shows the picture instead of the preview.
void RegistrationTab::CancelledOperation()
{
    Warn(CancelledOperationMessage);
    Mode() = RecordMode::Save;
    V_Image.SetVisible(true);
    V_Video.SetVisible(false);
    cmdbuttonReg();
}

// Returns the desk's item lines only when they were edited and belong to this visitor; null tells
// the save to leave the items alone. Lines edited for one number are thus not stored after another
// number is entered. The recordset stays owned by the tab, so the pointer must not be kept beyond
// the save.
const db::Recordset *RegistrationTab::ChangedLines(const QString &idNumber) const
{
    if (!ItemDeclarationLines || !ItemDeclarationChanged || ItemDeclarationIdNo != idNumber)
        return nullptr;
    return ItemDeclarationLines.get();
}

// Turns the outcome of a save into a message and returns true when nothing was stored, so callers
// simply return on true. These outcomes repeat tests already made on rsReg, because the answer
// that counts is the one given at the moment of storing.
bool RegistrationTab::Refused(const records::SaveResult &result)
{
    switch (result.outcome) {
    case records::SaveOutcome::Saved: return false;
    case records::SaveOutcome::VisitorOnSite: Refuse(StillOnSiteMessage(result.badgeOnSite), ComboReg_Id); break;
    case records::SaveOutcome::BadgeInUse: Refuse(QStringLiteral("Badge Number Has Been Used!"), ComboReg_Badge); break;
    case records::SaveOutcome::NotOnSite:
        // Deletion may have disabled the box, and the user has to enter another number in it.
        ComboReg_Id.SetEnabled(true);
        Refuse(QStringLiteral("Record does not Exist."), ComboReg_Id);
        break;
    }
    return true;
}

void RegistrationTab::SaveCheckIn(const records::VisitValues &visit)
{
    const std::optional<records::KnownVisitor> known = records::FindVisitor(DbConnection(), visit.idNumber);
    // A visitor matched only by the retry counts as new, so a photo is taken under the number now
    // being saved.
    newVisitor_ = !known || known->foundByRetry;
    // The preview starts before the question, so the picture is already live while the user
    // decides. The frame itself is grabbed further down, once the remaining checks have passed.
    if (newVisitor_) {
        // No camera: the visitor is checked in without a photo.
        Trapped([&] { StartPhotoPreview(); });
    }
    if (!Ask(QStringLiteral("Confirm To Save?")))
        return;
    if (!rsReg.IsOpen())
        return CancelledOperation();
    // ValidationChain left the filter on the badge; this one looks for the visitor, and a row
    // means the check-in would be a second one.
    FilterOn(rsReg, QStringLiteral("Id"), ComboReg_Id.Text());
    if (!rsReg.Eof())
        return Refuse(QStringLiteral("Record already Exist."), ComboReg_Id);
    // A reference to the session's last message box answer, not a copy. CheckSafetyTraining
    // overwrites it only if it has to ask, so without a training question the value of the earlier
    // box is what gets tested.
    short &answer = CurrentSession().MsgBoxAnswer;
    cmdSTraining.SetEnabled(CheckSafetyTraining(true, answer));
    if (answer == forms::VbNo)
        return;
    // The new visitor's photo goes in place before the commit: a stored
    // visit always has it, and a save that fails takes it back.
    PendingPhoto photo;
    // The last member, beforeCommit, starts empty and is filled in when the photo is stored.
    records::CheckIn checkIn{visit, window_.AppointmentId, ChangedLines(visit.idNumber), {}};
    QString grabbed;
    if (newVisitor_) {
        QString folder;
        // A missing folder ends the check-in with nothing stored, whereas a failed grab below
        // costs only the photo.
        if (!ReadImagesFolder(folder) || core::Trim(folder).isEmpty())
            return Warn(NoImagesFolderMessage);
        // The visitor is checked in without a photo, as the box says.
        Trapped(
            [&] { grabbed = photo.Take(folder, visit.idNumber, [&] { return GrabCheckInPhoto(visit.idNumber); }); });
    }
    // A refusal is told before the frame is taken back.
    bool stored = false;
    // Store hands the step that places the photo to the lambda, and SaveCheckIn gets it as
    // beforeCommit. The lambda's result tells Store whether the visit was saved, and so whether
    // the photo stays or is taken back. stored begins as false, so only a save that was not
    // refused gets past the test below.
    photo.Store(photo.Placing(grabbed), [&](const std::function<void()> &beforeCommit) {
        checkIn.beforeCommit = beforeCommit;
        stored = !Refused(records::SaveCheckIn(DbConnection(), checkIn));
        return stored;
    });
    if (!stored)
        return;
    // An empty beforeCommit means no photo was placed, so there is none to load. The visit is
    // already stored here, and a picture that cannot be loaded must not keep AfterSave from
    // running.
    if (checkIn.beforeCommit) {
        PassOver([&] { V_Image.SetPicture(imaging::LoadPicture(PhotoOf(visit.idNumber))); });
        V_Image.SetVisible(true);
    }
    // In a transaction of its own: a failure leaves the check-in whole.
    UpdateIdNumber(visit.idNumber);
    AfterSave();
}

void RegistrationTab::SaveEdit(const records::VisitValues &visit)
{
    if (!Ask(QStringLiteral("Confirm To Update?")))
        return;
    if (!rsReg.IsOpen())
        return CancelledOperation();
    FilterOn(rsReg, QStringLiteral("Id"), ComboReg_Id.Text());
    // The reverse of the check-in test: an edit needs the visit's row to exist.
    if (rsReg.Eof())
        return Refuse(QStringLiteral("Record does not Exist."), ComboReg_Id);
    short &answer = CurrentSession().MsgBoxAnswer;
    cmdSTraining.SetEnabled(CheckSafetyTraining(true, answer));
    if (answer == forms::VbNo)
        return;
    // Read while the filter still stands on the visit. The row number says which record to change,
    // so the update does not depend on the boxes alone.
    const qint64 row = rsReg.Field(QStringLiteral("RowId")).ToLong();
    if (Refused(records::SaveEdit(DbConnection(), {row, ComboReg_Id.Text(), visit, ChangedLines(visit.idNumber)})))
        return;
    AfterSave();
}

void RegistrationTab::SaveDelete()
{
    if (!Ask(QStringLiteral("Confirm To Delete?\r(Any Item Declaration / Propertry Release will  be deleted.)"))) {
        // The box may have been locked for the deletion, and it must be enabled before it can take
        // the focus.
        ComboReg_Id.SetEnabled(true);
        return ComboReg_Id.SetFocus();
    }
    if (!rsReg.IsOpen())
        return CancelledOperation();
    FilterOn(rsReg, QStringLiteral("Id"), ComboReg_Id.Text());
    if (rsReg.Eof()) {
        ComboReg_Id.SetEnabled(true);
        return Refuse(QStringLiteral("Record does not Exist."), ComboReg_Id);
    }
    const qint64 row = rsReg.Field(QStringLiteral("RowId")).ToLong();
    if (Refused(records::SaveDelete(DbConnection(), row, ComboReg_Id.Text())))
        return;
    rsReg.ClearFilter();
    AfterSave();
}

// Checks out the visitor who wears the entered badge. The visit is shown and confirmed first, then
// changed items are stored, items still inside are dealt with in their own window, and only then
// is the visit closed.
void RegistrationTab::SaveCheckOut()
{
    const QString badge = ComboReg_Badge.Text();
    if (badge.isEmpty())
        return Refuse(QStringLiteral("Enter the Badge #"), ComboReg_Badge, forms::VbInformation);
    // Opened on demand here, where the other saves end with CancelledOperation.
    if (!rsReg.IsOpen())
        records::OpenRegistrations(rsReg, DbConnection());
    FilterOn(rsReg, QStringLiteral("Badge"), badge);
    if (rsReg.Eof())
        return Refuse(QStringLiteral("Incorrect Badge #, Please verify!"), ComboReg_Badge);
    // Fills the boxes from the row found. The photo, the question and RegAssignData below all
    // depend on them.
    ShowVisit();
    ShowPhoto(V_Image, V_Video, ComboReg_Id.Text(), QString());
    if (!Ask(QStringLiteral("Confirm To Register Out?")))
        return;
    // Looked up once more after the question, so the values and the row number used below come
    // from a row that still carries this badge.
    FilterOn(rsReg, QStringLiteral("Badge"), badge);
    if (rsReg.Eof())
        return Refuse(QStringLiteral("Please Verify!"), ComboReg_Badge);
    const records::VisitValues visit = RegAssignData();
    const QString idText = ComboReg_Id.Text();
    db::Connection &connection = DbConnection();
    if (ItemDeclarationChanged && ItemDeclarationLines && ItemDeclarationIdNo == visit.idNumber) {
        // The desk's item changes go whole or not at all (a transaction of
        // their own, looked up when its outcome is lost), before the guard
        // lets the items out; a failure ends the check-out.
        records::SaveItemDeclaration(connection, *ItemDeclarationLines, visit);
    }
    // Three cases share one number. An open declaration gives its own key; without one the value
    // is -1, and it becomes 0 if the visitor still has items not taken out. The window opens for 0
    // and above, so -1 means that there is nothing to hand back.
    qint32 declaration = records::OpenDeclarationOnSite(connection, idText).value_or(-1);
    if (declaration < 0 && records::HasItemsNotTakenOut(connection, idText))
        declaration = 0;
    if (declaration >= 0) {
        if (std::unique_ptr<forms::Window> items = MakeWindow(QStringLiteral("frmItemDeclarationOut"))) {
            Face<ItemDeclarationOutFace>(*items).InitParameter(declaration, idText, TxtReg_Name.Text(),
                                                               TxtReg_Company.Text(), TxtReg_DateIn.Text());
            // Modal, so the guard is done with the items before the visit is closed.
            forms::ShowModal(*items);
        }
    }
    const qint64 row = rsReg.Field(QStringLiteral("RowId")).ToLong();
    // The time is read here, after the question and the item window, so it is the moment of
    // storing and not that of the click. Any outcome but Saved gets the same message.
    if (records::SaveCheckOut(connection, row, visit, window_.RegUserId, core::Now()).outcome !=
        records::SaveOutcome::Saved)
        return Refuse(QStringLiteral("Please Verify!"), ComboReg_Badge);
    AfterSave();
}

// Locks the boxes of a record about to be deleted. ComboReg_Badge_LostFocus calls it as well, and
// the test on the mode keeps it from locking boxes in the other modes. The identity box is not in
// this list.
void RegistrationTab::CmdSaveReg_GotFocus()
{
    if (Mode() != RecordMode::Del)
        return;
    for (forms::Control *c : std::initializer_list<forms::Control *>{
             &TxtReg_Name, &TxtReg_Company, &TxtReg_Contact, &TxtReg_Purpose, &txtPerson, &TxtReg_CarNo, &ComboReg_Cat,
             &cmdSTraining, &ComboReg_Dept, &ComboReg_Badge, &TxtReg_DateIn, &TxtReg_TimeIn, &TxtReg_KeyedBy})
        c->SetEnabled(false);
}

// Brings the tab back to rest after a stored change; the callers reach it only when the save went
// through.
void RegistrationTab::AfterSave()
{
    CloseRecordsets();
    AppointmentPurpose.clear();
    cmdSecurityPass.SetEnabled(true);
    // Must be tested before the mode is set to Save. After a check-in initialReg is skipped, so
    // the boxes are not reset by it and the security pass can be printed for the number still
    // shown.
    if (Mode() != RecordMode::New)
        initialReg();
    Mode() = RecordMode::Save;
    // Unties the desk's item lines from the visitor: ChangedLines then finds no match for the next
    // number, and the next opening of the item window loads the lines again.
    ItemDeclarationIdNo.clear();
    cmdbuttonReg();
    // The change is already stored, so a missing default picture is passed over.
    PassOver([this] { LoadDefaultPicture(); });
    V_Image.SetVisible(false);
    V_Image.SetVisible(true);
    V_Video.SetVisible(false);
}

} // namespace desk::registration
