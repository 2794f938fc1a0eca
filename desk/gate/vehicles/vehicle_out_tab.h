#pragma once

#include "desk/gate/vehicles/vehicle_tab.h"

#include <optional>

namespace desk::gate {

// The "OUT" tab: a vehicle leaving. New starts an exit; the driver is found
// by identity number, badge or vehicle number, and Save completes his open
// entry or, for a driver who never entered, adds an exit-only row with his
// photo when he has none. Edit and Delete work on finished visits.
class VehicleOutTab : public VehicleTab {
public:
    VehicleOutTab(FrmVehicleReg &window, forms::TabPage &page);

    // The tab's initialisation, on each change to it and by Cancel.
    void ResetTab_Out();

    // Handlers the tests call by name.
    void cboIdentificationNo_Out_Lookup();
    void cmdSaveOut_Click();

private:
    void cmdNewOut_Click();
    void StartChange(RecordMode mode);
    void OptionOnOut_Click();
    void FillLists(bool finished);
    bool CheckIsRecordExist_Out(const QString &idNo);
    void ShowLastExit_Out(const QString &idNo);
    void Pick(forms::ComboBox &combo, const char *column);
    bool ExitChecks();
    void SaveNew();
    void SaveEdit();

    bool lookupBusy_ = false;
    // The number a new exit's lookup last filled the tab for, until the
    // field changes: leaving the field again changes nothing typed since.
    std::optional<QString> lookedUp_;
};

} // namespace desk::gate
