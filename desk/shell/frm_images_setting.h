#pragma once

#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/text_box.h"
#include "platform/forms/window.h"

#include <functional>

namespace desk {

// "Images Path": shows the images folder setting and saves a new, existing
// folder in its place after a confirmation. It neither makes the folder nor
// moves any photo.
class FrmImagesSetting : public forms::Window {
    Q_OBJECT
public:
    FrmImagesSetting();

    // The folder picker behind FolderBrowse1: returns the chosen folder, or
    // "" when the user gave up. Tests replace it.
    std::function<QString()> ChooseFolder;

    forms::Frame Frame1{*this, "Frame1"};
    forms::Label Label2{Frame1, "Label2", "Current Path:"};
    forms::TextBox txtCurImagesLoc{Frame1, "txtCurImagesLoc"};
    forms::Label Label1{Frame1, "Label1", "New Path:"};
    forms::TextBox txtNewImagesLoc{Frame1, "txtNewImagesLoc"};
    forms::CommandButton FolderBrowse1{Frame1, "FolderBrowse1", "..."};
    forms::CommandButton cmdOK{Frame1, "cmdOK", "Save"};
    forms::CommandButton cmdCancel{Frame1, "cmdCancel", "Cancel"};

    // The folder picked in FolderBrowse1.
    void FolderBrowse1_FolderPicked(const QString &folder);

protected:
    void Form_Load() override;

private:
    void txtNewImagesLoc_Change();
    void cmdOK_Click();
};

} // namespace desk
