/*
 * Lays out the mapper's Device Settings page from one table of rows. The template walks that table
 * to place controls, and a page built from both uses the same rows to tie control ids to camera
 * properties, so ids are stated once. Both are built on first use and handed out by reference for
 * the life of the program.
 */
#include "camera/vfwext/device_settings_variant.h"

#include "camera/pages/page_text.h"

namespace vfwext {
namespace {

using dialogs::ControlKind;
using dialogs::DialogTemplate;
using dialogs::TextAlign;

DialogTemplate MakeVariant()
{
    DialogTemplate t{109, pages::PageTextDefault(0), {252, 182}, QStringLiteral("MS Sans Serif"), 8, {}};
    t.controls.push_back({pages::IDC_HEADER_AUTO, ControlKind::Text, pages::PageTextDefault(14), {99, 12, 30, 10}});
    t.controls.push_back({pages::IDC_HEADER_VALUE, ControlKind::Text, pages::PageTextDefault(13), {189, 12, 36, 10}});
    for (const pages::SettingsRow &r : VariantDeviceSettingsRows()) {
        // The columns follow one another without overlap: labels end at 101, Auto boxes span 115
        // to 125, sliders 133 to 195, and value boxes start at 196.
        t.controls.push_back({r.label,
                              ControlKind::Text,
                              pages::PageTextDefault(r.textIndex),
                              {0, r.y, 101, 10},
                              false,
                              TextAlign::Right});
        if (r.autoBox != 0)
            t.controls.push_back({r.autoBox, ControlKind::CheckBox, {}, {115, r.y, 10, 10}, true});
        if (r.slider != 0)
            t.controls.push_back({r.slider, ControlKind::Trackbar, {}, {133, r.y, 62, 11}, true});
        t.controls.push_back({r.valueBox, ControlKind::ValueBox, {}, {196, r.y, 24, 11}, false, TextAlign::Right});
    }
    t.controls.push_back(
        {pages::IDC_SET_DEFAULT, ControlKind::PushButton, pages::PageTextDefault(3), {51, 156, 149, 15}});
    return t;
}

} // namespace

// Each row gives property, y, label, slider, value box, Auto box and text index; white balance is
// property 7 at y 44 with Auto box 1176.
const std::vector<pages::SettingsRow> &VariantDeviceSettingsRows()
{
    // The TWAIN page's ids, less the exposure slider and the Auto boxes of
    // brightness to gamma.
    static const std::vector<pages::SettingsRow> rows = {
        {pages::ExposureSlot, 26, 1194, 0, 1208, 1215, 19},
        {7, 44, 1187, 1158, 1167, 1176, 11},
        {0, 60, 1180, 1151, 1160, 0, 4},
        {1, 77, 1181, 1152, 1161, 0, 5},
        {2, 92, 1182, 1153, 1162, 0, 6},
        {3, 106, 1183, 1154, 1163, 0, 7},
        {4, 121, 1184, 1155, 1164, 0, 8},
        {5, 137, 1185, 1156, 1165, 0, 9},
    };
    return rows;
}

const DialogTemplate &VariantDeviceSettingsTemplate()
{
    static const DialogTemplate t = MakeVariant();
    return t;
}

} // namespace vfwext
