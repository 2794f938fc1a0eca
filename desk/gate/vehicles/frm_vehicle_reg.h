#pragma once

#include "desk/gate/vehicles/vehicle_in_tab.h"
#include "desk/gate/vehicles/vehicle_out_tab.h"
#include "desk/gate/vehicles/vehicle_tab.h"

#include "platform/forms/tab_strip.h"
#include "platform/forms/window.h"

namespace desk::gate {

// "Vehicle Registration": vehicles coming in (tab "IN") and going out (tab
// "OUT") with their driver, badge, photo and identity card. Each tab has the
// same fields and buttons; one state serves both, since a change of tab
// starts the tab shown afresh.
class FrmVehicleReg : public forms::Window {
    Q_OBJECT
public:
    FrmVehicleReg();
    ~FrmVehicleReg() override;

    VehicleWindowState State;

    forms::TabStrip SSTab_Vehicle{
        *this, QStringLiteral("SSTab_Vehicle"), {QStringLiteral("IN"), QStringLiteral("OUT")}};
    VehicleInTab In{*this, SSTab_Vehicle.Page(0)};
    VehicleOutTab Out{*this, SSTab_Vehicle.Page(1)};

    // The window's load: also run by the In tab's Cancel and by each change
    // to the "IN" tab.
    void LoadIn();
    // Both tabs' vehicle type lists, from the vehicle types.
    void FillVehicleTypes();

protected:
    void Form_Load() override;
    void Form_Unload(int &cancel) override;

private:
    void SSTab_Vehicle_Click(int previousTab);
};

} // namespace desk::gate
