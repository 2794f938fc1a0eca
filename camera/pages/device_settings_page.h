#pragma once

#include "camera/pages/bridge.h"
#include "camera/pages/page_font.h"
#include "camera/pages/templates.h"
#include "platform/dialogs/dialog_model.h"

#include <array>
#include <vector>

namespace pages {

// The Device Settings page: a row per picture property, each change sent to
// the camera at once through the bridge. The page keeps no settings of its
// own: it remembers what the camera said at start, so that the sheet's
// Cancel can put it back.
class DeviceSettingsPage : public dialogs::DialogModel {
public:
    DeviceSettingsPage(Bridge &bridge, BridgeHandle handle, QString localizationPath);
    // A page of another layout: the template must outlive the page, and the
    // rows name its controls (an id of 0: the row has no such control).
    DeviceSettingsPage(Bridge &bridge, BridgeHandle handle, QString localizationPath,
                       const dialogs::DialogTemplate &dialogTemplate, std::vector<SettingsRow> rows);

    struct Slot {
        PropertyRange range;
        bool available = false;
        int32_t value = 0;
        int32_t mode = 0;
        int32_t startValue = 0;
        int32_t startMode = 0;
    };
    // Slots 0..7: proc-amp properties; ExposureSlot: camera-control exposure.
    const Slot &SlotOf(int slot) const { return slots_.at(size_t(slot)); }
    // Made at initialisation; its captions show in it.
    const PageFont &Font() const { return font_; }

protected:
    bool OnMessage(const dialogs::Message &message) override;

private:
    void Initialise();
    void InitialiseRow(const SettingsRow &row, Slot &slot);
    void Set(int slot, int32_t value, int32_t mode);
    void SetDefaults();
    void RestoreStart();
    const SettingsRow *RowOfSlot(int slot) const;
    const SettingsRow *RowOfSlider(int id) const;
    QString CaptionText(unsigned index) const;

    Bridge &bridge_;
    BridgeHandle handle_;
    QString localizationPath_;
    std::vector<SettingsRow> rows_;
    std::array<Slot, 9> slots_{};
    PageFont font_;
};

} // namespace pages
