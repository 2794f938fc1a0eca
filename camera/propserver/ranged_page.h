#pragma once

#include <memory>
#include <vector>

#include "camera/propserver/page_base.h"
#include "camera/propserver/property_control.h"

// The proc-amp and camera-control pages: a row per property of the
// filter's interface, made afresh at each activation (the camera is read
// again), every change sent at once and kept when the frame is cancelled;
// Apply records the current values as committed.
namespace propserver {

struct RangedPageKind {
    const GUID *interfaceId;
    const dialogs::DialogTemplate &(*pageTemplate)();
    const std::vector<PropertyRow> &(*rows)();
    unsigned titleIndex;
    const char16_t *fallbackTitle;
};

class RangedPage : public CameraPropertyPageBase {
public:
    RangedPage(com::ServerModule &module, com::IUnknown *outer, const RangedPageKind &kind);

    com::HRESULT GetPageInfo(filters::PROPPAGEINFO *info) override;
    const std::vector<std::unique_ptr<PropertyControl>> &Controls() const { return controls_; }

    static com::IUnknown *CreateProcAmp(com::ServerModule &module, com::IUnknown *outer, com::HRESULT *result);
    static com::IUnknown *CreateCameraControl(com::ServerModule &module, com::IUnknown *outer, com::HRESULT *result);

protected:
    com::HRESULT ConnectObject(com::IUnknown *object) override;
    com::HRESULT DisconnectObject() override;
    void PageActivated() override;
    void PageDeactivated() override;
    com::HRESULT CommitChanges() override;
    bool HandleMessage(const dialogs::Message &message) override;

private:
    const RangedPageKind &kind_;
    com::Ptr<filters::IRangedProperties> properties_;
    std::vector<std::unique_ptr<PropertyControl>> controls_;
};

} // namespace propserver
