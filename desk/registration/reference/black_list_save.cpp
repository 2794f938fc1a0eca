// Save of the Black-Listed tab: its checks in order, a new visitor's photo
// taken, then the entry and its visitor in one transaction that puts the
// photo in place before its commit.

#include "desk/registration/reference/black_listed_tab.h"

#include "desk/base/pass_over.h"
#include "desk/common/handler_trap.h"
#include "desk/common/photo_capture.h"
#include "desk/registration/frm_registration.h"
#include "desk/registration/tab_support.h"

#include "desk/base/session.h"
#include "desk/common/photo_files.h"
#include "desk/records/visitor_lookup_records.h"

#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/forms/msgbox.h"
#include "platform/imaging/image_file.h"

namespace desk::registration {

void BlackListedTab::CmdSaveBlack_Click()
{
    Trapped([&] {
        if (!rsBlack.IsOpen())
            return ShowClosedRecordset(true);
        FilterOn(rsBlack, QStringLiteral("Id"), ComboBlack_Id.Text());
        if (core::Trim(ComboBlack_Id.Text()).isEmpty()) {
            if (Mode() == RecordMode::Del)
                ComboBlack_Id.SetEnabled(true);
            return Refuse(QStringLiteral("Identification Number Cannot Be Blank!"), ComboBlack_Id);
        }
        if (core::Trim(TxtBlack_Name.Text()).isEmpty())
            return Refuse(QStringLiteral("Name Cannot Be Blank!"), TxtBlack_Name);
        if (core::Trim(TxtBlack_Company.Text()).isEmpty())
            return Refuse(QStringLiteral("Company Cannot Be Blank!"), TxtBlack_Company);
        const records::BlackEntry entry = BlackAssignData();
        switch (Mode()) {
        case RecordMode::New: return SaveNew(entry);
        case RecordMode::Edit: return SaveEdit(entry);
        case RecordMode::Del: return SaveDelete();
        default: return EndSave();
        }
    });
}

void BlackListedTab::SaveNew(const records::BlackEntry &entry)
{
    records::OpenVisitorRows(rsBlackLookup, DbConnection(), ComboBlack_Id.Text(), false);
    // A visitor not yet known is photographed as the entry is stored.
    const bool photo = rsBlackLookup.Eof() && StartPreview();
    // A save that stops early lets the camera go.
    auto stop = [&](const QString &refusal = {}) {
        if (photo)
            StopCamera();
        if (!refusal.isEmpty())
            Refuse(refusal, ComboBlack_Id);
    };
    if (!Confirm(reference_.Mode()))
        return stop();
    FilterOn(rsBlack, QStringLiteral("Id"), ComboBlack_Id.Text());
    if (!rsBlack.Eof())
        return stop(QStringLiteral("Record already Exist."));
    const QString id = core::Trim(entry.id);
    // The photo is taken with the database free (the camera and the file
    // writes take seconds, and another desk's save must not wait for them),
    // then goes in place inside the transaction, before the commit: a stored
    // entry always has it, and a save that fails takes it back.
    PendingPhoto pending;
    QString folder, grabbed;
    records::BlackSaveOutcome outcome = records::BlackSaveOutcome::NotListed;
    try {
        if (photo) {
            if (!ReadImagesFolder(folder))
                throw core::RuntimeError(core::errors::PathFileAccess, NoImagesFolderMessage);
            grabbed = pending.Take(folder, id, [&] { return GrabPhoto(id); });
        }
        pending.Store(pending.Placing(grabbed), [&](const std::function<void()> &beforeCommit) {
            outcome = SaveNewEntry(DbConnection(), entry, beforeCommit);
            return outcome == records::BlackSaveOutcome::Saved;
        });
    } catch (const core::RuntimeError &) {
        stop();
        throw;
    }
    if (outcome != records::BlackSaveOutcome::Saved)
        return stop(QStringLiteral("Record already Exist."));
    if (!grabbed.isEmpty())
        PassOver([&] { v_image1.SetPicture(imaging::LoadPicture(PhotoFilePath(folder, id))); });
    EndSave();
}

void BlackListedTab::SaveEdit(const records::BlackEntry &entry)
{
    if (!Confirm(reference_.Mode()))
        return;
    FilterOn(rsBlack, QStringLiteral("Id"), ComboBlack_Id.Text());
    if (rsBlack.Eof())
        return Refuse(QStringLiteral("Record does not Exist."), ComboBlack_Id);
    switch (records::SaveEditedEntry(DbConnection(), rsBlack.Field(QStringLiteral("RowId")).ToLong(), entry)) {
    case records::BlackSaveOutcome::Saved: return EndSave();
    case records::BlackSaveOutcome::AlreadyListed:
        return Refuse(QStringLiteral("Record already Exist."), ComboBlack_Id);
    // Released or deleted at another desk since it was shown.
    case records::BlackSaveOutcome::NotListed: return Refuse(QStringLiteral("Record does not Exist."), ComboBlack_Id);
    }
}

void BlackListedTab::SaveDelete()
{
    auto refuse = [this](const QString &text) {
        ComboBlack_Id.SetEnabled(true);
        if (!text.isEmpty())
            Warn(text);
        ComboBlack_Id.SetFocus();
    };
    if (!Confirm(reference_.Mode()))
        return refuse(QString());
    FilterOn(rsBlack, QStringLiteral("Id"), ComboBlack_Id.Text());
    if (rsBlack.Eof() || records::DeleteEntry(DbConnection(), rsBlack.Field(QStringLiteral("RowId")).ToLong()) !=
                             records::BlackSaveOutcome::Saved)
        return refuse(QStringLiteral("Record does not Exist."));
    InitialBlack();
    LoadDefaultPicture();
    EndSave();
}

void BlackListedTab::EndSave()
{
    CloseRecordsets();
    Mode() = RecordMode::Save;
    StopCamera();
    cmdbuttonBlack();
}

} // namespace desk::registration
