#pragma once

#include "camera/pages/page_font.h"
#include "camera/propserver/class_ids.h"
#include "camera/propserver/page_base.h"

// The anti-flicker page: 50 Hz, 60 Hz (and outdoor, a command without a
// button), each choice sent to the camera at once through the flicker
// interface; leaving the page without Apply puts back the mode read when
// it opened, and after Apply the applied one.
namespace propserver {

class AntiFlickerPage : public CameraPropertyPageBase {
public:
    AntiFlickerPage(com::ServerModule &module, com::IUnknown *outer);

    com::HRESULT GetPageInfo(filters::PROPPAGEINFO *info) override;
    // The mode read or applied; NoMode when none is held.
    static constexpr int32_t NoMode = -1;
    int32_t CommittedMode() const { return committed_; }
    int32_t PendingMode() const { return pending_; }
    // Made when the page is connected to its object, deleted when it is
    // disconnected; the page's captions show in it.
    const pages::PageFont &Font() const { return font_; }

    static com::IUnknown *Create(com::ServerModule &module, com::IUnknown *outer, com::HRESULT *result);

protected:
    com::HRESULT ConnectObject(com::IUnknown *object) override;
    com::HRESULT DisconnectObject() override;
    void PageActivated() override;
    void PageDeactivated() override;
    com::HRESULT CommitChanges() override;
    bool HandleMessage(const dialogs::Message &message) override;

private:
    void Check(int32_t mode);

    com::Ptr<IKNCustomCameraProp> flicker_;
    int32_t committed_ = NoMode;
    int32_t pending_ = NoMode;
    pages::PageFont font_;
};

} // namespace propserver
