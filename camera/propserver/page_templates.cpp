/*
 * Builds the dialog templates and the row tables from which the property pages are made. The two
 * ranged pages share one builder, which turns a table of rows into two header captions and four
 * controls a row. The pages walk the same tables to drive those controls, so an id changed in a
 * table changes in both places. The tables and templates are function-local statics, built at the
 * first call and handed out by reference, so callers may keep pointers to rows.
 */
#include "camera/propserver/page_templates.h"

#include "camera/pages/page_text.h"
#include "platform/dialogs/window_styles.h"

namespace propserver {
namespace {

using dialogs::ControlKind;
using dialogs::DialogTemplate;
using pages::PageTextDefault;

const QString TemplateFont = QStringLiteral("MS Shell Dlg");

DialogTemplate Ranged(int id, QSize size, const std::vector<PropertyRow> &rows, int headerY)
{
    // Pages are child dialogs in the frame's page area.
    DialogTemplate t{id, {}, size, TemplateFont, 8, {}, dialogs::WS_CHILD};
    t.controls.push_back({IDC_HEADER_VALUE, ControlKind::Text, PageTextDefault(13), {183, headerY, 36, 10}});
    t.controls.push_back({IDC_HEADER_AUTO, ControlKind::Text, PageTextDefault(14), {221, headerY, 26, 10}});
    for (const PropertyRow &r : rows) {
        t.controls.push_back({r.label, ControlKind::Text, PageTextDefault(r.textIndex), {0, r.y, 60, 10}});
        t.controls.push_back({r.slider, ControlKind::Trackbar, {}, {65, r.y, 110, 10}});
        // With y = 28 the row's label spans x 0 to 60, its slider 65 to 175, its value box 183 to
        // 213 and its Auto box 223 to 233, so the last two stand under the headers at 183 and 221.
        t.controls.push_back(
            {r.valueBox, ControlKind::ValueBox, {}, {183, r.y, 30, 12}, false, dialogs::TextAlign::Right});
        t.controls.push_back({r.autoBox, ControlKind::CheckBox, {}, {223, r.y, 10, 10}});
    }
    return t;
}

DialogTemplate MakeProcAmp()
{
    DialogTemplate t = Ranged(101, {254, 158}, ProcAmpRows(), 14);
    t.controls.push_back({IDC_SET_DEFAULT, ControlKind::PushButton, QStringLiteral("Set &Default"), {92, 137, 78, 12}});
    return t;
}

} // namespace

// The table runs in screen order, so property 7 comes before 5. Ids follow property order instead:
// property 7 is r = 6, hence 1006, 1014, 1022 and 1030. The text index is 4 plus the property,
// here 11.
const std::vector<PropertyRow> &ProcAmpRows()
{
    // Row r in property order 0, 1, 2, 3, 4, 5, 7, 8: label 1000 + r,
    // slider 1008 + r, value box 1016 + r, Auto box 1024 + r.
    static const std::vector<PropertyRow> rows = {
        {0, 28, 1000, 1008, 1016, 1024, 4},  {1, 41, 1001, 1009, 1017, 1025, 5},   {2, 54, 1002, 1010, 1018, 1026, 6},
        {3, 67, 1003, 1011, 1019, 1027, 7},  {4, 81, 1004, 1012, 1020, 1028, 8},   {7, 95, 1006, 1014, 1022, 1030, 11},
        {5, 108, 1005, 1013, 1021, 1029, 9}, {8, 121, 1007, 1015, 1023, 1031, 12},
    };
    return rows;
}

const std::vector<PropertyRow> &CameraControlRows()
{
    // Property k: label 1040 + k, slider 1047 + k, value box 1054 + k,
    // Auto box 1061 + k, text index 15 + k.
    static const std::vector<PropertyRow> rows = [] {
        std::vector<PropertyRow> made;
        // Indexed by property, while the loop below goes down the screen: property 3 at y 26, then
        // 6 at 39, 4 at 52, and last 2 at 106. Property 4 gets label 1044, slider 1051, value box
        // 1058, Auto box 1065 and text index 19.
        const int ys[7] = {79, 93, 106, 26, 52, 65, 39};
        for (long k : {3, 6, 4, 5, 0, 1, 2})
            made.push_back({k, ys[k], int(1040 + k), int(1047 + k), int(1054 + k), int(1061 + k), unsigned(15 + k)});
        return made;
    }();
    return rows;
}

const dialogs::DialogTemplate &ProcAmpTemplate()
{
    static const DialogTemplate t = MakeProcAmp();
    return t;
}

const dialogs::DialogTemplate &CameraControlTemplate()
{
    static const DialogTemplate t = Ranged(107, {249, 131}, CameraControlRows(), 12);
    return t;
}

const dialogs::DialogTemplate &AntiFlickerTemplate()
{
    static const DialogTemplate t{
        106,
        {},
        {232, 71},
        TemplateFont,
        8,
        {
            {IDC_FLICKER_GROUP, ControlKind::GroupBox, PageTextDefault(22), {7, 7, 130, 52}},
            {IDC_FLICKER_50HZ, ControlKind::RadioButton, PageTextDefault(23), {14, 20, 60, 10}},
            {IDC_FLICKER_60HZ, ControlKind::RadioButton, PageTextDefault(24), {14, 38, 60, 10}},
        },
        dialogs::WS_CHILD};
    return t;
}

} // namespace propserver
