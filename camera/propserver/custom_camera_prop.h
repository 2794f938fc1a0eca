#pragma once

#include "camera/propserver/class_ids.h"
#include "platform/com/server.h"
#include "platform/filters/ks_object.h"

namespace propserver {

// The flicker interface, made inside the camera's capture filter: it keeps
// the filter's kernel object and sends the driver's custom property on it.
class CustomCameraPropPlugin : public com::Aggregatable<IKNCustomCameraProp> {
public:
    // The create routine of the class table.
    static com::IUnknown *Create(com::ServerModule &module, com::IUnknown *outer, com::HRESULT *result);

    com::HRESULT GetFlicker(int32_t *mode) override;
    com::HRESULT SetFlicker(int32_t mode) override;

protected:
    com::HRESULT NonDelegatingQueryInterface(const GUID &wanted, void **out) override;

private:
    using Aggregatable::Aggregatable;
    com::HRESULT Send(uint32_t flags, int32_t &mode);

    filters::KernelObject *kernel_ = nullptr;
};

} // namespace propserver
