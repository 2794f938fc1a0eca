#pragma once

#include "desk/gate/vehicles/vehicle_tab.h"

#include <optional>

namespace desk::gate {

// The "IN" tab: a vehicle coming in. New starts an entry; leaving the
// identity box refuses a driver still inside, warns of a black-listed one
// and fills what is known of the driver and his vehicle; Save takes the
// driver's photo when he has none and writes the entry. Edit and Delete work
// on open entries.
class VehicleInTab : public VehicleTab {
public:
    VehicleInTab(FrmVehicleReg &window, forms::TabPage &page);

    // Handlers the tests call by name.
    void cboIdentificationNo_In_Lookup();
    void cboBadgeNo_In_Check();
    void cmdSaveIn_Click();

    void FillBadgeList_In();
    bool BadgeInUse(const QString &badge);

private:
    void cmdNewIn_Click();
    void StartChange(RecordMode mode);
    void OptionOnIn_Click();
    void cboIdentificationNo_In_Change();
    void ShowOpenEntry_In();
    void FillOpenIds_In();
    void ClearEntryDetails_In();
    void ShowVehicleOf(const records::VehicleVisit &visit);
    bool EntryChecks();
    records::VehicleValues Entry() const;
    void SaveNew();
    void SaveEdit();

    bool lookupBusy_ = false;
    // The number a new entry's lookup last filled the tab for, until the
    // field changes: leaving the field again changes nothing typed since.
    std::optional<QString> lookedUp_;
};

} // namespace desk::gate
