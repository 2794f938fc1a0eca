/*
 * Joins the capture classes to the emulated machine. The enumerator turns interface paths into
 * monikers whose closures carry a process and a path; binding one runs OpenProxyFilter, which
 * opens a handle and gives it to a ProxyFilter to use and close. The current machine is looked up
 * at each step instead of being kept, because COM references can outlast it. The fault switches
 * live here too and are read when a class is created or a category enumerated.
 */
#include "platform/filters/proxy.h"

#include <algorithm>
#include <cctype>

#include "platform/com/apartment.h"
#include "platform/filters/capture_filter.h"
#include "platform/filters/faults.h"
#include "platform/filters/graph.h"
#include "platform/filters/monikers.h"
#include "platform/filters/pin_stream.h"
#include "platform/kernel/interfaces.h"
#include "platform/kernel/io_manager.h"
#include "platform/kernel/machine.h"
#include "platform/registry/value.h"
#include "platform/streaming/ks.h"
#include "platform/streaming/ks_filter.h"
#include "platform/streaming/ks_property.h"

namespace filters {

namespace {

// Its capture stream is the device's capture pin (pin_stream.h).
class ProxyFilter : public CaptureFilter {
public:
    // Takes over the handle, which the destructor closes. The handle serves the property requests,
    // while the stream is given the path.
    ProxyFilter(PEPROCESS process, kernel::Handle handle, std::u16string path)
        : process_(process), handle_(handle), stream_(std::move(path))
    {
    }

    HRESULT Start() override { return stream_.StartStream(); }
    HRESULT Stop() override { return stream_.StopStream(); }
    HRESULT Read(VideoFrame *frame) override { return frame == nullptr ? com::E_POINTER : stream_.ReadFrame(*frame); }

protected:
    ~ProxyFilter() override
    {
        // Stops the stream before the handle is closed, and does so whether or not Start was ever
        // called.
        stream_.StopStream();
        // The machine may have ended before the last reference went.
        if (kernel::Machine *machine = kernel::Machine::CurrentOrNone())
            machine->Io().Close(process_, handle_);
    }

