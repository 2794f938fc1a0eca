/*
 * Runs a backup or a restore from one window class, the direction given at construction choosing
 * the captions and the path taken. OK takes the drive letter, then the images folder from
 * ImagesFolder, and stops at the first that is missing. With both in hand the drive's backup
 * folder is worked out and BackUp or Restore runs inside Trapped, so the completion message
 * appears only when nothing was thrown.
 */
#include "desk/reports/frm_backup.h"

#include "desk/reports/backup.h"

#include "desk/base/session.h"
#include "desk/common/handler_trap.h"
#include "desk/common/input_filters.h"
#include "desk/common/photo_files.h"
#include "desk/common/prompts.h"
#include "desk/common/window_layout.h"

#include "platform/core/files.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/wait_cursor.h"

namespace desk::reports {

FrmBackup::FrmBackup(Direction direction)
    : forms::Window(direction == Direction::Backup ? QStringLiteral("Frmbackup") : QStringLiteral("FrmRestore")),
      direction_(direction)
{
    const bool backup = direction == Direction::Backup;
    SetCaption(backup ? QStringLiteral("Backup Process") : QStringLiteral("Restore Process"));
    lblRegfrom.SetCaption(backup ? QStringLiteral("Target Drive:") : QStringLiteral("Source Drive:"));
    SetClientSize(4695, 2655);
    OneUnderAnother({&Label2, &Label3, &Label4}, {240, 120, 4215, 255}, 255);
    lblRegfrom.Move(240, 1170, 1215, 255);
    txtTarget.Move(1560, 1140, 375, 315);
    Label1.Move(2040, 1170, 735, 255);
    SideBySide({&cmdOK, &cmdCancel}, {2160, 1920, 975, 400}, 1080);
    txtTarget.SetMaxLength(1);
    txtTarget.KeyPress = [](int &key) { FilterKeyAscii(LettersOnly, key); };
    txtTarget.Change = [this] { txtTarget_Change(); };
    cmdOK.Click = [this] { cmdOK_Click(); };
    cmdCancel.Click = [this] { Unload(); };
    SetDefaultButton(&cmdOK);
    SetCancelButton(&cmdCancel);
}

// Setting the text from its own Change handler can raise Change again; the comparison ends that,
// as "d" becomes "D" and a second call finds nothing to alter.
void FrmBackup::txtTarget_Change()
{
    const QString upper = txtTarget.Text().toUpper();
    if (upper != txtTarget.Text())
        txtTarget.SetText(upper);
}

QString FrmBackup::ImagesFolder()
{
    QString folder;
    // An empty or missing folder would otherwise copy the current folder's photos.
    if (!ReadImagesFolder(folder) || core::Trim(folder).isEmpty() || !core::FolderExists(core::Trim(folder))) {
        Warn(QStringLiteral("Failed to get image folder path."));
        return {};
    }
    // Trimmed as in the check above, so the caller gets the very path that was found to exist.
    return core::Trim(folder);
}

void FrmBackup::cmdOK_Click()
{
    const bool backup = direction_ == Direction::Backup;
    const QString letter = backup ? core::Trim(txtTarget.Text()) : txtTarget.Text();
    if (letter.isEmpty()) {
        Refuse(QStringLiteral("Please Enter Target Drive!"), txtTarget);
        return;
    }
    // ImagesFolder has shown its message by the time it returns an empty path, so the handler
    // leaves quietly.
    const QString images = ImagesFolder();
    if (images.isEmpty())
        return;
    Trapped([&] {
        const QString folder = BackupFolderOfDrive(letter);
        if (backup)
            BackUp(folder, images);
        else
            Restore(folder, images);
    });
}

void FrmBackup::BackUp(const QString &folder, const QString &images)
{
    {
        // The block ends before the message so that the wait cursor is gone while the user reads
        // it.
        forms::WaitCursor busy;
        BackUpDatabase(DbConnection(), folder);
        CopyPhotos(images, folder);
    }
    Warn(QStringLiteral("Processing Completed."));
}

void FrmBackup::Restore(const QString &folder, const QString &images)
{
    RestoreOutcome outcome;
    {
        forms::WaitCursor busy;
        outcome = RestoreDatabase(DbConnection(), folder, images);
    }
    // An error here came after the database was back: with 40 of 100 photos copied the message
    // says "40 of 100 photos" before the error, in place of the completion message.
    if (!outcome.error.isEmpty()) {
        forms::MsgBox(QStringLiteral("The database was restored, and %1 of %2 photos. Then: %3")
                          .arg(outcome.photosRestored)
                          .arg(outcome.photosInBackup)
                          .arg(outcome.error),
                      forms::VbCritical);
        return;
    }
    Warn(QStringLiteral("Processing Completed."));
}

} // namespace desk::reports
