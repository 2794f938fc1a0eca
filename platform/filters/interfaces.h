#pragma once

// The capture-filter interfaces our camera libraries use: the system
// device enumerator with its class enumerators of monikers and their
// property bags, the capture graph builders, and a capture filter's
// property interfaces. Property values are the kernel-streaming records (a
// proc-amp or camera-control item's is the camera contract's
// rvcamvd::ControlProperty); ranges come as the filter's minimum, maximum,
// step, default and capability flags (1 automatic, 2 manual).

#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "platform/streaming/ks.h"

#pragma GCC visibility push(default)

namespace filters {

using com::HRESULT;

struct IBaseFilter : com::IUnknown {
    static constexpr GUID Iid = {0xcc0180a3, 0xd77c, 0x4f0f, {0xab, 0x41, 0xa5, 0x96, 0x83, 0xf0, 0xb3, 0x2b}};

protected:
    ~IBaseFilter() = default;
};

struct IKsPropertySet : com::IUnknown {
    static constexpr GUID Iid = {0xde4420ce, 0xcba7, 0x4a76, {0x8d, 0xce, 0xb1, 0x58, 0x8b, 0xaf, 0x01, 0x66}};
    // The request is the property's identifier followed by the instance
    // data; the value buffer goes both ways.
    virtual HRESULT Set(const GUID &set, ULONG id, const void *instance, ULONG instanceBytes, void *data,
                        ULONG dataBytes) = 0;
    virtual HRESULT Get(const GUID &set, ULONG id, const void *instance, ULONG instanceBytes, void *data,
                        ULONG dataBytes, ULONG *returned) = 0;
    // KSPROPERTY_TYPE_GET / SET flags of what the item serves.
    virtual HRESULT QuerySupported(const GUID &set, ULONG id, ULONG *support) = 0;

protected:
    ~IKsPropertySet() = default;
};

// IAMVideoProcAmp and IAMCameraControl: the same calls on their sets.
struct IRangedProperties : com::IUnknown {
    virtual HRESULT GetRange(LONG property, LONG *minimum, LONG *maximum, LONG *step, LONG *defaultValue,
                             LONG *capsFlags) = 0;
    virtual HRESULT Set(LONG property, LONG value, LONG flags) = 0;
    virtual HRESULT Get(LONG property, LONG *value, LONG *flags) = 0;

protected:
    ~IRangedProperties() = default;
};

struct IAMVideoProcAmp : IRangedProperties {
    static constexpr GUID Iid = {0x8238738a, 0xb942, 0x4af8, {0x90, 0xa6, 0x8d, 0xa1, 0x90, 0x94, 0x05, 0x1c}};

protected:
    ~IAMVideoProcAmp() = default;
};

struct IAMCameraControl : IRangedProperties {
    static constexpr GUID Iid = {0x3778d298, 0xfdc7, 0x43ea, {0xaf, 0xca, 0x0f, 0xe5, 0xe5, 0x5d, 0x5f, 0x79}};

protected:
    ~IAMCameraControl() = default;
};

struct IPropertyBag : com::IUnknown {
    static constexpr GUID Iid = {0x4dbd41ef, 0xa88e, 0x44be, {0xb6, 0x11, 0x8a, 0x3b, 0x50, 0x2f, 0x04, 0x2a}};
    // The caller clears the variant.
    virtual HRESULT Read(const char16_t *name, com::VARIANT *value, void *errorLog) = 0;

protected:
    ~IPropertyBag() = default;
};

struct IMoniker : com::IUnknown {
    static constexpr GUID Iid = {0x09bd56e9, 0x1a91, 0x486f, {0xa9, 0x3f, 0x58, 0xca, 0xbd, 0x20, 0x2c, 0x24}};
    // The device's filter.
    virtual HRESULT BindToObject(void *context, IMoniker *left, const GUID &wanted, void **out) = 0;
    // Its property bag.
    virtual HRESULT BindToStorage(void *context, IMoniker *left, const GUID &wanted, void **out) = 0;

protected:
    ~IMoniker() = default;
};

struct IEnumMoniker : com::IUnknown {
    static constexpr GUID Iid = {0x5f7084b1, 0x6699, 0x470f, {0xbd, 0xaf, 0x5c, 0x16, 0x8e, 0xda, 0x3e, 0x00}};
    // S_FALSE when fewer than asked were left.
    virtual HRESULT Next(ULONG count, IMoniker **out, ULONG *fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;

protected:
    ~IEnumMoniker() = default;
};

struct ICreateDevEnum : com::IUnknown {
    static constexpr GUID Iid = {0xb8ea2f75, 0xa19d, 0x4100, {0xbd, 0x7e, 0xf4, 0x84, 0xb6, 0xb2, 0x0e, 0x98}};
    // S_FALSE, with no enumerator, for a category without a device.
    virtual HRESULT CreateClassEnumerator(const GUID &category, IEnumMoniker **out, ULONG flags) = 0;

protected:
    ~ICreateDevEnum() = default;
};

struct IGraphBuilder;

// Builds capture graphs (graph.h): the graph it works on, and a filter's
// pin of a category rendered to the graph's video window.
struct ICaptureGraphBuilder2 : com::IUnknown {
    static constexpr GUID Iid = {0x3aebcccb, 0xee55, 0x4114, {0x82, 0xcf, 0x00, 0xea, 0x6c, 0xe1, 0x23, 0xe1}};
    virtual HRESULT SetFiltergraph(IGraphBuilder *graph) = 0;
    virtual HRESULT GetFiltergraph(IGraphBuilder **graph) = 0;
    virtual HRESULT RenderStream(const GUID *category, const GUID *type, com::IUnknown *source, IBaseFilter *compressor,
                                 IBaseFilter *renderer) = 0;

protected:
    ~ICaptureGraphBuilder2() = default;
};

// The older builder: the same calls.
struct ICaptureGraphBuilder : com::IUnknown {
    static constexpr GUID Iid = {0x7a4f2d1c, 0x5e0b, 0x4c38, {0x9d, 0x21, 0x6b, 0x8e, 0x33, 0x0a, 0x52, 0x17}};
    virtual HRESULT SetFiltergraph(IGraphBuilder *graph) = 0;
    virtual HRESULT GetFiltergraph(IGraphBuilder **graph) = 0;
    virtual HRESULT RenderStream(const GUID *category, com::IUnknown *source, IBaseFilter *compressor,
                                 IBaseFilter *renderer) = 0;

protected:
    ~ICaptureGraphBuilder() = default;
};

inline constexpr GUID CLSID_SystemDeviceEnum = {
    0x2c889217, 0x47b8, 0x48a7, {0xa8, 0xd6, 0x8c, 0x68, 0xca, 0x4b, 0x39, 0x5e}};
// The capture graph builder, version 2: the class its callers (the wizard)
// ask for.
inline constexpr GUID CLSID_CaptureGraphBuilder2 = {
    0xBF87B6E1, 0x8C27, 0x11D0, {0xB3, 0xF0, 0x00, 0xAA, 0x00, 0x37, 0x61, 0xC5}};
inline constexpr GUID CLSID_VideoInputDeviceCategory = {
    0x860BB310, 0x5D01, 0x11D0, {0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};

// The property sets as the driver's pins answer them.
inline constexpr GUID PROPSETID_VIDCAP_VIDEOPROCAMP = ks::PropertySetVideoProcAmp;
inline constexpr GUID PROPSETID_VIDCAP_CAMERACONTROL = ks::PropertySetCameraControl;

} // namespace filters

#pragma GCC visibility pop
