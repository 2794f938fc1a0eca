/*
 * Ties a dialog of sliders and Auto boxes to the camera's picture properties. Initialise reads
 * ranges, values and modes into slots_, and the rows say which controls belong to which slot.
 * Slider moves, Auto clicks, Set Default and Cancel then go through Set, which writes to the
 * bridge and brings the slot, slider and value box in line with the outcome. Initialise has to run
 * first, since the defaults and the starting state used later come from its reads.
 */
#include "camera/pages/device_settings_page.h"

#include "camera/pages/page_text.h"

namespace pages {
namespace {

constexpr int HueSlider = 1153;
constexpr int SaturationSlider = 1154;
// Slots 0 to 7 double as the property index passed to the VideoProcAmp calls; exposure has its own
// slot and goes through the CameraControl calls instead.
constexpr int WhiteBalanceSlot = 7;
constexpr int WhiteBalanceSlider = 1158;
constexpr int WhiteBalanceAuto = 1176;
constexpr int ExposureSlider = 1201;
constexpr int ExposureAuto = 1215;

// Tests bit 0 alone: capabilities of 1 or 3 give true, 2 gives false.
bool AutoSupported(const PropertyRange &range) { return range.capabilities & 1; }

} // namespace

DeviceSettingsPage::DeviceSettingsPage(Bridge &bridge, BridgeHandle handle, QString localizationPath)
    : DeviceSettingsPage(bridge, handle, std::move(localizationPath), DeviceSettingsTemplate(), DeviceSettingsRows())
{
}

// Takes the layout from the caller, so the rows must name controls that exist in the given
// template. The camera is not touched until InitDialog arrives.
DeviceSettingsPage::DeviceSettingsPage(Bridge &bridge, BridgeHandle handle, QString localizationPath,
                                       const dialogs::DialogTemplate &dialogTemplate, std::vector<SettingsRow> rows)
    : DialogModel(dialogTemplate),
      bridge_(bridge),
      handle_(handle),
      localizationPath_(std::move(localizationPath)),
      rows_(std::move(rows))
{
}

QString DeviceSettingsPage::CaptionText(unsigned index) const { return PageText(localizationPath_, index); }

// Returns null when the layout has no row for the slot, which callers must check. The pointer
// refers into rows_ and holds only while that vector is unchanged.
const SettingsRow *DeviceSettingsPage::RowOfSlot(int slot) const
{
    for (const SettingsRow &r : rows_)
        if (r.slot == slot)
            return &r;
    return nullptr;
}

const SettingsRow *DeviceSettingsPage::RowOfSlider(int id) const
{
    // Rows without a slider (id 0) answer no scroll.
    for (const SettingsRow &r : rows_)
        if (r.slider != 0 && r.slider == id)
            return &r;
    return nullptr;
}

bool DeviceSettingsPage::OnMessage(const dialogs::Message &m)
{
    switch (m.kind) {
    case dialogs::MessageKind::InitDialog: Initialise(); return true;
    case dialogs::MessageKind::HScroll:
        // Every notification of a slider sets its property, in manual mode.
        if (const SettingsRow *row = RowOfSlider(m.id))
            Set(row->slot, Position(m.id), ModeManual);
        // Returned for handled scrolls as well, so the result does not tell whether a property was
        // set.
        return false;
    case dialogs::MessageKind::Command:
        if (m.code != dialogs::BN_CLICKED)
            return false;
        if (m.id == WhiteBalanceAuto) {
            const bool automatic = Checked(WhiteBalanceAuto);
            SetEnabled(WhiteBalanceSlider, !automatic);
            // Switching the mode sends the last known value along, since the bridge takes both in
            // one call.
            Set(WhiteBalanceSlot, slots_[WhiteBalanceSlot].value, automatic ? ModeAuto : ModeManual);
        } else if (m.id == ExposureAuto) {
            // The exposure slider keeps its state.
            Set(ExposureSlot, slots_[ExposureSlot].value, Checked(ExposureAuto) ? ModeAuto : ModeManual);
        } else if (m.id == IDC_SET_DEFAULT)
            SetDefaults();
        // The other Auto boxes only show the mode read at start.
        return true;
    case dialogs::MessageKind::SheetCancel: RestoreStart(); return true;
    default: return false;
    }
}

void DeviceSettingsPage::Initialise()
{
    font_.Make();
    font_.SetText(*this, IDC_HEADER_VALUE, CaptionText(13));
    font_.SetText(*this, IDC_HEADER_AUTO, CaptionText(14));
    font_.SetText(*this, IDC_SET_DEFAULT, CaptionText(3));
    for (int k = 0; k < 8; ++k) {
        Slot &slot = slots_[size_t(k)];
        // A slot counts as available only if its range can be read and, where it has a row, its
        // value too. SetDefaults and RestoreStart skip the slots that fail.
        slot.available = bridge_.GetVideoProcAmpRange(handle_, uint32_t(k), slot.range) == 0;
        const SettingsRow *row = RowOfSlot(k);
        if (!row)
            continue; // colour enable has no row here
        font_.SetText(*this, row->label, CaptionText(row->textIndex));
        if (slot.available)
            slot.available = bridge_.GetVideoProcAmp(handle_, uint32_t(k), slot.value, slot.mode) == 0;
        if (slot.available)
            InitialiseRow(*row, slot);
        else
            SetEnabled(row->label, false);
    }
    // InitialiseRow enables a slider only in manual mode; these two are enabled whatever mode was
    // read.
    SetEnabled(HueSlider, true);
    SetEnabled(SaturationSlider, true);

    const SettingsRow *exposureRow = RowOfSlot(ExposureSlot);
    if (!exposureRow)
        return; // a layout without exposure leaves the camera's untouched
    const SettingsRow &row = *exposureRow;
    Slot &exposure = slots_[ExposureSlot];
    // The value is read only after the range succeeds, and InitialiseRow runs only when both are
    // there.
    exposure.available = bridge_.GetCameraControlRange(handle_, ExposureProperty, exposure.range) == 0 &&
                         bridge_.GetCameraControl(handle_, ExposureProperty, exposure.value, exposure.mode) == 0;
    font_.SetText(*this, row.label, CaptionText(row.textIndex));
    if (exposure.available)
        InitialiseRow(row, exposure);
    else
        SetEnabled(row.label, false);
}

void DeviceSettingsPage::InitialiseRow(const SettingsRow &row, Slot &slot)
{
    // Set overwrites slot.value with every change, so these copies are the only record
    // RestoreStart has of the starting state.
    slot.startValue = slot.value;
    slot.startMode = slot.mode;
    SetEnabled(row.slider, slot.mode == ModeManual);
    // The camera's own bounds, however wide, with no offset.
    SetRange(row.slider, slot.range.minimum, slot.range.maximum);
    SetPosition(row.slider, slot.value);
    SetText(row.valueBox, QString::number(slot.value));
    // Without automatic support the Auto box keeps the state the template gave it.
    if (AutoSupported(slot.range)) {
        SetEnabled(row.autoBox, true);
        SetChecked(row.autoBox, slot.mode == ModeAuto);
    }
}

// Sends one value and mode, then redraws the row from slot.value rather than from the argument. If
// the camera holds 100 and refuses 300, the reread gives 100 and the slider moves back to it. If
// the reread fails too, the last known value is shown. The mode is not stored in the slot, so
// callers update the Auto box and the slider's enabled state themselves.
void DeviceSettingsPage::Set(int index, int32_t value, int32_t mode)
{
    Slot &slot = slots_[size_t(index)];
    const bool exposure = index == ExposureSlot;
    const int32_t result = exposure ? bridge_.SetCameraControl(handle_, ExposureProperty, value, mode)
                                    : bridge_.SetVideoProcAmp(handle_, uint32_t(index), value, mode);
    if (result == 0)
        slot.value = value;
    else {
        // Show what the camera holds, not what it refused.
        int32_t held = 0, heldMode = 0;
        const int32_t read = exposure ? bridge_.GetCameraControl(handle_, ExposureProperty, held, heldMode)
                                      : bridge_.GetVideoProcAmp(handle_, uint32_t(index), held, heldMode);
        if (read == 0)
            slot.value = held;
    }
    if (const SettingsRow *row = RowOfSlot(index)) {
        SetPosition(row->slider, slot.value);
        SetText(row->valueBox, QString::number(slot.value));
    }
}

void DeviceSettingsPage::SetDefaults()
{
    // Slot 6, colour enable, is left out here and in RestoreStart, as it has no row.
    for (int k : {0, 1, 2, 3, 4, 5})
        if (slots_[size_t(k)].available)
            Set(k, slots_[size_t(k)].range.defaultValue, ModeManual);
    SetEnabled(HueSlider, true);
    SetEnabled(SaturationSlider, true);
    for (int k : {WhiteBalanceSlot, ExposureSlot}) {
        const SettingsRow *row = RowOfSlot(k);
        if (!slots_[size_t(k)].available || !row)
            continue;
        // These two go to automatic mode with their default value, so the slider is disabled and
        // the Auto box checked to match.
        Set(k, slots_[size_t(k)].range.defaultValue, ModeAuto);
        SetEnabled(row->slider, false);
        SetEnabled(row->autoBox, true);
        SetChecked(row->autoBox, true);
    }
}

// Sends the starting values back through Set, so a refused value shows what the camera holds, as
// with any other change.
void DeviceSettingsPage::RestoreStart()
{
    // Brightness to gamma are set by hand on this page, as Set Default sets
    // them; white balance and exposure go back to their mode at the start,
    // their Auto boxes with them.
    for (int k : {0, 1, 2, 3, 4, 5})
        if (slots_[size_t(k)].available)
            Set(k, slots_[size_t(k)].startValue, ModeManual);
    for (int k : {WhiteBalanceSlot, ExposureSlot}) {
        const SettingsRow *row = RowOfSlot(k);
        const Slot &slot = slots_[size_t(k)];
        if (!slot.available || !row)
            continue;
        // A starting mode other than ModeAuto is restored as manual.
        const bool automatic = slot.startMode == ModeAuto;
        Set(k, slot.startValue, automatic ? ModeAuto : ModeManual);
        SetChecked(row->autoBox, automatic);
        // Only the white balance slider follows its Auto box; the exposure slider is left as it
        // is, just as when its box is clicked.
        if (k == WhiteBalanceSlot)
            SetEnabled(row->slider, !automatic);
    }
}

} // namespace pages
