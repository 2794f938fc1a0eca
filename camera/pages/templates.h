#pragma once

#include "platform/dialogs/dialog_template.h"

#include <vector>

// The dialog templates of the camera's TWAIN settings dialog and its pages.
namespace pages {

// Control ids of the settings dialog and its pages.
inline constexpr int IDC_SHEET_FRAME = 1000;
inline constexpr int IDC_HEADER_AUTO = 1178;
inline constexpr int IDC_HEADER_VALUE = 1179;
inline constexpr int IDC_SET_DEFAULT = 1189;
inline constexpr int IDC_FLICKER_GROUP = 1216;
inline constexpr int IDC_FLICKER_50HZ = 1214;
inline constexpr int IDC_FLICKER_60HZ = 1215;
inline constexpr int IDC_FLICKER_OUTDOOR = 1217; // a command without a control

// One row of a Device Settings page. slot 0..7 is the proc-amp property of
// that index, slot 8 camera-control property 4 (exposure). An id of 0: the
// row has no such control.
struct SettingsRow {
    int slot;
    int y;
    int label;
    int slider;
    int valueBox;
    int autoBox;
    unsigned textIndex;
};

inline constexpr int ExposureSlot = 8;
inline constexpr unsigned ExposureProperty = 4;

// The rows of the TWAIN dialog's Device Settings page, top to bottom.
const std::vector<SettingsRow> &DeviceSettingsRows();

const dialogs::DialogTemplate &SettingsDialogTemplate(); // 129: the dialog holding the sheet
const dialogs::DialogTemplate &DeviceSettingsTemplate(); // 109
const dialogs::DialogTemplate &AntiFlickerTemplate();    // 139

} // namespace pages
