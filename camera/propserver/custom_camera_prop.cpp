/*
 * Turns reading and setting the flicker mode into property requests on the kernel object of the
 * filter that aggregates the plug-in. Create fetches that object once through the outer unknown;
 * GetFlicker and SetFlicker then share Send and differ only in the request flag.
 */
#include "camera/propserver/custom_camera_prop.h"

#include "camera/contracts/camera_driver.h"
#include "platform/streaming/ks_property.h"

namespace propserver {

// Except when memory runs out, a failed creation still returns the object with the error in
// *result, so the caller has to look at both.
com::IUnknown *CustomCameraPropPlugin::Create(com::ServerModule &module, com::IUnknown *outer, com::HRESULT *result)
{
    auto *plugin = new (std::nothrow) CustomCameraPropPlugin(module, outer);
    if (plugin == nullptr) {
        *result = com::E_OUTOFMEMORY;
        return nullptr;
    }
    // It talks to the filter it lives in; alone it has none.
    if (outer == nullptr) {
        *result = com::VFW_E_NEED_OWNER;
        return plugin->nonDelegating();
    }
    // This reference ends with the call and only the plain kernel pointer is kept: a counted
    // reference to the outer object, held from inside it, would keep both alive for good.
    com::Ptr<filters::IKsObject> object;
    *result = outer->QueryInterface(filters::IKsObject::Iid, object.PutVoid());
    if (com::SUCCEEDED(*result)) {
        plugin->kernel_ = object->KsGetObjectHandle();
        // A filter that answers the query but has no kernel object yet counts as a failure too.
        if (plugin->kernel_ == nullptr)
            *result = com::E_UNEXPECTED;
    }
    return plugin->nonDelegating();
}

com::HRESULT CustomCameraPropPlugin::NonDelegatingQueryInterface(const GUID &wanted, void **out)
{
    if (out != nullptr && wanted == IKNCustomCameraProp::Iid)
        return Give(static_cast<IKNCustomCameraProp *>(this), out);
    return ServerObject::NonDelegatingQueryInterface(wanted, out);
}

// One buffer serves as input and output: a set carries the mode in Value, a get finds the driver's
// answer there. On failure mode keeps its old value.
com::HRESULT CustomCameraPropPlugin::Send(uint32_t flags, int32_t &mode)
{
    rvcamvd::CustomCameraProperty request{};
    request.Property = {CLSID_CustomCameraProp, rvcamvd::CustomFlicker, flags};
    request.Value = mode;
    ULONG returned = 0;
    const com::HRESULT hr = filters::SyncDeviceIoControl(kernel_, IOCTL_KS_PROPERTY, &request, sizeof request, &request,
                                                         sizeof request, &returned);
    if (com::SUCCEEDED(hr))
        mode = request.Value;
    return hr;
}

com::HRESULT CustomCameraPropPlugin::GetFlicker(int32_t *mode)
{
    if (mode == nullptr)
        return com::E_INVALIDARG;
    int32_t read = 0;
    const com::HRESULT hr = Send(KSPROPERTY_TYPE_GET, read);
    if (com::SUCCEEDED(hr))
        *mode = read;
    return hr;
}

com::HRESULT CustomCameraPropPlugin::SetFlicker(int32_t mode) { return Send(KSPROPERTY_TYPE_SET, mode); }

} // namespace propserver
