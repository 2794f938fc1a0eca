#pragma once

// A capture filter whose property interfaces travel as kernel-streaming
// property requests: IKsPropertySet sends the caller's request as it is,
// the proc-amp and camera-control interfaces build their 40-byte records,
// and GetRange asks the item's basic support (minimum, maximum, step), its
// default values (the default) and a get (the capability flags). Where the
// requests go is the class's: the proxy sends them to a driver, the
// simulated camera answers them in process. A class may be built without
// some of its interfaces. Its kernel object (IKsObject) takes the same
// requests as IOCTL_KS_PROPERTY device requests; and the objects of the
// plug-in classes registered for filters live inside it, their interfaces
// answered as the filter's own.

#include <span>
#include <vector>

#include "platform/com/unknown.h"
#include "platform/filters/interfaces.h"
#include "platform/filters/ks_object.h"
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

namespace filters {

// Which optional interfaces a filter offers.
struct Offered {
    bool propertySet = true;
    bool videoProcAmp = true;
    bool cameraControl = true;
};

// The result code of a request's status.
HRESULT ResultOf(NTSTATUS status);

class PropertyFilter;

// One ranged interface on its property set, answered by the filter.
template <class I, const GUID &PropertySet>
struct RangedFace : I {
    using Interface = I;
    HRESULT GetRange(LONG property, LONG *minimum, LONG *maximum, LONG *step, LONG *defaultValue,
                     LONG *capsFlags) override;
    HRESULT Set(LONG property, LONG value, LONG flags) override;
    HRESULT Get(LONG property, LONG *value, LONG *flags) override;

protected:
    ~RangedFace() = default;
};

using ProcAmpFace = RangedFace<IAMVideoProcAmp, PROPSETID_VIDCAP_VIDEOPROCAMP>;
using CameraControlFace = RangedFace<IAMCameraControl, PROPSETID_VIDCAP_CAMERACONTROL>;

// A class whose objects the filters make inside themselves when they are
// opened, while the registration lives.
class PluginRegistration {
public:
    explicit PluginRegistration(const GUID &clsid);
    ~PluginRegistration();
    PluginRegistration(const PluginRegistration &) = delete;
    PluginRegistration &operator=(const PluginRegistration &) = delete;

private:
    unsigned long id_;
};

class PropertyFilter : public com::Object<IBaseFilter, IKsPropertySet, ProcAmpFace, CameraControlFace, IKsObject> {
public:
    explicit PropertyFilter(Offered offered = {}) : offered_(offered), kernel_(*this) {}

    HRESULT QueryInterface(const GUID &wanted, void **out) override;
    KernelObject *KsGetObjectHandle() override { return &kernel_; }
    // Makes the registered plug-ins inside the filter; one that cannot be
    // made is left out.
    void AddPlugins();

    HRESULT Set(const GUID &set, ULONG id, const void *instance, ULONG instanceBytes, void *data,
                ULONG dataBytes) override;
    HRESULT Get(const GUID &set, ULONG id, const void *instance, ULONG instanceBytes, void *data, ULONG dataBytes,
                ULONG *returned) override;
    HRESULT QuerySupported(const GUID &set, ULONG id, ULONG *support) override;

    HRESULT QueryRange(const GUID &set, LONG property, LONG *minimum, LONG *maximum, LONG *step, LONG *defaultValue,
                       LONG *capsFlags);
    HRESULT SetItem(const GUID &set, LONG property, LONG value, LONG flags);
    HRESULT GetItem(const GUID &set, LONG property, LONG *value, LONG *flags, ULONG *capabilities = nullptr);

protected:
    // One request: the identifier with its instance data, and the value
    // buffer, which comes back for the bytes returned.
    virtual NTSTATUS SendProperty(std::span<const uint8_t> request, std::span<uint8_t> data, ULONG &returned) = 0;
    bool Offers(const GUID &iid) const override;

private:
    HRESULT Request(const GUID &set, ULONG id, ULONG flags, const void *instance, ULONG instanceBytes, void *data,
                    ULONG dataBytes, ULONG *returned);
    // The member lists of a basic-support or default-value answer.
    HRESULT Values(const GUID &set, LONG property, ULONG kind, std::vector<uint8_t> &answer);

    class Kernel : public KernelObject {
    public:
        explicit Kernel(PropertyFilter &filter) : filter_(filter) {}
        bool DeviceIoControl(ULONG code, const void *input, ULONG inputBytes, void *output, ULONG outputBytes,
                             ULONG *returned, OVERLAPPED *overlapped) override;

    private:
        PropertyFilter &filter_;
    };

    Offered offered_;
    Kernel kernel_;
    std::vector<com::Ptr<com::IUnknown>> plugins_;
};

template <class I, const GUID &PropertySet>
HRESULT RangedFace<I, PropertySet>::GetRange(LONG property, LONG *minimum, LONG *maximum, LONG *step,
                                             LONG *defaultValue, LONG *capsFlags)
{
    return static_cast<PropertyFilter *>(this)->QueryRange(PropertySet, property, minimum, maximum, step, defaultValue,
                                                           capsFlags);
}

template <class I, const GUID &PropertySet>
HRESULT RangedFace<I, PropertySet>::Set(LONG property, LONG value, LONG flags)
{
    return static_cast<PropertyFilter *>(this)->SetItem(PropertySet, property, value, flags);
}

template <class I, const GUID &PropertySet>
HRESULT RangedFace<I, PropertySet>::Get(LONG property, LONG *value, LONG *flags)
{
    return static_cast<PropertyFilter *>(this)->GetItem(PropertySet, property, value, flags);
}

} // namespace filters

#pragma GCC visibility pop
