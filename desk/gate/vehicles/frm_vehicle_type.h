#pragma once

#include "desk/base/record_navigation.h"
#include "desk/common/record_buttons.h"
#include "desk/common/record_mode.h"

#include "platform/db/recordset.h"
#include "platform/forms/buttons.h"
#include "platform/forms/label.h"
#include "platform/forms/lists.h"
#include "platform/forms/text_box.h"
#include "platform/forms/window.h"

namespace desk::gate {

// "Vehicle Type Setting": the vehicle types that the vehicle window offers.
// New types a code; Edit and Delete pick one from the list of codes; Save
// carries the entry out after its checks. Navigation "On" browses the types
// in code order, starting on the first without showing it.
class frmVehicleType : public forms::Window {
    Q_OBJECT
public:
    frmVehicleType();

    // The mode word: "Normal", "New", "Edit", "Del", "Cancel" or "Save".
    QString Mode() const;

    forms::Label lblVehicleType{*this, "lblVehicleType", "Vehicle Type:"};
    forms::TextBox txtVehicleType{*this, "txtVehicleType"};
    forms::ComboBox cboVehicleType{*this, "cboVehicleType", forms::ComboBox::Style::DropdownList};
    forms::Label lblVDesc{*this, "lblVDesc", "Vehicle Description:"};
    forms::TextBox txtVehicleDesc{*this, "txtVehicleDesc"};
    forms::CommandButton cmdNew{*this, "cmdNew", "New"};
    forms::CommandButton cmdEdit{*this, "cmdEdit", "Edit"};
    forms::CommandButton cmdDelete{*this, "cmdDelete", "Delete"};
    forms::CommandButton cmdSave{*this, "cmdSave", "Save"};
    forms::CommandButton cmdCancel{*this, "cmdCancel", "Cancel"};
    forms::CommandButton cmdExit{*this, "cmdExit", "Exit"};
    forms::Label Label79{*this, "Label79", "Navigation :"};
    forms::OptionButton OptionOn{*this, "OptionOn", "On"};
    forms::OptionButton OptionOff{*this, "OptionOff", "Off"};
    forms::CommandButton cmdTop{*this, "cmdTop", "Top"};
    forms::CommandButton cmdPrevious{*this, "cmdPrevious", "Prev"};
    forms::CommandButton cmdNext{*this, "cmdNext", "Next"};
    forms::CommandButton cmdEnd{*this, "cmdEnd", "End"};

protected:
    void Form_Load() override;
    void Form_Unload(int &cancel) override;

private:
    void LayOut();
    void SetButtonState();
    void ClearFields();
    StepButtons Steps() { return {cmdTop, cmdPrevious, cmdNext, cmdEnd}; }
    // 1 with rows, 0 without, -1 after an error (shown in the common box).
    int OpenVehicleTypes();
    void CloseVehicleTypes();
    void ShowVehicleType(const QString &code);
    void FillVehicleTypeList();
    void SetMode(RecordMode mode);
    // Selects Off (navigation is on), which closes the list; with keepFields
    // the fields stay as they are.
    void SwitchNavigationOff(bool keepFields);

    void cmdNew_Click();
    void StartEntry(RecordMode mode);
    void cboVehicleType_Click();
    void cmdSave_Click();
    bool SaveNew(const QString &description);
    bool SaveEdit(const QString &description);
    bool SaveDelete();
    void cmdCancel_Click();
    void OptionOn_Click();
    void OptionOff_Click();
    void Step(NavigationStep step);

    QString userId_;
    RecordMode mode_ = RecordMode::Normal;
    db::Recordset types_; // the browse list, open while navigation is on
    bool busy_ = false;
};

} // namespace desk::gate
