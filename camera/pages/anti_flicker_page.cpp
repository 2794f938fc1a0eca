/*
 * Shows the camera's flicker mode on two buttons and sends each choice to the bridge when it is
 * clicked. InitDialog reads the mode into mode_, which later clicks leave alone, so SheetCancel
 * can send the starting mode back. Until InitDialog has read a mode, read_ is false and a cancel
 * sends nothing.
 */
#include "camera/pages/anti_flicker_page.h"

#include "camera/pages/page_text.h"
#include "camera/pages/templates.h"

namespace pages {

AntiFlickerPage::AntiFlickerPage(Bridge &bridge, BridgeHandle handle, QString localizationPath)
    : DialogModel(AntiFlickerTemplate()),
      bridge_(bridge),
      handle_(handle),
      localizationPath_(std::move(localizationPath))
{
}

void AntiFlickerPage::ShowMode(int32_t mode)
{
    // Outdoor, or any other mode, has no button: none is checked.
    SetChecked(IDC_FLICKER_50HZ, mode == 0);
    SetChecked(IDC_FLICKER_60HZ, mode == 1);
}

bool AntiFlickerPage::OnMessage(const dialogs::Message &m)
{
    switch (m.kind) {
    case dialogs::MessageKind::InitDialog:
        font_.Make();
        font_.SetText(*this, IDC_FLICKER_GROUP, PageText(localizationPath_, 22));
        font_.SetText(*this, IDC_FLICKER_50HZ, PageText(localizationPath_, 23));
        font_.SetText(*this, IDC_FLICKER_60HZ, PageText(localizationPath_, 24));
        read_ = bridge_.GetFlicker(handle_, mode_) == 0;
        // The fallback to 60 Hz is for display; read_ stays false, so a cancel does not send this
        // assumed mode to the camera.
        if (!read_)
            mode_ = 1;
        ShowMode(mode_);
        return true;
    case dialogs::MessageKind::Command:
        if (m.code != dialogs::BN_CLICKED)
            return false;
        if (m.id == IDC_FLICKER_50HZ || m.id == IDC_FLICKER_60HZ || m.id == IDC_FLICKER_OUTDOOR) {
            bridge_.SetFlicker(handle_, m.id == IDC_FLICKER_50HZ ? 0 : m.id == IDC_FLICKER_60HZ ? 1 : 2);
            return true;
        }
        return false;
    // A starting mode outside 0 to 2, such as 7, is not sent back either.
    case dialogs::MessageKind::SheetCancel:
        // A sheet's Cancel puts back the mode the camera had, when it was read.
        if (read_ && mode_ >= 0 && mode_ <= 2) {
            bridge_.SetFlicker(handle_, mode_);
            ShowMode(mode_);
        }
        return true;
    default: return false;
    }
}

} // namespace pages