    NTSTATUS SendProperty(std::span<const uint8_t> request, std::span<uint8_t> data, ULONG &returned) override
    {
        kernel::Machine *machine = kernel::Machine::CurrentOrNone();
        if (machine == nullptr)
            return STATUS_DEVICE_REMOVED;
        const kernel::IoResult result = machine->Io().DeviceControl(process_, handle_, IOCTL_KS_PROPERTY, request,
                                                                    data);
        // Filled in whatever the status, so a size reported along with a failure still reaches the
        // caller. Without a machine it is left untouched.
        returned = static_cast<ULONG>(result.information);
        return result.status;
    }

private:
    PEPROCESS process_;
    kernel::Handle handle_;
    PinStream stream_;
};

std::optional<std::u16string> FriendlyNameOf(kernel::Machine &machine, const std::string &path)
{
    // A missing value and one that is not a string both give an empty result.
    const auto value = machine.Registry().value(streaming::FilterInterfaceKey(path), "FriendlyName");
    return value ? value->AsString() : std::nullopt;
}

// A user-mode path of one class as the path of another class of the same
// device and reference.
std::string InClass(const std::string &path, const GUID &from, const GUID &to)
{
    std::string text = path;
    const std::string fromText = kernel::GuidText(from);
    // Replaces the last occurrence only, keeping the text before and after it. A path without the
    // identifier comes back unchanged.
    const size_t at = text.rfind(fromText);
    if (at != std::string::npos)
        text.replace(at, fromText.size(), kernel::GuidText(to));
    return text;
}

bool SameText(const std::string &a, const std::string &b)
{
    // Texts of different length are unequal. The cast to uint8_t matters because tolower is
    // undefined for negative char values.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y)); });
}

class SystemDeviceEnum : public com::Object<ICreateDevEnum> {
public:
    HRESULT CreateClassEnumerator(const GUID &category, IEnumMoniker **out, ULONG) override
    {
        if (out == nullptr)
            return com::E_POINTER;
        *out = nullptr;
        if (faults().category)
            return com::E_FAIL;
        kernel::Machine *machine = kernel::Machine::CurrentOrNone();
        // S_FALSE is a success code, yet it comes with a null enumerator, so callers must compare
        // with S_OK and not just test for failure.
        if (machine == nullptr || !(category == CLSID_VideoInputDeviceCategory))
            return com::S_FALSE;
        // Made at the first enumeration that gets this far and reused afterwards, so all filters
        // bound from this enumerator's monikers share one process.
        if (process_ == nullptr)
            process_ = machine->CreateProcess("filtergraph");
        const auto video = machine->Interfaces().Paths(ks::CategoryVideo);
        std::vector<com::Ptr<IMoniker>> monikers;
        // Keeps the capture interfaces that also appear in the video class, in the order of the
        // capture list. A sound device that only captures has no video path and is passed over.
        for (const std::string &path : machine->Interfaces().Paths(ks::CategoryCapture)) {
            const std::string asVideo = InClass(path, ks::CategoryCapture, ks::CategoryVideo);
            if (std::none_of(video.begin(), video.end(), [&](const std::string &v) { return SameText(v, asVideo); }))
                continue;
            // Copied to a local so that the closure captures the value and not this: a moniker may
            // be bound after the enumerator is gone.
            PEPROCESS process = process_;
            const std::u16string wide = registry::ToUtf16(path);
            monikers.emplace_back(
                new DeviceMoniker(FriendlyNameOf(*machine, path), [process, wide](const GUID &wanted, void **filter) {
                    return OpenProxyFilter(process, wide, wanted, filter);
                }));
        }
        return Enumerate(std::move(monikers), out);
    }

private:
    PEPROCESS process_ = nullptr;
};

template <class C, class I>
com::ClassFactory FactoryOf(std::atomic<bool> Faults::*fault)
{
    // The member pointer picks the switch at registration, but its value is read at each creation,
    // so a test can turn it on and off later.
    return [fault](const GUID &wanted, void **out) {
        if (faults().*fault)
            return com::E_FAIL;
        // Ptr holds the creation reference and drops it on return. If QueryInterface fails, that
        // destroys the object.
        com::Ptr<I> object(new C);
        return object->QueryInterface(wanted, out);
    };
}

const com::ClassRegistration
    SystemDeviceEnumClass(CLSID_SystemDeviceEnum,
                          FactoryOf<SystemDeviceEnum, ICreateDevEnum>(&Faults::deviceEnumerator));
const com::ClassRegistration GraphBuilder(CLSID_CaptureGraphBuilder2,
                                          FactoryOf<CaptureGraphBuilder, ICaptureGraphBuilder2>(&Faults::graphBuilder));

} // namespace

HRESULT OpenProxyFilter(PEPROCESS process, std::u16string_view path, const GUID &wanted, void **out)
{
    if (out == nullptr)
        return com::E_POINTER;
    *out = nullptr;
    kernel::Machine *machine = kernel::Machine::CurrentOrNone();
    if (machine == nullptr)
        return com::VFW_E_NOT_FOUND;
    const auto opened = machine->Io().Open(process, path);
    if (!NT_SUCCESS(opened.status))
        return ResultOf(opened.status);
    // From here the filter owns the handle, so a failing QueryInterface below also closes it when
    // the last reference goes.
    com::Ptr<PropertyFilter> filter(new ProxyFilter(process, opened.handle, std::u16string(path)));
    filter->AddPlugins();
    return filter->QueryInterface(wanted, out);
}

Faults &faults()
{
    // Built on first use, so a caller gets a constructed object whatever the order in which the
    // library's globals are set up.
    static Faults switches;
    return switches;
}

FaultScope::FaultScope(bool graphBuilder, bool deviceEnumerator, bool category)
{
    // Writes all three switches, even those given as false, so an inner scope overrides an outer
    // one.
    faults().graphBuilder = graphBuilder;
    faults().deviceEnumerator = deviceEnumerator;
    faults().category = category;
}

FaultScope::~FaultScope()
{
    // Sets the switches to false instead of restoring earlier values, so scopes do not nest.
    // graphBuilderV1, which the constructor leaves alone, is cleared as well.
    faults().graphBuilder = false;
    faults().graphBuilderV1 = false;
    faults().deviceEnumerator = false;
    faults().category = false;
}

} // namespace filters
