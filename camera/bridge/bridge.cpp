// The bridge's exports over the platform's capture-filter classes.

#include <cstring>
#include <exception>
#include <string_view>
#include <vector>

#include <QString>

#include "camera/bridge/host.h"
#include "camera/contracts/camera_driver.h"
#include "camera/contracts/rvcamif.h"
#include "platform/com/apartment.h"
#include "platform/core/codepage.h"
#include "platform/filters/interfaces.h"

// Gives C callers an opaque handle through which they pick a capture device by name and read or
// change its controls. Init makes the record behind the handle, UseCamera or UseCamera2 leaves the
// chosen filter in it, and the get, set and range exports ask that filter for an interface at each
// call. Standard controls go through a PropertyFamily, custom ones through one shared record type.
// Reset gives back what the handle holds. The custom set's identifier is shared by all handles in
// the process.
#define RVCAMIF_EXPORT __attribute__((visibility("default")))

namespace rvcamif {

namespace {

using com::Ptr;
using rvcamvd::ControlProperty;
using rvcamvd::CustomCameraProperty;
namespace code = rvcamif_codes;

// No constructor or destructor runs on this record, so the two interfaces are plain pointers that
// Bind and Reset release by hand. Init writes the apartment flag alone; the null tests in Bind and
// Reset therefore need the other fields to start as zero.
struct BridgeContext {
    char description[256];
    char hardwareKey[128];
    com::IUnknown *graphBuilder;
    filters::IBaseFilter *filter;
    char friendlyName[80];
    // Whether Init entered an apartment, so that Reset leaves only one it
    // entered.
    bool apartment;
};

// Read by every custom request; a caller changes it before any is sent.
GUID customSet = rvcamvd::CustomCameraSet;

// No exception leaves an export: any becomes the export's failure.
template <class F>
LONG Guarded(F &&body)
{
    // The exports have C linkage, and a C caller could not handle an exception. A failed
    // allocation inside a call, such as the list buffer in UseCamera, comes back as BadArgument,
    // the same code as a null pointer.
    try {
        return body();
    } catch (...) {
        return code::BadArgument;
    }
}

BridgeContext *ContextOf(DS2WDM_HANDLE handle) { return static_cast<BridgeContext *>(handle); }

// The text with its NUL fits the field; a longer one is refused rather
// than cut, so that a handle is never bound by a part of its name.
bool CopyText(char *field, size_t size, const char *text)
{
    // The search for the NUL stops at the field's size. For the 256-byte description, 255
    // characters pass, while 256 give a length of 256 and are refused with the field left as it
    // was.
    const size_t length = strnlen(text, size);
    if (length >= size)
        return false;
    std::memcpy(field, text, length + 1);
    return true;
}

LONG Bind(BridgeContext &c)
{
    if (c.graphBuilder == nullptr &&
        com::FAILED(com::CoCreateInstance(filters::CLSID_CaptureGraphBuilder2, nullptr, com::CLSCTX_INPROC_SERVER,
                                          filters::ICaptureGraphBuilder2::Iid,
                                          reinterpret_cast<void **>(&c.graphBuilder))))
        return code::NoGraphBuilder;
    Ptr<filters::IEnumMoniker> monikers;
    {
        Ptr<filters::ICreateDevEnum> devices;
        if (com::FAILED(com::CoCreateInstance(filters::CLSID_SystemDeviceEnum, nullptr, com::CLSCTX_INPROC_SERVER,
                                              filters::ICreateDevEnum::Iid, devices.PutVoid())))
            return code::NoDeviceEnumerator;
        // An empty category is reported as S_FALSE with a null enumerator, which FAILED would let
        // through, so the result is compared with S_OK itself.
        if (devices->CreateClassEnumerator(filters::CLSID_VideoInputDeviceCategory, monikers.Put(), 0) != com::S_OK ||
            !monikers)
            return code::NoDevices;
    }
    // The old filter goes only after the builder and the enumerator were obtained: a failure above
    // leaves an earlier binding in place, while a search that finds nothing below leaves the
    // handle unbound.
    if (c.filter != nullptr) {
        c.filter->Release();
        c.filter = nullptr;
    }
    monikers->Reset();
    Ptr<filters::IMoniker> moniker;
    // The walk ends at the first filter that binds. A device with the right name that fails to
    // bind leaves c.filter null, so a later device of the same name still gets its turn.
    while (c.filter == nullptr && monikers->Next(1, moniker.Put(), nullptr) == com::S_OK) {
        Ptr<filters::IPropertyBag> bag;
        if (com::FAILED(moniker->BindToStorage(nullptr, nullptr, filters::IPropertyBag::Iid, bag.PutVoid())))
            continue;
        com::VARIANT name;
        com::VariantInit(&name);
        if (com::FAILED(bag->Read(u"FriendlyName", &name, nullptr)) || name.vt != com::VT_BSTR) {
            com::VariantClear(&name);
            continue;
        }
        // The ANSI copy is made before the variant is cleared, because clearing it frees the
        // string that bstrVal points to.
        const QByteArray ansi = core::ToAnsi(QString::fromUtf16(name.bstrVal, com::SysStringLen(name.bstrVal)));
        com::VariantClear(&name);
        const size_t kept = std::min<size_t>(ansi.size(), sizeof c.friendlyName - 1);
        std::memcpy(c.friendlyName, ansi.constData(), kept);
        c.friendlyName[kept] = 0;
        // The whole name, byte for byte: one longer than the scratch field
        // is never taken for the part that fits.
        if (std::string_view(ansi.constData(), ansi.size()) == std::string_view(c.description))
            moniker->BindToObject(nullptr, nullptr, filters::IBaseFilter::Iid, reinterpret_cast<void **>(&c.filter));
    }
    return c.filter != nullptr ? code::Ok : code::NoSuchDevice;
}

template <class I>
LONG WithInterface(DS2WDM_HANDLE handle, Ptr<I> &face)
{
    BridgeContext *c = ContextOf(handle);
    if (c == nullptr || c->filter == nullptr)
        return code::BadArgument;
    c->filter->QueryInterface(I::Iid, face.PutVoid());
    return face ? code::Ok : code::NoInterface;
}

// One of the two standard sets the exports reach: its identifier, its last
// property index, the interface that gives its ranges and the failures of
// its reads and writes.
template <class RangeInterface>
struct PropertyFamily {
    const GUID &set;
    ULONG last;
    LONG getFailed;
    LONG setFailed;
};

// The template argument picks the interface that Range asks for. The last index is itself valid: 0
// to 8 go out here, and 9 is refused before a request.
constexpr PropertyFamily<filters::IAMVideoProcAmp> ProcAmp{filters::PROPSETID_VIDCAP_VIDEOPROCAMP, 8,
                                                           code::ProcAmpGetFailed, code::ProcAmpSetFailed};
constexpr PropertyFamily<filters::IAMCameraControl> CameraControl{filters::PROPSETID_VIDCAP_CAMERACONTROL, 6,
                                                                  code::CameraGetFailed, code::CameraSetFailed};

// The codes tell the stages apart: BadArgument for an index, a pointer or an unbound handle,
// NoInterface for a filter without a property set, getFailed for a refused request. The caller's
// value and flags are written only on success.
template <class I>
LONG StandardGet(DS2WDM_HANDLE handle, const PropertyFamily<I> &family, ULONG index, LONG *value, LONG *flags)
{
    if (index > family.last || value == nullptr || flags == nullptr)
        return code::BadArgument;
    Ptr<filters::IKsPropertySet> properties;
    if (const LONG r = WithInterface(handle, properties); r != code::Ok)
        return r;
    ControlProperty request{};
    request.Property = {family.set, index, KSPROPERTY_TYPE_GET};
    ULONG returned = 0;
    // One record serves as instance data and as the place for the answer, so the driver's Value
    // and Flags land over the zeros sent out.
    if (com::FAILED(properties->Get(family.set, index, &request, sizeof request, &request, sizeof request, &returned)))
        return family.getFailed;
    *value = request.Value;
    *flags = static_cast<LONG>(request.Flags);
    return code::Ok;
}

template <class I>
LONG StandardSet(DS2WDM_HANDLE handle, const PropertyFamily<I> &family, ULONG index, LONG value, LONG flags)
{
    if (index > family.last)
        return code::BadArgument;
    Ptr<filters::IKsPropertySet> properties;
    if (const LONG r = WithInterface(handle, properties); r != code::Ok)
        return r;
    ControlProperty request{};
    request.Property = {family.set, index, KSPROPERTY_TYPE_SET};
    request.Value = value;
    request.Flags = static_cast<ULONG>(flags);
    return com::FAILED(properties->Set(family.set, index, &request, sizeof request, &request, sizeof request))
               ? family.setFailed
               : code::Ok;
}

template <class I>
LONG Range(DS2WDM_HANDLE handle, const PropertyFamily<I> &family, ULONG index, LONG *out)
{
    if (index > family.last || out == nullptr)
        return code::BadArgument;
    Ptr<I> face;
    if (const LONG r = WithInterface(handle, face); r != code::Ok)
        return r;
    // The five answers are stored as minimum, maximum, step, default and capability flags, so out
    // must have room for five LONGs.
    return com::FAILED(face->GetRange(static_cast<LONG>(index), &out[0], &out[1], &out[2], &out[3], &out[4]))
               ? code::RangeFailed
               : code::Ok;
}

// One request of the custom set; the record may come with the registry
// value's name already in it, and a get leaves the driver's answer in it.
LONG Custom(DS2WDM_HANDLE handle, ULONG id, bool set, CustomCameraProperty &request)
{
    if (ContextOf(handle) == nullptr || ContextOf(handle)->filter == nullptr)
        return code::BadArgument;
    request.Property = {customSet, id, set ? KSPROPERTY_TYPE_SET : KSPROPERTY_TYPE_GET};
    Ptr<filters::IKsPropertySet> properties;
    if (const LONG r = WithInterface(handle, properties); r != code::Ok)
        return r;
    if (set)
        return com::FAILED(properties->Set(customSet, id, &request, sizeof request, &request, sizeof request))
                   ? code::CustomSetFailed
                   : code::Ok;
    ULONG returned = 0;
    if (com::FAILED(properties->Get(customSet, id, &request, sizeof request, &request, sizeof request, &returned)))
        return code::CustomGetFailed;
    return code::Ok;
}

// The request is taken by value: a registry name travels to the driver in the copy, and the answer
// stays in it, with Value alone handed on. A failed read leaves the caller's value untouched.
LONG CustomGet(DS2WDM_HANDLE handle, ULONG id, LONG *value, CustomCameraProperty request = {})
{
    if (value == nullptr)
        return code::BadArgument;
    const LONG r = Custom(handle, id, false, request);
    if (r == code::Ok)
        *value = request.Value;
    return r;
}

LONG CustomSetValue(DS2WDM_HANDLE handle, ULONG id, LONG value, CustomCameraProperty request = {})
{
    request.Value = value;
    return Custom(handle, id, true, request);
}

// A registry value's name: at most 63 printable characters, so that the
// driver gets it whole and terminated.
bool NameFits(const char *name, CustomCameraProperty &request)
{
    if (name == nullptr)
        return false;
    const size_t length = strnlen(name, sizeof request.Name);
    if (length == 0 || length >= sizeof request.Name)
        return false;
    for (size_t i = 0; i < length; ++i) {
        // Compared as unsigned: where char is signed, 0xE9 would be -23 and fall below 0x20, but
        // as 233 it passes, so bytes above 0x7F are accepted.
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    std::memcpy(request.Name, name, length + 1);
    return true;
}

// The description is stored before Bind because Bind compares names with the stored copy. A failed
// presence check or a text that is too long returns before Bind, so a filter bound earlier stays.
LONG UseCamera2(DS2WDM_HANDLE handle, const char *description, const char *hardwareKey, LONG checkPresence)
{
    BridgeContext *c = ContextOf(handle);
    if (c == nullptr || description == nullptr || hardwareKey == nullptr)
        return code::BadArgument;
    if (checkPresence != 0 && !HardwareKeyPresent(hardwareKey))
        return code::NotPresent;
    if (!CopyText(c->description, sizeof c->description, description) ||
        !CopyText(c->hardwareKey, sizeof c->hardwareKey, hardwareKey))
        return code::BadArgument;
    return Bind(*c);
}

// Picks by a part of the description, case-sensitively: entries holding the text are tried in list
// order, each bound by its whole name, until one succeeds. The result is that of the last entry
// tried, or NoMatch if none was.
LONG UseCamera(DS2WDM_HANDLE handle, const char *text, const char *hardwareKey, LONG checkPresence)
{
    BridgeContext *c = ContextOf(handle);
    if (c == nullptr || text == nullptr || hardwareKey == nullptr)
        return code::BadArgument;
    if (checkPresence != 0 && !HardwareKeyPresent(hardwareKey))
        return code::NotPresent;
    // Checked before the walk because CopyText's result is not looked at inside it.
    if (strnlen(hardwareKey, sizeof c->hardwareKey) >= sizeof c->hardwareKey)
        return code::BadArgument;
    // Asked again while it grows between the size and the list.
    std::vector<char> list;
    long size = -1;
    for (int attempt = 0; attempt < 3 && list.empty(); ++attempt) {
        size = ListImageDevices(nullptr, 0);
        if (size < 1)
            return code::NoDevices;
        // The extra zero byte ends the last entry even if the list fills the buffer without a
        // closing NUL, so the string_view made from it below stops within the buffer.
        std::vector<char> buffer(static_cast<size_t>(size) + 1, 0);
        const long written = ListImageDevices(buffer.data(), static_cast<size_t>(size));
        if (written < 0)
            return code::NoDevices;
        // A result above size means that the list grew in between: with 40 bytes offered and 50
        // needed nothing is kept, and the size is asked again, three rounds at most.
        if (written <= size)
            list = std::move(buffer);
    }
    if (list.empty())
        return code::NoDevices;
    LONG result = code::NoMatch;
    // Each entry is followed by a NUL, and an empty one ends the list. A 19-character entry at 0
    // puts the next at 20; the position moves on before the tests, so a skipped entry is not met
    // again.
    for (size_t at = 0; at < static_cast<size_t>(size) && list[at] != 0 && result != code::Ok;) {
        const std::string_view entry(list.data() + at);
        at += entry.size() + 1;
        if (entry.find(text) == std::string_view::npos || entry.size() >= sizeof c->description)
            continue;
        std::memcpy(c->description, entry.data(), entry.size());
        c->description[entry.size()] = 0;
        CopyText(c->hardwareKey, sizeof c->hardwareKey, hardwareKey);
        result = Bind(*c);
    }
    return result;
}

} // namespace

} // namespace rvcamif

using namespace rvcamif;
using rvcamif::Guarded;

extern "C" {

RVCAMIF_EXPORT DS2WDM_HANDLE DS2WDM_Init()
{
    try {
        auto *c = static_cast<BridgeContext *>(AllocateRecord(sizeof(BridgeContext)));
        // S_FALSE, the answer when the thread is already in such an apartment, counts as success
        // and needs its own CoUninitialize. On a thread in a multithreaded apartment the call
        // fails, and the false flag makes Reset leave that apartment alone.
        if (c != nullptr)
            c->apartment = com::SUCCEEDED(com::CoInitialize(nullptr));
        return c;
    } catch (...) {
        return nullptr;
    }
}

// The handle must not be used afterwards. Call this on the thread that called Init, since
// apartments are entered and left per thread.
RVCAMIF_EXPORT LONG DS2WDM_Reset(DS2WDM_HANDLE handle)
{
    return Guarded([&] {
        BridgeContext *c = ContextOf(handle);
        if (c == nullptr)
            return rvcamif_codes::BadArgument;
        // The interfaces go before the apartment is left, as COM objects must not be released
        // after CoUninitialize.
        if (c->filter != nullptr)
            c->filter->Release();
        if (c->graphBuilder != nullptr)
            c->graphBuilder->Release();
        const bool entered = c->apartment;
        FreeRecord(c);
        if (entered)
            com::CoUninitialize();
        return rvcamif_codes::Ok;
    });
}

RVCAMIF_EXPORT LONG DS2WDM_UseCamera(DS2WDM_HANDLE handle, const char *text, const char *hardwareKey,
                                     LONG checkPresence)
{
    return Guarded([&] { return UseCamera(handle, text, hardwareKey, checkPresence); });
}

RVCAMIF_EXPORT LONG DS2WDM_UseCamera2(DS2WDM_HANDLE handle, const char *description, const char *hardwareKey,
                                      LONG checkPresence)
{
    return Guarded([&] { return UseCamera2(handle, description, hardwareKey, checkPresence); });
}

RVCAMIF_EXPORT LONG DS2WDM_GetVideoProcAmp(DS2WDM_HANDLE handle, ULONG index, LONG *value, LONG *flags)
{
    return Guarded([&] { return StandardGet(handle, ProcAmp, index, value, flags); });
}

RVCAMIF_EXPORT LONG DS2WDM_SetVideoProcAmp(DS2WDM_HANDLE handle, ULONG index, LONG value, LONG flags)
{
    return Guarded([&] { return StandardSet(handle, ProcAmp, index, value, flags); });
}

RVCAMIF_EXPORT LONG DS2WDM_GetVideoProcAmpRange(DS2WDM_HANDLE handle, ULONG index, LONG out[5])
{
    return Guarded([&] { return Range(handle, ProcAmp, index, out); });
}

RVCAMIF_EXPORT LONG DS2WDM_GetCameraControl(DS2WDM_HANDLE handle, ULONG index, LONG *value, LONG *flags)
{
    return Guarded([&] { return StandardGet(handle, CameraControl, index, value, flags); });
}

RVCAMIF_EXPORT LONG DS2WDM_SetCameraControl(DS2WDM_HANDLE handle, ULONG index, LONG value, LONG flags)
{
    return Guarded([&] { return StandardSet(handle, CameraControl, index, value, flags); });
}

RVCAMIF_EXPORT LONG DS2WDM_GetCameraControlRange(DS2WDM_HANDLE handle, ULONG index, LONG out[5])
{
    return Guarded([&] { return Range(handle, CameraControl, index, out); });
}

RVCAMIF_EXPORT LONG DS2WDM_Get_DRVSTATUS(DS2WDM_HANDLE handle, LONG *value)
{
    return Guarded([&] { return CustomGet(handle, rvcamvd::CustomDriverStatus, value); });
}

RVCAMIF_EXPORT LONG DS2WDM_Get_SNAPSHOTBTN(DS2WDM_HANDLE handle, LONG *value)
{
    return Guarded([&] { return CustomGet(handle, rvcamvd::CustomSnapshotButton, value); });
}

RVCAMIF_EXPORT LONG DS2WDM_Get_DEBUG(DS2WDM_HANDLE handle, LONG *value)
{
    return Guarded([&] { return CustomGet(handle, rvcamvd::CustomDebug, value); });
}

RVCAMIF_EXPORT LONG DS2WDM_Get_VIDEOSOURCE(DS2WDM_HANDLE handle, LONG *value)
{
    return Guarded([&] { return CustomGet(handle, rvcamvd::CustomVideoSource, value); });
}

RVCAMIF_EXPORT LONG DS2WDM_Set_VIDEOSOURCE(DS2WDM_HANDLE handle, LONG value)
{
    return Guarded([&] { return CustomSetValue(handle, rvcamvd::CustomVideoSource, value); });
}

RVCAMIF_EXPORT LONG DS2WDM_Get_LIGHTSOURCE(DS2WDM_HANDLE handle, LONG *value)
{
    return Guarded([&] { return CustomGet(handle, rvcamvd::CustomLightSource, value); });
}

RVCAMIF_EXPORT LONG DS2WDM_Set_LIGHTSOURCE(DS2WDM_HANDLE handle, LONG value)
{
    return Guarded([&] { return CustomSetValue(handle, rvcamvd::CustomLightSource, value); });
}

RVCAMIF_EXPORT LONG DS2WDM_Get_FLICKER(DS2WDM_HANDLE handle, LONG *value)
{
    return Guarded([&] { return CustomGet(handle, rvcamvd::CustomFlicker, value); });
}

RVCAMIF_EXPORT LONG DS2WDM_Set_FLICKER(DS2WDM_HANDLE handle, LONG value)
{
    return Guarded([&] { return CustomSetValue(handle, rvcamvd::CustomFlicker, value); });
}

RVCAMIF_EXPORT LONG DS2WDM_Get_Registry(DS2WDM_HANDLE handle, const char *name, LONG *value)
{
    return Guarded([&] {
        CustomCameraProperty request{};
        if (!NameFits(name, request))
            return rvcamif_codes::BadArgument;
        return CustomGet(handle, rvcamvd::CustomRegistry, value, request);
    });
}

RVCAMIF_EXPORT LONG DS2WDM_Set_Registry(DS2WDM_HANDLE handle, const char *name, LONG value)
{
    return Guarded([&] {
        CustomCameraProperty request{};
        if (!NameFits(name, request))
            return rvcamif_codes::BadArgument;
        return CustomSetValue(handle, rvcamvd::CustomRegistry, value, request);
    });
}

RVCAMIF_EXPORT LONG DS2WDM_GetCustomControlGUID(GUID *out)
{
    if (out == nullptr)
        return rvcamif_codes::BadArgument;
    *out = customSet;
    return rvcamif_codes::Ok;
}

// Takes effect for every handle in the process, those already bound included, since Custom reads
// the identifier at each request. The caller's GUID is copied and need not outlive the call.
RVCAMIF_EXPORT LONG DS2WDM_SetCustomControlGUID(const GUID *in)
{
    if (in == nullptr)
        return rvcamif_codes::BadArgument;
    customSet = *in;
    return rvcamif_codes::Ok;
}

} // extern "C"
