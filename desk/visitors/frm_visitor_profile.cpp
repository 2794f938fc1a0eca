/*
 * Runs the window in which visitors are entered, changed, deleted and browsed, together with their
 * photos. The mode in mode_ decides which boxes are open and which of the three save paths
 * cmdSave_Click takes, and records_ holds the rows that the pick list, the lookup and the steps
 * share. Entering a mode opens the records first and then sets the mode, which clears the boxes; a
 * completed save or a cancel closes them again. Most handlers run inside Trapped, so a failing
 * step skips the rest of its handler.
 */
#include "desk/visitors/frm_visitor_profile.h"

#include "desk/visitors/record_window_support.h"
#include "desk/visitors/visitor_photo.h"

#include "desk/base/pass_over.h"
#include "desk/base/session.h"
#include "desk/common/combo_procedures.h"
#include "desk/common/field_rows.h"
#include "desk/common/handler_trap.h"
#include "desk/common/input_filters.h"
#include "desk/common/pending_entry.h"
#include "desk/common/photo_files.h"
#include "desk/common/prompts.h"
#include "desk/common/rights.h"
#include "desk/common/window_layout.h"

#include "platform/core/files.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/forms/msgbox.h"

namespace desk {

namespace {

using records::Visitor;

const QString OperationCanceled = QStringLiteral(
    "Operation will be canceled... Please follow the steps in User Guideline...");
const QString InvalidCharacter = QStringLiteral("Invalid character detected.");

} // namespace

FrmVisitorProfile::FrmVisitorProfile()
    : forms::Window(QStringLiteral("FrmVisitorProfile")),
      RecordButtonFrame(*this, QStringLiteral("Visitor Profile Entry"), QStringLiteral("Label79"),
                        QStringLiteral("Navigation :"))
{
    SetCaption(QStringLiteral("Visitor Profile"));
    LayOut();
    cboIdNo.Click = [this] { cboIdNo_Click(); };
    // A typed number is looked up like a picked one as soon as the focus leaves the box; a blank
    // box is left alone.
    cboIdNo.LostFocus = [this] {
        if (!core::Trim(cboIdNo.Text()).isEmpty())
            cboIdNo_Click();
    };
    cmdNew.Click = [this] { cmdNew_Click(); };
    OnEditAndDelete(userId_, [this](RecordMode mode) { StartChange(mode); });
    cmdSave.Click = [this] { cmdSave_Click(); };
    cmdCancel.Click = [this] { cmdCancel_Click(); };
    cmdExit.Click = [this] { cmdExit_Click(); };
    OptionOn.Click = [this] { OptionOn_Click(); };
    OptionOff.Click = [this] { navigationDisable(); };
    Steps().OnClick([this](NavigationStep step) { Step(step); });
}

void FrmVisitorProfile::LayOut()
{
    SetClientSize(8520, 4680);
    fraTopButton.Move(120, 60, 8280, 1335);
    LayOutRecordButtons({360, 1095, 1170, 2820, 975, 1050});

    Frame1.Move(120, 1500, 4815, 3015);
    StackRows({{lblIdNo, cboIdNo, 3015},
               {lblVisitorName, txtVisitorName, 3015},
               {lblCompany, txtCompany, 3015},
               {lblContact, txtContact, 1935}},
              120, 1515, 1680, 360, 600, 60);
    txtVisitorName.SetMaxLength(30);
    txtCompany.SetMaxLength(30);
    txtContact.SetMaxLength(11);

    Frame2.Move(5055, 1500, 3345, 3015);
    // The picture and the video control take the same rectangle, so only one of them should be
    // visible at a time.
    V_Image.Move(120, 240, 3105, 2655);
    V_Video.Move(120, 240, 3105, 2655);
    V_Video.SetVisible(false);

    SetTabOrder({&cboIdNo, &txtVisitorName, &txtCompany, &txtContact, &cmdNew, &cmdEdit, &cmdDelete, &cmdSave,
                 &cmdCancel, &cmdExit, &OptionOn, &OptionOff, &cmdTop, &cmdPrevious, &cmdNext, &cmdEnd});
}

void FrmVisitorProfile::Form_Load()
{
    Trapped([&] {
        userId_ = visitors::LoggedInUser();
        mode_ = RecordMode::Normal;
        CmdButton();
        Initial();
        // An unreadable, blank or missing images folder only brings a warning. The window still
        // opens and visitors can be worked on without photos.
        const bool read = ReadImagesFolder(imagesPath_);
        if (!read || core::Trim(imagesPath_).isEmpty())
            Warn(QStringLiteral("Failed to get image folder path."), Caption());
        else if (!core::FolderExists(imagesPath_))
            Warn(QStringLiteral("Image folder does not exist."), Caption());
    });
}

void FrmVisitorProfile::Form_Unload(int &) { records_.Close(); }

void FrmVisitorProfile::navigationDisable() { Steps().SetEnabled(false); }

void FrmVisitorProfile::visitorOpen()
{
    // The caller goes on; a save then finds the records not open.
    Trapped([&] {
        records_.Close();
        cboIdNo.Clear();
        records_.Open(DbConnection());
        FillPickList(cboIdNo, records_.Ids());
    });
}

// Besides setting the controls for mode_, this empties all entry boxes, so anything to be shown
// must be filled in after it.
void FrmVisitorProfile::CmdButton()
{
    Trapped([&] {
        ShowEntryStates(mode_, {&cboIdNo, &txtVisitorName, &txtCompany, &txtContact}, cboIdNo);
        Initial();
    });
}

void FrmVisitorProfile::Initial()
{
    for (forms::TextBox *box : {&txtVisitorName, &txtCompany, &txtContact})
        box->SetText(QString());
    cboIdNo.SetText(QString());
}

void FrmVisitorProfile::SetMode(RecordMode mode)
{
    mode_ = mode;
    CmdButton();
}

void FrmVisitorProfile::ShowVisitor()
{
    const Visitor visitor = records_.Current();
    cboIdNo.SetText(visitor.id);
    txtVisitorName.SetText(visitor.name);
    txtCompany.SetText(visitor.company);
    txtContact.SetText(visitor.contact);
}

// Returns the path of the visitor's photo, or loads the default picture and returns nothing when
// there is none.
std::optional<QString> FrmVisitorProfile::checkPhotoFile(const QString &idNumber)
{
    std::optional<QString> photo = visitors::ExistingPhoto(imagesPath_, idNumber);
    if (!photo)
        V_Image.Load(DefaultPhotoPath(), 0, 0, 1);
    return photo;
}

void FrmVisitorProfile::displayPhoto()
{
    const QString id = core::Trim(cboIdNo.Text());
    if (id.isEmpty())
        return;
    if (const std::optional<QString> photo = checkPhotoFile(id)) {
        V_Video.SetCaptionLeft(5);
        V_Video.SetCaptionTop(5);
        V_Video.SetFrameFileName(*photo);
        V_Image.Load(*photo, 0, 0, 1);
        V_Image.SetVisible(true);
        V_Video.SetVisible(false);
    }
}

void FrmVisitorProfile::cboIdNo_Click()
{
    Trapped([&] {
        // The records are narrowed in any mode, but the boxes are filled only in Edit and Del. In
        // New mode a number that already exists must not overwrite what is being typed.
        records_.NarrowTo(cboIdNo.Text());
        if ((mode_ == RecordMode::Edit || mode_ == RecordMode::Del) && records_.OnRow()) {
            ShowVisitor();
            displayPhoto();
        }
    });
}

void FrmVisitorProfile::cmdNew_Click()
{
    Trapped([&] {
        OptionOff.SetValue(true);
        // Has to come before the Clear below, because it fills the pick list that New mode then
        // empties.
        visitorOpen();
        SetMode(RecordMode::New);
        // A new number is typed, not picked.
        cboIdNo.Clear();
    });
}

void FrmVisitorProfile::StartChange(RecordMode mode)
{
    Trapped([&] {
        cboIdNo.Clear();
        // Turns browsing off through navigationDisable, so the step buttons cannot move the
        // records during the change.
        OptionOff.SetValue(true);
        visitorOpen();
        SetMode(mode);
    });
}

void FrmVisitorProfile::cmdCancel_Click()
{
    Trapped([&] {
        records_.Close();
        SetMode(RecordMode::Cancel);
        Initial();
    });
}

void FrmVisitorProfile::cmdExit_Click()
{
    records_.Close();
    Unload();
}

void FrmVisitorProfile::OptionOn_Click()
{
    // When this returns true the switch to browsing is dropped: the records are not reopened, and
    // the mode and the boxes stay as they are.
    if (KeepEntryFromBrowsing(cmdSave, OptionOff))
        return;
    Trapped([&] {
        visitorOpen();
        Steps().SetEnabled(true);
        // Clears the boxes, so browsing begins with nothing shown until the first step.
        SetMode(RecordMode::Normal);
    });
}

void FrmVisitorProfile::Step(NavigationStep step)
{
    // Past either end the boxes keep the row shown last; a photo that will
    // not show is passed over too.
    PassOver([&] {
        if (records_.IsOpen() && records_.Step(step)) {
            ShowVisitor();
            displayPhoto();
        }
    });
}

// Returns true when the save must stop. It then also leaves the entry mode, which clears the
// boxes, so the clerk has to start the operation again. The caller picks the kind of message box.
bool FrmVisitorProfile::RecordsNotOpen(void (*prompt)(const QString &text, const QString &title))
{
    if (records_.IsOpen())
        return false;
    prompt(OperationCanceled, forms::ProductTitle);
    SetMode(RecordMode::Save);
    return true;
}

void FrmVisitorProfile::cmdSave_Click()
{
    Trapped([&] {
        const QString typedId = cboIdNo.Text();
        // Checked in each mode, unlike the next rule. Delete is exempt from that one so that a
        // stored number which cannot name a photo can still be removed.
        if (ContainsText(typedId, QStringLiteral("'")))
            return Refuse(InvalidCharacter, cboIdNo);
        // The number names the photo file: one that could reach outside the
        // images folder is never stored.
        if ((mode_ == RecordMode::New || mode_ == RecordMode::Edit) && !NamesAPhoto(typedId))
            return Refuse(InvalidCharacter, cboIdNo);
        const Visitor typed{core::Trim(typedId), core::Trim(txtVisitorName.Text()), core::Trim(txtCompany.Text()),
                            core::Trim(txtContact.Text())};
        // Stays false in the modes without a save path and after a refusal or a No. The mode, the
        // open records and the typed text are then not reset here.
        bool saved = false;
        switch (mode_) {
        case RecordMode::New: saved = SaveNew(typed); break;
        case RecordMode::Edit: saved = SaveEdit(typed); break;
        case RecordMode::Del: saved = SaveDelete(typed.id); break;
        default: break;
        }
        if (!saved)
            return;
        // Set before CmdButton, which reads mode_ to switch the controls.
        mode_ = RecordMode::Save;
        records_.Widen();
        records_.Close();
        CmdButton();
    });
}

// Only number and name are required; company and contact may be blank. The check for an existing
// number comes after the narrowing, since OnRow answers for the narrowed records, and before the
// question, so a duplicate is refused without asking.
bool FrmVisitorProfile::SaveNew(const Visitor &typed)
{
    if (typed.id.isEmpty())
        return RefuseEntry(QStringLiteral("Identification Number Cannot Be Blank!"), cboIdNo);
    if (typed.name.isEmpty())
        return RefuseEntry(QStringLiteral("Visitor Name Cannot Be Blank!"), txtVisitorName);
    if (RecordsNotOpen(Warn))
        return false;
    records_.NarrowTo(typed.id);
    if (records_.OnRow())
        return RefuseEntry(QStringLiteral("Record already Exist."), cboIdNo);
    if (!Ask(QStringLiteral("Confirm To Save?")))
        return false;
    records_.Add(typed);
    return true;
}

// The number selects the row to change, so it must already exist; otherwise the entry is refused
// before the question.
bool FrmVisitorProfile::SaveEdit(const Visitor &typed)
{
    if (typed.name.isEmpty())
        return RefuseEntry(QStringLiteral("Visitor Name Cannot Be Blank!"), txtVisitorName);
    if (RecordsNotOpen(Inform))
        return false;
    records_.NarrowTo(typed.id);
    if (!records_.OnRow())
        return RefuseEntry(QStringLiteral("Record does not Exist."), cboIdNo);
    if (!Ask(QStringLiteral("Confirm To Update?")))
        return false;
    records_.UpdateCurrent(typed);
    return true;
}

bool FrmVisitorProfile::SaveDelete(const QString &id)
{
    if (RecordsNotOpen(Warn))
        return false;
    records_.NarrowTo(id);
    if (!records_.OnRow()) {
        cboIdNo.SetEnabled(true);
        return RefuseEntry(QStringLiteral("Record does not Exist."), cboIdNo);
    }
    // From here on the number as stored is used, not as typed, so the checks and the photo belong
    // to the row that will be deleted.
    const QString stored = records_.Current().id;
    // Someone still on site or on the black list is refused before the question, so a Yes is never
    // asked for a deletion that cannot happen.
    switch (records::WhyNotDeletable(DbConnection(), stored)) {
    case records::DeleteBlock::OnSite:
        return RefuseEntry(QStringLiteral("This visitor is still on site and cannot be deleted."), cboIdNo);
    case records::DeleteBlock::BlackListed:
        return RefuseEntry(QStringLiteral("This visitor is on the black list and cannot be deleted."), cboIdNo);
    case records::DeleteBlock::None: break;
    }
    if (!Ask(QStringLiteral("Confirm To Delete?"))) {
        cboIdNo.SetEnabled(true);
        return false;
    }
    if (!NamesAPhoto(stored)) {
        // A number that cannot name a file has no photo to go with it.
        records_.DeleteCurrent();
        return true;
    }
    // The photo is moved aside first and discarded only once the row is gone. If DeleteCurrent
    // throws, Discard is not reached, so the photo is not given up while its visitor is still
    // stored.
    visitors::PhotoAside photo(imagesPath_, stored);
    // Remembered before Discard, to decide below whether to hide the picture or show the default
    // one.
    const bool hadPhoto = photo.Moved();
    records_.DeleteCurrent();
    photo.Discard();
    if (hadPhoto)
        V_Image.SetVisible(false);
    else
        V_Image.Load(DefaultPhotoPath(), 0, 0, 1);
    return true;
}

} // namespace desk
