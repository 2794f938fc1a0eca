#include "streaming/capture_host.h"

#include <cstring>

#include "kernel/pnp_manager.h"
#include "kernel/power_manager.h"
#include "kernel/wdm.h"
#include "registry/store.h"
#include "registry/value.h"

namespace streaming {

namespace {

// Runs the caller's part as the host's process at passive level.
struct AsHost {
    explicit AsHost(PEPROCESS process) : process_(process), irql_(PASSIVE_LEVEL) {}
    kernel::ProcessScope process_;
    kernel::IrqlScope irql_;
};

const HW_STREAM_INFORMATION *streamInfo(Adapter *adapter, ULONG stream)
{
    const HW_STREAM_DESCRIPTOR *d = adapter->descriptor();
    if (d == nullptr || stream >= d->StreamHeader.NumberOfStreams)
        return nullptr;
    return &d->StreamInfo[stream];
}

std::string hardwareIdOf(const std::string &instancePath)
{
    const size_t cut = instancePath.rfind('\\');
    return cut == std::string::npos ? instancePath : instancePath.substr(0, cut);
}

} // namespace

Read::~Read()
{
    if (!finished_)
        wait();
}

bool Read::done() const { return KeReadStateEvent(&request_->done) != 0; }

NTSTATUS Read::wait()
{
    if (!finished_) {
        KeWaitForSingleObject(&request_->done, Executive, KernelMode, FALSE, nullptr);
        std::memcpy(&header_, headerBlock_.data(), sizeof header_);
        std::memcpy(&frameInfo_, headerBlock_.data() + sizeof(KSSTREAM_HEADER), sizeof frameInfo_);
        finished_ = true;
    }
    return request_->srb.Status;
}

void Read::cancel()
{
    const AsHost as(process_);
    adapter_->cancel(*request_);
}

std::span<const uint8_t> Read::data() const
{
    return std::span<const uint8_t>(buffer_).first(std::min<size_t>(header_.DataUsed, buffer_.size()));
}

Pin::~Pin()
{
    if (stream_ != nullptr)
        close();
}

NTSTATUS Pin::control(SRB_COMMAND command, const std::function<void(HW_STREAM_REQUEST_BLOCK &)> &fill, ULONG *returned,
                      const std::function<void(const HW_STREAM_REQUEST_BLOCK &)> &answer)
{
    if (stream_ == nullptr)
        return STATUS_INVALID_HANDLE;
    const AsHost as(process_);
    auto request = adapter_->streamRequest(stream_, command, false, fill);
    KeWaitForSingleObject(&request->done, Executive, KernelMode, FALSE, nullptr);
    if (returned != nullptr)
        *returned = request->srb.ActualBytesTransferred;
    if (answer)
        answer(request->srb);
    return request->srb.Status;
}

NTSTATUS Pin::setState(KSSTATE state)
{
    return control(SRB_SET_STREAM_STATE,
                   [state](HW_STREAM_REQUEST_BLOCK &srb) { srb.CommandData.StreamState = state; });
}

NTSTATUS Pin::getState(KSSTATE &state)
{
    KSSTATE answer = KSSTATE_STOP;
    const NTSTATUS status = control(SRB_GET_STREAM_STATE, {}, nullptr, [&answer](const HW_STREAM_REQUEST_BLOCK &srb) {
        answer = srb.CommandData.StreamState;
    });
    state = answer;
    return status;
}

NTSTATUS Pin::indicateMasterClock(HANDLE clock)
{
    return control(SRB_INDICATE_MASTER_CLOCK,
                   [clock](HW_STREAM_REQUEST_BLOCK &srb) { srb.CommandData.MasterClockHandle = clock; });
}

NTSTATUS Pin::getProperty(const GUID &set, ULONG id, ULONG instanceSize, std::span<uint8_t> data, ULONG &returned)
{
    returned = 0;
    const HW_STREAM_INFORMATION *info = streamInfo(adapter_, stream_->StreamNumber);
    const KSPROPERTY_ITEM *item = nullptr;
    ULONG setIndex = 0;
    for (ULONG i = 0; info != nullptr && i < info->NumStreamPropArrayEntries && item == nullptr; ++i) {
        const KSPROPERTY_SET &s = info->StreamPropertiesArray[i];
        if (!(*s.Set == set))
            continue;
        for (ULONG p = 0; p < s.PropertiesCount; ++p) {
            if (s.PropertyItem[p].PropertyId == id) {
                item = &s.PropertyItem[p];
                setIndex = i;
            }
        }
    }
    if (item == nullptr)
        return STATUS_NOT_FOUND;
    if (item->GetPropertyHandler == nullptr)
        return STATUS_INVALID_DEVICE_REQUEST;
    if (instanceSize < std::max<ULONG>(item->MinProperty, sizeof(KSPROPERTY)) || data.size() < item->MinData)
        return STATUS_BUFFER_TOO_SMALL;
    std::vector<uint8_t> instance(instanceSize, 0);
    KSPROPERTY property{set, id, KSPROPERTY_TYPE_GET};
    std::memcpy(instance.data(), &property, sizeof property);
    STREAM_PROPERTY_DESCRIPTOR descriptor{reinterpret_cast<const KSPROPERTY *>(instance.data()), setIndex, data.data(),
                                          instanceSize, static_cast<ULONG>(data.size())};
    return control(
        SRB_GET_STREAM_PROPERTY, [&](HW_STREAM_REQUEST_BLOCK &srb) { srb.CommandData.PropertyInfo = &descriptor; },
        &returned);
}

std::unique_ptr<Read> Pin::startRead(ULONG bytes)
{
    std::unique_ptr<Read> read(new Read);
    read->adapter_ = adapter_;
    read->process_ = process_;
    read->buffer_.assign(bytes, 0);
    read->headerBlock_.assign(sizeof(KSSTREAM_HEADER) + sizeof(KS_FRAME_INFO), 0);
    auto *header = reinterpret_cast<PKSSTREAM_HEADER>(read->headerBlock_.data());
    header->Size = static_cast<ULONG>(read->headerBlock_.size());
    header->FrameExtent = bytes;
    header->Data = read->buffer_.data();
    auto *frame = reinterpret_cast<KS_FRAME_INFO *>(header + 1);
    frame->ExtendedHeaderSize = sizeof(KS_FRAME_INFO);
    const AsHost as(process_);
    read->request_ = adapter_->streamRequest(stream_, SRB_READ_DATA, true, [header](HW_STREAM_REQUEST_BLOCK &srb) {
        srb.CommandData.DataBufferArray = header;
        srb.NumberOfBuffers = 1;
    });
    return read;
}

NTSTATUS Pin::close()
{
    if (stream_ == nullptr)
        return STATUS_INVALID_HANDLE;
    const AsHost as(process_);
    const NTSTATUS status = adapter_->closeStream(stream_);
    stream_ = nullptr;
    return status;
}

CaptureHost::CaptureHost(const std::string &processName)
    : process_(kernel::Machine::current().createProcess(processName))
{
}

std::vector<FilterEntry> CaptureHost::filters(const GUID &category) const
{
    kernel::Machine &machine = kernel::Machine::current();
    std::vector<FilterEntry> found;
    for (Adapter *adapter : Adapter::all()) {
        const HW_STREAM_DESCRIPTOR *d = adapter->descriptor();
        if (!adapter->started() || d == nullptr || d->StreamHeader.Topology == nullptr)
            continue;
        const auto *topology = static_cast<const KSTOPOLOGY *>(d->StreamHeader.Topology);
        bool listed = false;
        for (ULONG i = 0; i < topology->CategoriesCount; ++i)
            listed = listed || topology->Categories[i] == category;
        if (!listed)
            continue;
        const std::string instance = machine.pnp().instancePath(adapter->physicalDevice());
        const auto name = machine.registry().value("Machine\\System\\CurrentControlSet\\Enum\\" + instance,
                                                   "FriendlyName");
        const auto text = name ? name->asString() : std::nullopt;
        found.push_back({text ? registry::toUtf8(*text) : hardwareIdOf(instance), hardwareIdOf(instance), adapter});
    }
    return found;
}

Adapter *CaptureHost::bind(std::string_view hardwareId) const
{
    kernel::Machine &machine = kernel::Machine::current();
    for (Adapter *adapter : Adapter::all()) {
        const std::string id = hardwareIdOf(machine.pnp().instancePath(adapter->physicalDevice()));
        if (adapter->started() && registry::Store::Less{}(id, std::string(hardwareId)) == false &&
            registry::Store::Less{}(std::string(hardwareId), id) == false)
            return adapter;
    }
    return nullptr;
}

std::unique_ptr<Pin> CaptureHost::openPin(Adapter *adapter, ULONG stream, std::span<const uint8_t> format,
                                          NTSTATUS &status)
{
    const HW_STREAM_INFORMATION *info = streamInfo(adapter, stream);
    if (info == nullptr || format.size() < sizeof(KSDATAFORMAT)) {
        status = STATUS_INVALID_PARAMETER;
        return nullptr;
    }
    KSDATAFORMAT asked;
    std::memcpy(&asked, format.data(), sizeof asked);
    bool offered = info->NumberOfFormatArrayEntries == 0;
    for (ULONG i = 0; i < info->NumberOfFormatArrayEntries; ++i) {
        const KSDATAFORMAT &f = *info->StreamFormatsArray[i];
        offered = offered || (f.MajorFormat == asked.MajorFormat && f.SubFormat == asked.SubFormat &&
                              f.Specifier == asked.Specifier);
    }
    if (!offered) {
        status = STATUS_NO_MATCH;
        return nullptr;
    }
    std::unique_ptr<Pin> pin(new Pin);
    pin->adapter_ = adapter;
    pin->process_ = process_;
    pin->format_.assign(format.begin(), format.end());
    const AsHost as(process_);
    pin->stream_ = adapter->openStream(stream, reinterpret_cast<KSDATAFORMAT *>(pin->format_.data()), status);
    if (pin->stream_ == nullptr)
        return nullptr;
    return pin;
}

NTSTATUS CaptureHost::enableDeviceEvent(Adapter *adapter, const GUID &set, ULONG id, bool enable)
{
    const AsHost as(process_);
    return adapter->enableEvent(set, id, enable);
}

NTSTATUS CaptureHost::setDevicePower(Adapter *adapter, DEVICE_POWER_STATE state)
{
    return kernel::Machine::current().power().setDevicePower(adapter->physicalDevice(), state);
}

} // namespace streaming
