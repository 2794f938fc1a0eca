#pragma once

#include "platform/forms/buttons.h"
#include "platform/forms/label.h"
#include "platform/forms/text_box.h"
#include "platform/forms/window.h"

namespace desk::reports {

// "Backup Process" and "Restore Process": a drive letter, then the database
// and the photos copied into or out of that drive's backup folder.
class FrmBackup : public forms::Window {
    Q_OBJECT
public:
    enum class Direction { Backup, Restore };
    explicit FrmBackup(Direction direction);

    forms::Label Label2{*this, "Label2", "Please make sure all the workstation has"};
    forms::Label Label3{*this, "Label3", "been logout. Otherwise, some of data may not be"};
    forms::Label Label4{*this, "Label4", "may be lost!!!"};
    forms::Label lblRegfrom{*this, "lblRegfrom"};
    forms::TextBox txtTarget{*this, "txtTarget"};
    forms::Label Label1{*this, "Label1", "A - Z"};
    forms::CommandButton cmdOK{*this, "cmdOK", "OK"};
    forms::CommandButton cmdCancel{*this, "cmdCancel", "Cancel"};

private:
    void txtTarget_Change();
    void cmdOK_Click();
    // The images folder from the settings, or "" after the message.
    QString ImagesFolder();
    void BackUp(const QString &folder, const QString &images);
    void Restore(const QString &folder, const QString &images);

    const Direction direction_;
};

} // namespace desk::reports
