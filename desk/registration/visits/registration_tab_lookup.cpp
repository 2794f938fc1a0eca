// The input boxes of the Visitor Registration tab: the lookup when the
// identity box is left, the badge and department lists, the badge guard and
// the length limits.

#include "desk/registration/visits/registration_tab.h"

#include "desk/records/department_records.h"
#include "desk/records/visit_records.h"
#include "desk/records/visitor_lookup_records.h"
#include "desk/registration/frm_registration.h"
#include "desk/registration/tab_support.h"

#include "desk/base/session.h"
#include "desk/common/handler_trap.h"
#include "desk/common/input_filters.h"
#include "desk/common/photo_files.h"

#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/forms/msgbox.h"

namespace desk::registration {

namespace {

// Reacts to the tab's input boxes, mostly according to Mode. Leaving the identity box checks the
// number, fills or clears the visitor's boxes and then adds what the mode needs: the last finished
// visit for a new check-in, the registration row for an edit or deletion. The lookup and badge
// handlers share rsReg and its filter, set sometimes by Id and sometimes by Badge, so a handler
// must set the filter it needs or know which one ran before it. When rsReg turns out to be closed,
// the lookup and the name box end the operation by putting the mode to Save.
constexpr int IdBoxLength = 16;
constexpr int CodeBoxLength = 10;

} // namespace

void RegistrationTab::ComboReg_Id_LostFocus()
{
    // Only a box open for input is looked up when left.
    if (!ComboReg_Id.Enabled())
        return;
    Trapped([&] {
        // Off until shown to be needed: only a last visit whose category calls for training turns
        // it on again below.
        cmdSTraining.SetEnabled(false);
        const QString id = core::Trim(ComboReg_Id.Text());
        if (ContainsText(ComboReg_Id.Text(), QStringLiteral("'")))
            return Refuse(QStringLiteral("System will not allow ' in the Identification Number!"), ComboReg_Id);
        // The number also names the photo file, so characters that would alter a path are refused
        // before any lookup.
        if (!NamesAPhoto(id))
            return Refuse(QStringLiteral("System will not allow / \\ .. or control characters in the Identification "
                                         "Number!"),
                          ComboReg_Id);
        db::Connection &connection = DbConnection();
        // A visitor who still wears a badge cannot be checked in again: the warning names that
        // badge, and the box is emptied for another number.
        if (Mode() == RecordMode::New) {
            if (const std::optional<QString> badge = records::BadgeOnSite(connection, id)) {
                Warn(StillOnSiteMessage(*badge));
                ComboReg_Id.Clear();
                ComboReg_Id.SetText(QString());
                return ComboReg_Id.SetFocus();
            }
        }
        const std::optional<records::KnownVisitor> visitor = records::FindVisitor(connection, id);
        // After a match on the retry the box takes the first CardIdLength characters, while id
        // keeps the number as it was typed for the lookups that follow.
        if (visitor && visitor->foundByRetry)
            ComboReg_Id.SetText(id.left(records::CardIdLength));
        if (!visitor) {
            QString folder;
            if (!ReadImagesFolder(folder))
                return Warn(NoImagesFolderMessage);
            LoadDefaultPicture();
            V_Image.SetVisible(true);
            V_Video.SetVisible(false);
            const QString shown = core::Trim(ComboReg_Id.Text());
            // A name read from the card stays while the box holds the card's number.
            if (shown != CardIdNumber)
                TxtReg_Name.SetText(QString());
            // With no card read, a blank box equals the empty CardIdNumber and the test above
            // keeps the name. It is cleared here instead, together with the badge.
            if (shown.isEmpty()) {
                TxtReg_Name.SetText(QString());
                ComboReg_Badge.SetText(QString());
            }
            for (forms::TextBox *box : {&TxtReg_Company, &TxtReg_Contact, &TxtReg_Purpose, &TxtReg_CarNo})
                box->SetText(QString());
            ComboReg_Cat.SetText(QString());
            ComboReg_Dept.SetText(QString());
            txtPerson.SetText(QString());
            // Forgotten after one unmatched lookup, so the card's name is kept for that lookup
            // only.
            CardIdNumber.clear();
        } else {
            TxtReg_Name.SetText(core::Trim(visitor->name));
            TxtReg_Company.SetText(visitor->company);
            TxtReg_Contact.SetText(visitor->contact);
            // The stored number can differ from the typed one, so it is handed on as a second
            // number for the photo. It stays empty when both are the same.
            const QString second = core::Trim(visitor->id) != id ? visitor->id : QString();
            ShowPhoto(V_Image, V_Video, id, second);
            if (Mode() == RecordMode::Del)
                ComboReg_Badge.SetEnabled(true);
        }
        // Nothing below works without the registrations. The mode changes before cmdbuttonReg is
        // called, an order kept wherever the two occur together.
        if (!rsReg.IsOpen()) {
            Warn(CancelledOperationMessage);
            Mode() = RecordMode::Save;
            V_Image.SetVisible(true);
            V_Video.SetVisible(false);
            return cmdbuttonReg();
        }
        if (Mode() != RecordMode::Del) {
            // This only warns; the lookup carries on for a listed visitor.
            if (records::IsBlackListed(connection, id))
                Warn(QStringLiteral("Record exist in Black-Listed Master."));
            FillBadges(records::FreeBadges(connection));
        }
        FilterOn(rsReg, QStringLiteral("Id"), id);
        // For a new check-in the boxes are filled ahead from the last finished visit; a visitor
        // without one keeps what the branches above left.
        if (Mode() == RecordMode::New) {
            if (const std::optional<records::LastVisit> last = records::LastFinishedVisit(connection, id)) {
                if (last->foundByRetry)
                    ComboReg_Id.SetText(id.left(records::CardIdLength));
                TxtReg_Purpose.SetText(last->purpose.ToString());
                txtPerson.SetText(last->person.ToString());
                TxtReg_CarNo.SetText(last->carNo.ToString());
                // A Null category or department of the last visit leaves the box empty.
                ComboReg_Cat.SetText(last->category.ToString());
                short unused = 0;
                // Must follow the filling of the category box, because CheckSafetyTraining reads
                // the category from there.
                cmdSTraining.SetEnabled(CheckSafetyTraining(false, unused));
                ComboReg_Dept.SetText(last->department.ToString());
            }
        } else if (Mode() == RecordMode::Edit || Mode() == RecordMode::Del) {
            // An empty result is not reported here; ComboReg_Badge_GotFocus and the save do that.
            if (!rsReg.Eof()) {
                RegRetrieveData();
                ShowPhoto(V_Image, V_Video, id, QString());
                // In Del this closes the box opened above for a known visitor, so it stays open
                // only when no row was found.
                ComboReg_Badge.SetEnabled(false);
            }
            CmdRecapture.SetEnabled(Mode() == RecordMode::Edit);
        }
        if (!core::Trim(ComboReg_Id.Text()).isEmpty() && Mode() == RecordMode::Edit) {
            cmdItemDeclaration.SetEnabled(true);
            cmdSecurityPass.SetEnabled(true);
        }
    });
}

// Refills the badge list, keeping a badge already typed.
void RegistrationTab::FillBadges(const QStringList &badges)
{
    // Read before Clear and put back after the list is filled; a blank text is not put back.
    const QString typed = ComboReg_Badge.Text();
    ComboReg_Badge.Clear();
    for (const QString &badge : badges)
        ComboReg_Badge.AddItem(badge);
    if (!core::Trim(typed).isEmpty())
        ComboReg_Badge.SetText(typed);
}

void RegistrationTab::ComboReg_Id_Change()
{
    CutTo(ComboReg_Id, IdBoxLength);
    ItemButtonRule();
}

// Writes only when the text is too long, so a change event raised by SetText finds nothing more to
// cut. A text of 20 characters becomes 16 in the identity box, and one of 16 is left alone.
void RegistrationTab::CutTo(forms::ComboBox &box, int length)
{
    if (box.Text().size() > length)
        box.SetText(box.Text().left(length));
}

// Applies to a new check-in only, where the item window needs name, company and number. In the
// other modes the lookup or the badge click enables the button, and this rule must not switch it
// off again.
void RegistrationTab::ItemButtonRule()
{
    if (Mode() != RecordMode::New)
        return;
    cmdItemDeclaration.SetEnabled(!core::Trim(TxtReg_Name.Text()).isEmpty() &&
                                  !core::Trim(TxtReg_Company.Text()).isEmpty() &&
                                  !core::Trim(ComboReg_Id.Text()).isEmpty());
}

// Catches a badge in use as soon as the user moves on to the name. ValidationChain repeats the
// test at Save, since the badge can still change.
void RegistrationTab::TxtReg_Name_GotFocus()
{
    if (Mode() != RecordMode::New)
        return;
    Trapped([&] {
        if (rsReg.IsOpen()) {
            FilterOn(rsReg, QStringLiteral("Badge"), ComboReg_Badge.Text());
            if (!rsReg.Eof())
                Refuse(QStringLiteral("Badge Number Has Been Used!"), ComboReg_Badge);
            return;
        }
        Warn(CancelledOperationMessage);
        Mode() = RecordMode::Save;
        V_Image.SetVisible(true);
        V_Video.SetVisible(false);
    });
}

void RegistrationTab::TxtReg_Purpose_GotFocus()
{
    // Runs each time the box gets focus, so the appointment's purpose replaces what was typed
    // until AfterSave or another pick changes AppointmentPurpose.
    if (!AppointmentPurpose.isEmpty())
        TxtReg_Purpose.SetText(AppointmentPurpose);
}

void RegistrationTab::ComboReg_Badge_GotFocus()
{
    Trapped([&] {
        // Checking out starts from the badge, so the list holds worn badges only.
        if (Mode() == RecordMode::RegOut) {
            ComboReg_Badge.Clear();
            for (const QString &badge : records::WornBadges(DbConnection()))
                ComboReg_Badge.AddItem(badge);
        }
        if (!rsReg.IsOpen())
            records::OpenRegistrations(rsReg, DbConnection());
        // This filter stays on after the handler, and ComboReg_Badge_LostFocus tests Eof under it.
        FilterOn(rsReg, QStringLiteral("Id"), ComboReg_Id.Text());
        if (Mode() == RecordMode::New) {
            // No row means the visitor is not on site. The list then offers all badges, not just
            // the free ones, and a badge in use is refused later, by TxtReg_Name_GotFocus or
            // ValidationChain.
            if (rsReg.Eof())
                return FillBadges(records::AllBadges(DbConnection()));
            // The visitor is on site: the check-in ends here, without a word.
            Mode() = RecordMode::Save;
            cmdbuttonReg();
            initialReg();
            return CloseRecordsets();
        }
        if (Mode() == RecordMode::Edit || Mode() == RecordMode::Del) {
            if (rsReg.Eof())
                return Refuse(QStringLiteral("Record does not Exist."), ComboReg_Id);
            // A record about to be deleted is only shown. ValidationChain and SaveDelete enable
            // the boxes they send the user back to.
            if (Mode() == RecordMode::Del)
                for (forms::Control *c : std::initializer_list<forms::Control *>{
                         &ComboReg_Id, &TxtReg_Name, &TxtReg_Company, &TxtReg_Contact, &TxtReg_Purpose, &txtPerson,
                         &TxtReg_CarNo, &ComboReg_Cat, &cmdSTraining, &ComboReg_Dept, &ComboReg_Badge, &TxtReg_DateIn,
                         &TxtReg_TimeIn, &TxtReg_KeyedBy})
                    c->SetEnabled(false);
        }
    });
}

void RegistrationTab::ComboReg_Badge_Click()
{
    // Needed because ComboReg_Badge_LostFocus calls this in every mode, while loading a visit by
    // its badge belongs to checking out.
    if (Mode() != RecordMode::RegOut)
        return;
    Trapped([&] {
        if (!rsReg.IsOpen())
            records::OpenRegistrations(rsReg, DbConnection());
        FilterOn(rsReg, QStringLiteral("Badge"), ComboReg_Badge.Text());
        if (rsReg.Eof())
            return Refuse(QStringLiteral("Incorrect Badge #, Please verify!"), ComboReg_Badge);
        // Comes before ShowPhoto, which takes the number from the identity box.
        RegRetrieveData();
        ShowPhoto(V_Image, V_Video, ComboReg_Id.Text(), QString());
        cmdItemDeclaration.SetEnabled(true);
        cmdSecurityPass.SetEnabled(true);
    });
}

void RegistrationTab::ComboReg_Badge_LostFocus()
{
    Trapped([&] {
        if (ContainsText(ComboReg_Badge.Text(), QStringLiteral("'")))
            return Refuse(QStringLiteral("System will not allow ' in the Badge Number!"), ComboReg_Badge);
        // Sets no filter of its own: it relies on the Id filter left by ComboReg_Badge_GotFocus,
        // under which a row means that this visitor is already registered.
        if (Mode() == RecordMode::New && rsReg.IsOpen() && !rsReg.Eof())
            return Refuse(QStringLiteral("Record already Exist."), ComboReg_Id);
        // Has an effect only in Del, where it locks the boxes again.
        if (!ComboReg_Id.Text().isEmpty())
            CmdSaveReg_GotFocus();
        // Gives a typed badge the same treatment as one picked from the list.
        if (!core::Trim(ComboReg_Badge.Text()).isEmpty())
            ComboReg_Badge_Click();
    });
}

void RegistrationTab::ComboReg_Dept_GotFocus()
{
    Trapped([&] {
        // Read before the box is touched, so a failed read leaves both the list and the typed code
        // as they were.
        const QStringList departments = records::DepartmentCodes(DbConnection());
        const QString typed = ComboReg_Dept.Text();
        ComboReg_Dept.Clear();
        for (const QString &code : departments)
            ComboReg_Dept.AddItem(code);
        ComboReg_Dept.SetText(typed);
    });
}

void RegistrationTab::ComboReg_Cat_Click()
{
    // Required by the signature only: with ask false, CheckSafetyTraining never writes it.
    short unused = 0;
    Trapped([&] { cmdSTraining.SetEnabled(CheckSafetyTraining(false, unused)); });
}

} // namespace desk::registration
