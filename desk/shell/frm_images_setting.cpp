/*
 * Shows the stored images folder and replaces it with another existing one. Form_Load fills either
 * the current path or, when none is stored, a proposed new path; typing or picking a folder
 * changes the new path box, whose Change handler enables Save. cmdOK_Click then runs its checks in
 * order, asks, and writes the setting, and the window closes only after a successful write.
 */
#include "desk/shell/frm_images_setting.h"

#include "desk/common/handler_trap.h"
#include "desk/common/photo_files.h"
#include "desk/common/prompts.h"
#include "desk/common/window_layout.h"

#include "platform/core/codepage.h"
#include "platform/core/files.h"
#include "platform/core/program_folder.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"

#include <QFileDialog>

namespace desk {

FrmImagesSetting::FrmImagesSetting() : forms::Window(QStringLiteral("FrmImagesSetting"))
{
    SetCaption(QStringLiteral("Images Path"));
    SetClientSize(5910, 3870);
    Frame1.Move(120, 0, 5655, 3735);
    // The current and the new path: each a caption over its box.
    const auto placePath = [](forms::Control &caption, forms::Control &box, int top, int width) {
        caption.Move(120, top, 1500, 255);
        box.Move(120, top + 360, width, 855);
    };
    placePath(Label2, txtCurImagesLoc, 240, 5210);
    txtCurImagesLoc.SetLocked(true);
    // The box starts at 120 and is 5055 wide, so it ends at 5175, where the picker's button
    // begins. Its top is 1680 + 360 = 2040, the button's top as well.
    placePath(Label1, txtNewImagesLoc, 1680, 5055);
    // The picker's button stands to the right of the new path box.
    FolderBrowse1.Move(5175, 2040, 360, 315);
    SideBySide({&cmdOK, &cmdCancel}, {3225, 3075, 975, 400}, 1125);

    ChooseFolder = [this] { return QFileDialog::getExistingDirectory(this, Caption()); };
    // ChooseFolder is called through the member at click time, so a replacement assigned after
    // construction takes effect. An empty result leaves the path box as it was.
    FolderBrowse1.Click = [this] {
        const QString folder = ChooseFolder();
        if (!folder.isEmpty())
            FolderBrowse1_FolderPicked(folder);
    };
    txtNewImagesLoc.Change = [this] { txtNewImagesLoc_Change(); };
    cmdOK.Click = [this] { cmdOK_Click(); };
    cmdCancel.Click = [this] { Unload(); };
}

void FrmImagesSetting::Form_Load()
{
    Trapped([&] {
        // Disabled before the boxes are filled: the proposed path set below fires Change, which
        // enables Save again. In the other order the proposal could not be saved without an edit.
        cmdOK.SetEnabled(false);
        QString current;
        if (!ReadImagesFolder(current)) {
            Warn(QStringLiteral("Failed to get current images folder path"), Caption());
            return;
        }
        current = core::Trim(current);
        if (current.isEmpty())
            txtNewImagesLoc.SetText(core::ProgramFolder() + QStringLiteral("/Images"));
        else
            txtCurImagesLoc.SetText(current);
    });
}

void FrmImagesSetting::FolderBrowse1_FolderPicked(const QString &folder)
{
    txtNewImagesLoc.SetText(core::Trim(folder));
    // A long path can be read in full where the pointer rests.
    FolderBrowse1.widget()->setToolTip(folder);
}

void FrmImagesSetting::txtNewImagesLoc_Change()
{
    // This only ever enables. Emptying the box leaves Save usable, and cmdOK_Click refuses the
    // empty path.
    if (!txtNewImagesLoc.Text().isEmpty())
        cmdOK.SetEnabled(true);
}

void FrmImagesSetting::cmdOK_Click()
{
    Trapped([&] {
        const QString folder = core::Trim(txtNewImagesLoc.Text());
        if (folder.isEmpty() || !core::FolderExists(folder)) {
            Warn(QStringLiteral("Image folder does not exist."));
            return;
        }
        // The settings file could not hold the folder's name: its photos would not be found.
        if (const QString letter = core::FirstNotInAnsi(folder); !letter.isEmpty()) {
            Warn(core::NotInAnsiMessage(letter));
            return;
        }
        // The comparison is by exact text after trimming, so "photos" and "PHOTOS" count as
        // different folders.
        if (core::Trim(txtCurImagesLoc.Text()) == folder) {
            Inform(QStringLiteral("New images location is same with the current images location. "));
            return;
        }
        if (!Ask(QStringLiteral("Save change images folder location to \r\n\n") + folder + QStringLiteral("? ")))
            return;
        // The window stays open on a refused write, so the path can be corrected or tried again.
        if (const IniWrite written = WriteImagesFolder(folder); !written) {
            Warn(QStringLiteral("Failed to save image folder path.\n\n") + written.refusal);
            return;
        }
        Unload();
    });
}

} // namespace desk
