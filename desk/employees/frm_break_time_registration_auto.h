#pragma once

#include "desk/employees/clock_import.h"

#include "platform/db/recordset.h"
#include "platform/forms/buttons.h"
#include "platform/forms/data_grid.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/timer.h"
#include "platform/forms/window.h"

namespace desk {

// "Employee In/Out Tracking - Time Clock": imports the time clock's
// transaction file every 20 seconds and when the window becomes active, and
// shows today's breaks and exit permits. The timer waits while a pass runs.
class FrmBreakTimeRegistrationAuto : public forms::Window {
    Q_OBJECT
public:
    FrmBreakTimeRegistrationAuto();
    ~FrmBreakTimeRegistrationAuto() override;

    // One import pass, then the grid shows today's rows again and lblPass
    // how many punches the pass booked and rejected. A missing
    // transaction file is said once until a file is there again; a layout
    // that cannot be used is said on every pass; other failures show the
    // common error box. None of them loses a punch.
    void getFile();

    forms::Frame fraEmpBreakTimeRegAuto{*this, "fraEmpBreakTimeRegAuto"};
    forms::DataGrid grdEmpRegistration{fraEmpBreakTimeRegAuto, "grdEmpRegistration"};
    forms::Label lblPass{*this, "lblPass"};
    forms::CommandButton CmdCancel{*this, "CmdCancel", "Exit"};
    forms::Timer tmrTimer{*this, "tmrTimer"};

protected:
    void Form_Load() override;
    void Form_Unload(int &cancel) override;
    void changeEvent(QEvent *event) override;

private:
    void ShowTodayRegistrations();

    ClockImport import_;
    db::Recordset today_;
    bool missingSaid_ = false;
    bool passing_ = false;
    QDateTime lastPass_;
};

} // namespace desk
