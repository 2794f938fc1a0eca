#pragma once

#include <vector>

#include "platform/dialogs/dialog_template.h"

// The dialog templates of the property server's three pages and the rows
// of the two ranged pages.
namespace propserver {

inline constexpr int IDC_SET_DEFAULT = 1032;
inline constexpr int IDC_HEADER_AUTO = 1068;
inline constexpr int IDC_HEADER_VALUE = 1069;
inline constexpr int IDC_FLICKER_GROUP = 1070;
inline constexpr int IDC_FLICKER_50HZ = 1071;
inline constexpr int IDC_FLICKER_60HZ = 1072;
inline constexpr int IDC_FLICKER_OUTDOOR = 1073; // a command without a control

// One row: the property, its controls (0: the row has none) and its
// caption's text index.
struct PropertyRow {
    long property;
    int y;
    int label;
    int slider;
    int valueBox;
    int autoBox;
    unsigned textIndex;
};

const std::vector<PropertyRow> &ProcAmpRows();       // eight, top to bottom
const std::vector<PropertyRow> &CameraControlRows(); // seven

const dialogs::DialogTemplate &ProcAmpTemplate();       // 101
const dialogs::DialogTemplate &CameraControlTemplate(); // 107
const dialogs::DialogTemplate &AntiFlickerTemplate();   // 106

} // namespace propserver
