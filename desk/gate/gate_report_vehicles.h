#pragma once

#include "platform/forms/buttons.h"
#include "platform/forms/date_time_picker.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/window.h"
#include "platform/report/design.h"

namespace desk::gate {

// "Vehicle Registration Report": the vehicles that entered (In) or left
// (Out) in a day range, read from VehicleRegistration and previewed in the
// In or Out design.
class frmReportVehicleRegistration : public forms::Window {
    Q_OBJECT
public:
    frmReportVehicleRegistration();

    forms::Frame Frame2{*this, "Frame2"};
    forms::Frame Frame1{Frame2, "Frame1", "Type"};
    forms::OptionButton optIn{Frame1, "optIn", " In"};
    forms::OptionButton optOut{Frame1, "optOut", " Out"};
    forms::Label lblRegfrom{Frame2, "lblRegfrom", "Date (From):"};
    forms::DatePicker DTPFrom{Frame2, "DTPFrom"};
    forms::Label lblRegto{Frame2, "lblRegto", "Date (To):"};
    forms::DatePicker DTPTo{Frame2, "DTPTo"};
    forms::CommandButton cmdOK{Frame2, "cmdOK", "OK"};
    forms::CommandButton cmdCancel{Frame2, "cmdCancel", "Cancel"};

protected:
    void Form_Load() override;

private:
    void cmdOK_Click();
};

// The program's one instance of VehicleRegistrationIn or
// VehicleRegistrationOut, which every run gives its rows and bindings anew.
report::Design &VehicleRegistrationReport(bool out);

} // namespace desk::gate
