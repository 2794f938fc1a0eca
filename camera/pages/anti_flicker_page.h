#pragma once

#include "camera/pages/bridge.h"
#include "camera/pages/page_font.h"
#include "platform/dialogs/dialog_model.h"

namespace pages {

// The Anti Flicker page: 50 Hz, 60 Hz (and the outdoor mode, a command
// without a button), each choice sent to the camera at once.
class AntiFlickerPage : public dialogs::DialogModel {
public:
    AntiFlickerPage(Bridge &bridge, BridgeHandle handle, QString localizationPath);

    // The mode read when the page opened: 0 50 Hz, 1 60 Hz, 2 outdoor; 1
    // until read, and after a failed read.
    int32_t StartMode() const { return mode_; }
    // Made at initialisation; its captions show in it.
    const PageFont &Font() const { return font_; }

protected:
    bool OnMessage(const dialogs::Message &message) override;

private:
    void ShowMode(int32_t mode);

    Bridge &bridge_;
    BridgeHandle handle_;
    QString localizationPath_;
    int32_t mode_ = 1;
    bool read_ = false;
    PageFont font_;
};

} // namespace pages
