#pragma once

#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/lists.h"
#include "platform/forms/text_box.h"
#include "platform/forms/window.h"

namespace desk {

// "Employee Time Tracking Setting": how breaks are entered (at the desk or
// from a time clock), the allowed break length, and the time clock's three
// files. Every opening reads the settings file; Save writes it at once and
// says so when it could not.
class frmBreakTimeSetting : public forms::Window {
    Q_OBJECT
public:
    frmBreakTimeSetting();

    forms::Frame fraEntry{*this, "fraEntry", "Entry Type :"};
    forms::OptionButton optManual{fraEntry, "optManual", "Manual/Bar Code"};
    forms::OptionButton optTimeClock{fraEntry, "optTimeClock", "Time Clock"};

    forms::Frame fraDuration{*this, "fraDuration", "Break Time Duration"};
    forms::ComboBox cboDurationHr{fraDuration, "cboDurationHr", forms::ComboBox::Style::DropdownList};
    forms::Label lblDurationHr{fraDuration, "lblDurationHr", "Hour"};
    forms::ComboBox cboDurationMin{fraDuration, "cboDurationMin", forms::ComboBox::Style::DropdownList};
    forms::Label lblDurationMin{fraDuration, "lblDurationMin", "Min"};

    forms::Frame fraTimeClockSetting{*this, "fraTimeClockSetting", "Time Clock Setting"};
    forms::Label lblCommFileLoc{fraTimeClockSetting, "lblCommFileLoc", "Comm File Location:"};
    forms::TextBox txtCommFileLoc{fraTimeClockSetting, "txtCommFileLoc"};
    forms::CommandButton cmdCommFileLoc{fraTimeClockSetting, "cmdCommFileLoc", "Open"};
    forms::Label Label1{fraTimeClockSetting, "Label1", "Attendance File Format:"};
    forms::TextBox txtAttnFileFormat{fraTimeClockSetting, "txtAttnFileFormat"};
    forms::CommandButton cmdAttnFileFormat{fraTimeClockSetting, "cmdAttnFileFormat", "Open"};
    forms::Label Label2{fraTimeClockSetting, "Label2", "Attendance Transaction:"};
    forms::TextBox txtAttnTrans{fraTimeClockSetting, "txtAttnTrans"};
    forms::CommandButton cmdAttnTrans{fraTimeClockSetting, "cmdAttnTrans", "Open"};

    forms::CommandButton CmdOK{*this, "CmdOK", "Save"};
    forms::CommandButton CmdCancel{*this, "CmdCancel", "Cancel"};

protected:
    void Form_Load() override;

private:
    void SelectStored(forms::ComboBox &list, int entry, const QString &key, int stored);
    void ChoosePath(forms::TextBox &box);
    void CmdOK_Click();
};

} // namespace desk
