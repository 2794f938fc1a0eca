#pragma once

#include "camera/pages/templates.h"
#include "platform/dialogs/dialog_template.h"

#include <vector>

// The mapper's sheet shows a Device Settings page of its own layout:
// exposure at the top without a slider, the Auto boxes left of the sliders,
// and of the proc-amp rows only white balance with one.
namespace vfwext {

// Top to bottom; an id of 0: the row has no such control.
const std::vector<pages::SettingsRow> &VariantDeviceSettingsRows();

const dialogs::DialogTemplate &VariantDeviceSettingsTemplate(); // 109, this layout

} // namespace vfwext
