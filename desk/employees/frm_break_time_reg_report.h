#pragma once

#include "platform/forms/buttons.h"
#include "platform/forms/date_time_picker.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/lists.h"
#include "platform/forms/window.h"

namespace desk {

// "Employee Registration Report": the days to print and, when the
// additional parameter is ticked, a range of employee numbers, names or
// tracking types; OK shows the report in a preview over this window.
class FrmBreakTimeRegReport : public forms::Window {
    Q_OBJECT
public:
    FrmBreakTimeRegReport();

    forms::Frame fraEmpReg{*this, "fraEmpReg"};
    forms::Label lblRegfrom{fraEmpReg, "lblRegfrom", "Date (From):"};
    forms::DatePicker DTPFrom{fraEmpReg, "DTPFrom"};
    forms::Label lblRegto{fraEmpReg, "lblRegto", "Date (To):"};
    forms::DatePicker DTPTo{fraEmpReg, "DTPTo"};
    forms::CheckBox chkAddPmter{fraEmpReg, "chkAddPmter", " Addition Parameter"};
    forms::Frame fraAddPmeter{fraEmpReg, "fraAddPmeter"};
    forms::Label lblOption{fraAddPmeter, "lblOption", "Options:"};
    forms::ComboBox Appcombo{fraAddPmeter, "Appcombo", forms::ComboBox::Style::DropdownList};
    forms::OptionButton optAll{fraAddPmeter, "optAll", "All"};
    forms::OptionButton optRange{fraAddPmeter, "optRange", "Range"};
    forms::Label lblAppfrom{fraAddPmeter, "lblAppfrom", "From:"};
    forms::ComboBox ComboAppFrom{fraAddPmeter, "ComboAppFrom", forms::ComboBox::Style::DropdownList};
    forms::Label lblAppto{fraAddPmeter, "lblAppto", "To:"};
    forms::ComboBox ComboAppTo{fraAddPmeter, "ComboAppTo", forms::ComboBox::Style::DropdownList};
    forms::CommandButton CmdOK{*this, "CmdOK", "OK"};
    forms::CommandButton CmdCancel{*this, "CmdCancel", "Cancel"};

protected:
    void Form_Load() override;

private:
    void chkAddPmter_Click();
    void Appcombo_Click();
    void ShowRange(bool shown);
    void Option_Click(bool range);
    void CmdOK_Click();
};

} // namespace desk
