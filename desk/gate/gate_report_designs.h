#pragma once

// The gate's report designs: the four goods reports on one frame (a group a
// declaration or release, a line a detail row) and the vehicle registration
// report, in and out. Each call makes a new instance.

#include "platform/report/design.h"

#include <QString>

#include <vector>

namespace desk::gate {

// Bound to the data environment's commands by their data member: ItemMaster,
// ItemNotTakenOut, PropertryMaster and PropertyNotReturn; their detail
// members are those commands' child levels.
report::Design ItemDeclarationDesign();    // rptItemDeclaration
report::Design ItemNotDeclareOutDesign();  // rptItemNotDeclareOut
report::Design PropertryReleaseDesign();   // rptPropertryRelease
report::Design PropertryNotReturnDesign(); // rptPropertryNotReturn

// A field of the vehicle report's Details section and the column the window
// binds it to before each run.
struct VehicleField {
    QString box;
    QString column;
};
// The fourteen fields of VehicleRegistrationIn, or of VehicleRegistrationOut.
const std::vector<VehicleField> &VehicleFields(bool out);

// VehicleRegistrationIn or VehicleRegistrationOut: three rows of headings in
// the page header, a block of three rows a vehicle in Details, whose fields
// are not bound.
report::Design VehicleRegistrationDesign(bool out);

} // namespace desk::gate
