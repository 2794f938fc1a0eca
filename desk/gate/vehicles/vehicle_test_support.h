#pragma once

// For the vehicle window's tests: the window opened as the menu opens it, on
// the simulated camera, with badges, vehicle types and a card reader whose
// card the test decides.

#include "desk/gate/gate_test_support.h"
#include "desk/gate/vehicles/frm_vehicle_reg.h"

#include "desk/testing/fake_card_reader.h"

#include <functional>

namespace desk::testing {

class VehicleWindowTest : public GateWindowTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The menu's way in: made by name, shown modally, the script run on it.
    void Open(const std::function<void(gate::FrmVehicleReg &)> &script);

    // Types the identity number and leaves the box, as the user does.
    static void EnterId(gate::VehicleTab &tab, const QString &id);
    // Types the badge and leaves the box.
    static void EnterBadge(gate::VehicleTab &tab, const QString &badge);
    // A new entry on the In tab with everything the save asks for.
    static void FillNewEntry(gate::FrmVehicleReg &w, const QString &id, const QString &badge);
    // Save answered Yes.
    void SaveYes(gate::VehicleTab &tab);

    // An open entry of the number with the badge, keyed at 08:00 on Monday.
    static void OpenEntry(const QString &id, const QString &badge, const QString &name = QStringLiteral("Ali"));
    static void FinishedVisit(const QString &id, const QString &name = QStringLiteral("Ali"));

    static QStringList VehicleTables();
    QString Photo(const QString &id) const;
    // Whether the picture shown is the default picture (blue).
    static bool ShowsDefault(const gate::VehicleTab &tab);

    // Runs write with the 1st, 2nd, ... database call failing in turn, every
    // box answered with its first button: each failure must show the common
    // error box and leave tables() as before; the run that no failure
    // reaches must change them.
    static void EveryStepLeavesTheTables(const std::function<QStringList()> &tables,
                                         const std::function<void()> &write);

    FakeCardReader card;
    FakeCardReader::Seen seen;
};

} // namespace desk::testing
