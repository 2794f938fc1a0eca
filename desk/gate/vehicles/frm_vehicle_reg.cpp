/*
 * Sets up the vehicle registration window and decides when its two tabs start afresh. The
 * constructor lays out the tab strip and wires its click; the first records are read when the
 * window loads. That load routine puts the shared state and the IN tab in their idle condition,
 * then fills the lists and reader buttons of both tabs. A change to IN runs it again, while a
 * change to OUT resets only the OUT tab.
 */
#include "desk/gate/vehicles/frm_vehicle_reg.h"

#include "desk/gate/handler_guards.h"
#include "desk/records/device_setup_records.h"
#include "desk/records/vehicle_type_records.h"

#include "desk/base/session.h"

#include "platform/core/text.h"

namespace desk::gate {

FrmVehicleReg::FrmVehicleReg() : forms::Window(QStringLiteral("FrmVehicleReg"))
{
    SetCaption(QStringLiteral("Vehicle Registration"));
    SetClientSize(11880, 7560);
    SSTab_Vehicle.Move(120, 60, 11640, 7440);
    SSTab_Vehicle.Click = [this](int previousTab) { SSTab_Vehicle_Click(previousTab); };
}

FrmVehicleReg::~FrmVehicleReg() = default;

void FrmVehicleReg::Form_Load()
{
    Trapped([this] { LoadIn(); });
}

void FrmVehicleReg::LoadIn()
{
    State.KeyedByUser = core::Trim(CurrentSession().CurrentUserId);
    State.Mode = RecordMode::Normal;
    In.Cmdbutton();
    In.Initial(false);
    In.cboBadgeNo.Clear();
    In.cboIdentificationNo.Clear();
    In.OptionOff_Click();
    In.LoadDefaultPicture();
    SSTab_Vehicle.SetTab(0);
    // With no stored device setting the reader counts as inactive and its port is empty, which
    // hides the reader button on both tabs.
    const std::optional<records::DeviceSetting> reader = records::ReadDeviceSetup(DbConnection());
    State.ReaderActive = reader && reader->active;
    State.ReaderPort = reader ? reader->port : QString();
    FillVehicleTypes();
    In.cmdDeviceReader.SetVisible(State.ReaderActive);
    Out.cmdDeviceReader.SetVisible(State.ReaderActive);
}

void FrmVehicleReg::FillVehicleTypes()
{
    In.cboVehicleType.Clear();
    Out.cboVehicleType.Clear();
    for (const QString &type : records::VehicleTypes(DbConnection())) {
        In.cboVehicleType.AddItem(type);
        Out.cboVehicleType.AddItem(type);
    }
}

void FrmVehicleReg::SSTab_Vehicle_Click(int previousTab)
{
    // A click on the tab already shown must not wipe the entry in progress.
    if (SSTab_Vehicle.Tab() == previousTab)
        return;
    // What the tab left held is dropped, the camera of its photo area too.
    (previousTab == 0 ? static_cast<VehicleTab &>(In) : Out).V_Video.Disconnect();
    Trapped([this] {
        if (SSTab_Vehicle.Tab() == 1)
            Out.ResetTab_Out();
        else
            LoadIn();
    });
}

void FrmVehicleReg::Form_Unload(int &)
{
    In.Release();
    Out.Release();
}

} // namespace desk::gate
