/*
 * Builds the layouts of the settings dialog and its two pages as data: ids, kinds, captions and
 * rectangles. Each layout is made on the first call and then shared, so the returned references
 * stay valid and callers see the same object. The captions are the English defaults, taken by text
 * index so that they agree with the localisation table.
 */
#include "camera/pages/templates.h"

#include "camera/pages/page_text.h"

namespace pages {
namespace {

using dialogs::ControlKind;
using dialogs::ControlTemplate;
using dialogs::DialogTemplate;
using dialogs::TextAlign;

const QString TemplateFont = QStringLiteral("MS Sans Serif");

DialogTemplate MakeDeviceSettings()
{
    DialogTemplate t{109, PageTextDefault(0), {252, 182}, TemplateFont, 8, {}};
    t.controls.push_back({IDC_HEADER_VALUE, ControlKind::Text, PageTextDefault(13), {160, 12, 36, 10}});
    t.controls.push_back({IDC_HEADER_AUTO, ControlKind::Text, PageTextDefault(14), {199, 12, 36, 10}});
    // Each row becomes four controls on one line, and only the label has a text.
    for (const SettingsRow &r : DeviceSettingsRows()) {
        t.controls.push_back(
            {r.label, ControlKind::Text, PageTextDefault(r.textIndex), {0, r.y, 100, 10}, false, TextAlign::Right});
        t.controls.push_back({r.slider, ControlKind::Trackbar, {}, {104, r.y, 62, 11}, true});
        t.controls.push_back({r.valueBox, ControlKind::ValueBox, {}, {167, r.y, 24, 11}, false, TextAlign::Right});
        t.controls.push_back({r.autoBox, ControlKind::CheckBox, {}, {215, r.y, 10, 10}, true});
    }
    t.controls.push_back({IDC_SET_DEFAULT, ControlKind::PushButton, PageTextDefault(3), {51, 156, 149, 15}});
    return t;
}

} // namespace

// The rows stand in the order shown, from top to bottom, not in property order: property 7 comes
// before 5, and 6 has no row. For property 7 the formula gives label 1187, slider 1158, value box
// 1167, Auto box 1176 and text 11. The exposure row does not follow it and carries its own ids.
const std::vector<SettingsRow> &DeviceSettingsRows()
{
    // Proc-amp property k: label 1180 + k, slider 1151 + k, value box
    // 1160 + k, Auto box 1169 + k, text index 4 + k.
    static const std::vector<SettingsRow> rows = {
        {0, 28, 1180, 1151, 1160, 1169, 4},  {1, 45, 1181, 1152, 1161, 1170, 5},
        {2, 60, 1182, 1153, 1162, 1171, 6},  {3, 73, 1183, 1154, 1163, 1172, 7},
        {4, 88, 1184, 1155, 1164, 1173, 8},  {7, 104, 1187, 1158, 1167, 1176, 11},
        {5, 119, 1185, 1156, 1165, 1174, 9}, {ExposureSlot, 133, 1194, 1201, 1208, 1215, 19},
    };
    return rows;
}

const DialogTemplate &SettingsDialogTemplate()
{
    static const DialogTemplate t{129,          {}, {252, 196},
                                  TemplateFont, 8,  {{IDC_SHEET_FRAME, ControlKind::BlackFrame, {}, {7, 0, 238, 188}}}};
    return t;
}

const DialogTemplate &DeviceSettingsTemplate()
{
    static const DialogTemplate t = MakeDeviceSettings();
    return t;
}

const DialogTemplate &AntiFlickerTemplate()
{
    // The radio buttons lie wholly inside the group box, which spans 19 to 167 across and 15 to 65
    // down.
    static const DialogTemplate t{
        139,
        PageTextDefault(2),
        {186, 82},
        TemplateFont,
        8,
        {
            {IDC_FLICKER_GROUP, ControlKind::GroupBox, PageTextDefault(22), {19, 15, 148, 50}},
            {IDC_FLICKER_50HZ, ControlKind::RadioButton, PageTextDefault(23), {29, 30, 60, 10}},
            {IDC_FLICKER_60HZ, ControlKind::RadioButton, PageTextDefault(24), {29, 46, 60, 10}},
        }};
    return t;
}

} // namespace pages
