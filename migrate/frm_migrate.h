#pragma once

#include "platform/db/connection.h"
#include "platform/forms/buttons.h"
#include "platform/forms/label.h"
#include "platform/forms/progress_bar.h"
#include "platform/forms/window.h"

namespace migrate {

// "Data Migration": one button runs the migration on the database that the
// data link file beside the program names; the status line and the bar show
// how far it has come; Escape closes it (a display may have no window
// manager to close it with). The window owns its connection, opened at each run
// and kept open until the window unloads.
class frmMigrate : public forms::Window {
    Q_OBJECT
public:
    frmMigrate();

    forms::CommandButton cmdMigrate{*this, "cmdMigrate", "Start Migrate Data"};
    forms::Label lblStatus{*this, "lblStatus"};
    forms::ProgressBar ProgressBar1{*this, "ProgressBar1"};

protected:
    void Form_Unload(int &cancel) override;
    void Form_KeyDown(int &keyCode, Qt::KeyboardModifiers shift) override;

private:
    void cmdMigrate_Click();
    void ShowProgress(qint64 done, qint64 total);

    db::Connection connection_;
};

} // namespace migrate
