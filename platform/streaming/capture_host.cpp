/*
 * Turns a client's calls on a camera into stream class requests and collects the answers. A client
 * lists or binds an adapter, agrees a format, opens a pin in it and then sets states, moves data
 * and asks for properties. Formats to open and properties are first checked against the adapter's
 * descriptor tables, and what fails there is not sent. Control requests and writes wait for their
 * event, so they can lend stack buffers to the request; a read comes back while still in flight
 * and therefore owns its buffers. A pin's stream pointer doubles as its open flag.
 */
#include "platform/streaming/capture_host.h"

#include <cstring>

#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/power_manager.h"
#include "platform/kernel/wdm.h"
#include "platform/registry/store.h"
#include "platform/registry/value.h"

namespace streaming {

namespace {

// Runs the caller's part as the host's process at passive level.
struct AsHost {
    // The process is entered before the level is set, in member order, and both are undone in
    // reverse at the end of the scope. Callers need a named object, since a temporary would end
    // before the request is sent.
    explicit AsHost(PEPROCESS process) : process_(process), irql_(PASSIVE_LEVEL) {}
    kernel::ProcessScope process_;
    kernel::IrqlScope irql_;
};

// Gives null both for an adapter without a descriptor and for a stream number past the last: with
// NumberOfStreams 1, stream 1 gives null. The result points into the adapter's own descriptor
// storage.
const HW_STREAM_INFORMATION *StreamInfo(Adapter *adapter, ULONG stream)
{
    const HW_STREAM_DESCRIPTOR *d = adapter->Descriptor();
    if (d == nullptr || stream >= d->StreamHeader.NumberOfStreams)
        return nullptr;
    return &d->StreamInfo[stream];
}

// Whether one of the stream's formats has the major format, subformat and
// specifier asked for.
bool Offers(const HW_STREAM_INFORMATION &info, const KSDATAFORMAT &asked)
{
    for (ULONG i = 0; i < info.NumberOfFormatArrayEntries; ++i) {
        const KSDATAFORMAT &f = *info.StreamFormatsArray[i];
        // Only the three identifiers are compared, so a range that differs in width or frame rate
        // still counts as offered; whether it can be met is left to the minidriver.
        if (f.MajorFormat == asked.MajorFormat && f.SubFormat == asked.SubFormat && f.Specifier == asked.Specifier)
            return true;
    }
    return false;
}

// Whether the stream takes the format or range a client gave: the record's
// own size may claim no more than was given (a range: exactly that), and the
// stream must offer its kind (for a format, a stream that lists none takes
// any). STATUS_INVALID_PARAMETER for a record that does not hold together or
// a stream that is not there, STATUS_NO_MATCH for one the stream does not
// offer.
NTSTATUS CheckAsked(Adapter *adapter, ULONG stream, std::span<const uint8_t> given, bool range)
{
    const HW_STREAM_INFORMATION *info = StreamInfo(adapter, stream);
    if (info == nullptr || given.size() < sizeof(KSDATAFORMAT))
        return STATUS_INVALID_PARAMETER;
    KSDATAFORMAT asked;
    std::memcpy(&asked, given.data(), sizeof asked);
    // A format of 200 bytes may claim 200 or less but not 201, while a range of that length must
    // claim exactly 200.
    if (range ? asked.FormatSize != given.size() : asked.FormatSize > given.size())
        return STATUS_INVALID_PARAMETER;
    // A range needs a listed format even on a stream that lists none; a plain format on such a
    // stream skips the comparison and passes.
    if ((range || info->NumberOfFormatArrayEntries != 0) && !Offers(*info, asked))
        return STATUS_NO_MATCH;
    return STATUS_SUCCESS;
}

// Cuts the last component, the instance, off a device path: USB\VID_F1C7&PID_401A\1 becomes
// USB\VID_F1C7&PID_401A. A path without a backslash is returned whole.
std::string HardwareIdOf(const std::string &instancePath)
{
    const size_t cut = instancePath.rfind('\\');
    return cut == std::string::npos ? instancePath : instancePath.substr(0, cut);
}

// Finds the item of a property in a minidriver's table of property sets, the
// first that answers it, and gives its set's index; STATUS_NOT_FOUND where
// no set has it, STATUS_INVALID_DEVICE_REQUEST where it has no handler for
// the way it is asked, STATUS_BUFFER_TOO_SMALL where the instance or the
// data is shorter than it takes.
NTSTATUS FindPropertyItem(const KSPROPERTY_SET *sets, ULONG count, const GUID &propertySet, ULONG id, bool set,
                          size_t instanceSize, size_t dataSize, ULONG &setIndex)
{
    const KSPROPERTY_ITEM *item = nullptr;
    // The search goes on past a set with the right identifier that lacks the property, so a table
    // may split one set over several entries. A null table counts as empty, and setIndex is
    // written only at a match.
    for (ULONG i = 0; sets != nullptr && i < count && item == nullptr; ++i) {
        if (!(*sets[i].Set == propertySet))
            continue;
        for (ULONG p = 0; p < sets[i].PropertiesCount && item == nullptr; ++p) {
            if (sets[i].PropertyItem[p].PropertyId == id) {
                item = &sets[i].PropertyItem[p];
                setIndex = i;
            }
        }
    }
    if (item == nullptr)
        return STATUS_NOT_FOUND;
    if ((set ? item->SetPropertyHandler : item->GetPropertyHandler) == nullptr)
        return STATUS_INVALID_DEVICE_REQUEST;
    // The instance must hold a whole KSPROPERTY even where the item asks for less, because
    // PropertyDescriptor copies one over its first bytes without checking again.
    if (instanceSize < std::max<size_t>(item->MinProperty, sizeof(KSPROPERTY)) || dataSize < item->MinData)
        return STATUS_BUFFER_TOO_SMALL;
    return STATUS_SUCCESS;
}

// A property request's descriptor, with the property's header written at the
// start of the instance bytes.
STREAM_PROPERTY_DESCRIPTOR PropertyDescriptor(bool set, const GUID &propertySet, ULONG id, ULONG setIndex,
                                              std::span<uint8_t> instance, std::span<uint8_t> data)
{
    // The header overwrites whatever the caller had there, so the minidriver sees the same
    // property that was checked. The descriptor only points at the two buffers, which must stay in
    // place until the request has completed.
    const KSPROPERTY property{propertySet, id, set ? KSPROPERTY_TYPE_SET : KSPROPERTY_TYPE_GET};
    std::memcpy(instance.data(), &property, sizeof property);
    return {reinterpret_cast<const KSPROPERTY *>(instance.data()), setIndex, data.data(),
            static_cast<ULONG>(instance.size()), static_cast<ULONG>(data.size())};
}

} // namespace

// The minidriver may still be writing into the buffers this object owns, so destruction blocks
// until the request ends. A read that nothing else completes must be cancelled before it is
// dropped.
Read::~Read()
{
    if (!finished_)
        Wait();
}

bool Read::Done() const { return KeReadStateEvent(&request_->done) != 0; }

// The first call waits and then copies the header and frame information out of the block the
// minidriver filled; later calls just give the status again. Until it has run, Header and data
// show nothing, even when Done is already true.
NTSTATUS Read::Wait()
{
    if (!finished_) {
        KeWaitForSingleObject(&request_->done, Executive, KernelMode, FALSE, nullptr);
        std::memcpy(&header_, headerBlock_.data(), sizeof header_);
        std::memcpy(&frameInfo_, headerBlock_.data() + sizeof(KSSTREAM_HEADER), sizeof frameInfo_);
        finished_ = true;
    }
    return request_->srb.Status;
}

void Read::Cancel()
{
    const AsHost as(process_);
    adapter_->Cancel(*request_);
}

std::span<const uint8_t> Read::data() const
{
    // DataUsed is the minidriver's figure and is capped at the buffer: 1200 claimed for a
    // 1000-byte read gives 1000 bytes.
    return std::span<const uint8_t>(buffer_).first(std::min<size_t>(header_.DataUsed, buffer_.size()));
}

Pin::~Pin()
{
    // The close status is lost here, so a caller that needs it calls Close itself.
    if (stream_ != nullptr)
        Close();
}

// The common path for requests without stream data: fill sets the command's fields, and the
// results are read out of the request block after completion. Because of the wait, fill may point
// the request at the caller's locals, as SendFormat and Property do.
NTSTATUS Pin::Control(SRB_COMMAND command, const std::function<void(HW_STREAM_REQUEST_BLOCK &)> &fill, ULONG *returned,
                      const std::function<void(const HW_STREAM_REQUEST_BLOCK &)> &answer)
{
    if (stream_ == nullptr)
        return STATUS_INVALID_HANDLE;
    const AsHost as(process_);
    auto request = adapter_->StreamRequest(stream_, command, false, fill);
    KeWaitForSingleObject(&request->done, Executive, KernelMode, FALSE, nullptr);
    if (returned != nullptr)
        *returned = request->srb.ActualBytesTransferred;
    // Called whatever the status is, and before the request block is freed on return, so answer
    // has to copy what it wants to keep.
    if (answer)
        answer(request->srb);
    return request->srb.Status;
}

NTSTATUS Pin::SetState(KSSTATE state)
{
    return Control(SRB_SET_STREAM_STATE,
                   [state](HW_STREAM_REQUEST_BLOCK &srb) { srb.CommandData.StreamState = state; });
}

NTSTATUS Pin::GetState(KSSTATE &state)
{
    // The out value is set on failure too: on a closed pin the callback does not run and state
    // becomes KSSTATE_STOP.
    KSSTATE answer = KSSTATE_STOP;
    const NTSTATUS status = Control(SRB_GET_STREAM_STATE, {}, nullptr, [&answer](const HW_STREAM_REQUEST_BLOCK &srb) {
        answer = srb.CommandData.StreamState;
    });
    state = answer;
    return status;
}

NTSTATUS Pin::IndicateMasterClock(HANDLE clock)
{
    return Control(SRB_INDICATE_MASTER_CLOCK,
                   [clock](HW_STREAM_REQUEST_BLOCK &srb) { srb.CommandData.MasterClockHandle = clock; });
}

NTSTATUS Pin::SendControl(SRB_COMMAND command) { return Control(command, {}); }

NTSTATUS Pin::SendFormat(SRB_COMMAND command, std::span<const uint8_t> format)
{
    std::vector<uint8_t> copy(format.begin(), format.end());
    // The length is tested first, so FormatSize is read only when a whole header is present. The
    // stream's own format list is not consulted here.
    if (copy.size() < sizeof(KSDATAFORMAT) ||
        reinterpret_cast<const KSDATAFORMAT *>(copy.data())->FormatSize > copy.size())
        return STATUS_INVALID_PARAMETER;
    return Control(command, [&copy](HW_STREAM_REQUEST_BLOCK &srb) {
        srb.CommandData.OpenFormat = reinterpret_cast<KSDATAFORMAT *>(copy.data());
    });
}

NTSTATUS Pin::GetProperty(const GUID &set, ULONG id, ULONG instanceSize, std::span<uint8_t> data, ULONG &returned)
{
    return Property(false, set, id, instanceSize, data, returned);
}

NTSTATUS Pin::SetProperty(const GUID &set, ULONG id, ULONG instanceSize, std::span<uint8_t> data)
{
    ULONG returned = 0;
    return Property(true, set, id, instanceSize, data, returned);
}

NTSTATUS Pin::Property(bool set, const GUID &propertySet, ULONG id, ULONG instanceSize, std::span<uint8_t> data,
                       ULONG &returned)
{
    returned = 0;
    if (stream_ == nullptr)
        return STATUS_INVALID_HANDLE;
    const HW_STREAM_INFORMATION *info = StreamInfo(adapter_, stream_->StreamNumber);
    ULONG setIndex = 0;
    if (const NTSTATUS found = FindPropertyItem(info != nullptr ? info->StreamPropertiesArray : nullptr,
                                                info != nullptr ? info->NumStreamPropArrayEntries : 0, propertySet, id,
                                                set, instanceSize, data.size(), setIndex);
        !NT_SUCCESS(found))
        return found;
    // The caller gives just a length; the bytes behind the property header go to the minidriver as
    // zeros.
    std::vector<uint8_t> instance(instanceSize, 0);
    STREAM_PROPERTY_DESCRIPTOR descriptor = PropertyDescriptor(set, propertySet, id, setIndex, instance, data);
    const NTSTATUS status = Control(
        set ? SRB_SET_STREAM_PROPERTY : SRB_GET_STREAM_PROPERTY,
        [&](HW_STREAM_REQUEST_BLOCK &srb) { srb.CommandData.PropertyInfo = &descriptor; }, &returned);
    // A minidriver never makes the client read past its own buffer.
    returned = std::min<ULONG>(returned, static_cast<ULONG>(data.size()));
    return status;
}

NTSTATUS Pin::Write(std::span<const uint8_t> bytes)
{
    if (stream_ == nullptr)
        return STATUS_INVALID_HANDLE;
    std::vector<uint8_t> buffer(bytes.begin(), bytes.end());
    KSSTREAM_HEADER header{};
    // Size covers the plain header alone, without the frame information a read adds. Header and
    // buffer are locals that the wait below keeps alive.
    header.Size = sizeof header;
    header.FrameExtent = static_cast<ULONG>(buffer.size());
    header.DataUsed = static_cast<ULONG>(buffer.size());
    header.Data = buffer.empty() ? nullptr : buffer.data();
    const AsHost as(process_);
    auto request = adapter_->StreamRequest(stream_, SRB_WRITE_DATA, true, [&header](HW_STREAM_REQUEST_BLOCK &srb) {
        srb.CommandData.DataBufferArray = &header;
        srb.NumberOfBuffers = 1;
    });
    KeWaitForSingleObject(&request->done, Executive, KernelMode, FALSE, nullptr);
    return request->srb.Status;
}

std::unique_ptr<Read> Pin::StartRead(ULONG bytes)
{
    std::unique_ptr<Read> read(new Read);
    read->adapter_ = adapter_;
    read->process_ = process_;
    read->buffer_.assign(bytes, 0);
    read->headerBlock_.assign(sizeof(KSSTREAM_HEADER) + sizeof(KS_FRAME_INFO), 0);
    if (stream_ == nullptr) {
        // Ended at once, as every call on a closed pin.
        read->request_ = std::make_unique<Request>();
        read->request_->srb.Status = STATUS_INVALID_HANDLE;
        read->request_->completed = true;
        // The event starts signalled, so Done is true and Wait returns at once; the zeroed header
        // block then makes data empty.
        KeInitializeEvent(&read->request_->done, NotificationEvent, TRUE);
        return read;
    }
    auto *header = reinterpret_cast<PKSSTREAM_HEADER>(read->headerBlock_.data());
    // Size tells the minidriver that the frame information follows the header. This block and the
    // frame buffer belong to the Read, so their addresses stay good after StartRead returns.
    header->Size = static_cast<ULONG>(read->headerBlock_.size());
    header->FrameExtent = bytes;
    header->Data = read->buffer_.data();
    auto *frame = reinterpret_cast<KS_FRAME_INFO *>(header + 1);
    frame->ExtendedHeaderSize = sizeof(KS_FRAME_INFO);
    const AsHost as(process_);
    read->request_ = adapter_->StreamRequest(stream_, SRB_READ_DATA, true, [header](HW_STREAM_REQUEST_BLOCK &srb) {
        srb.CommandData.DataBufferArray = header;
        srb.NumberOfBuffers = 1;
    });
    return read;
}

NTSTATUS Pin::Close()
{
    if (stream_ == nullptr)
        return STATUS_INVALID_HANDLE;
    const AsHost as(process_);
    const NTSTATUS status = adapter_->CloseStream(stream_);
    // Forgotten even when the close fails, so neither a second Close nor the destructor sends
    // another.
    stream_ = nullptr;
    return status;
}

CaptureHost::CaptureHost(const std::string &processName)
    : process_(kernel::Machine::Current().CreateProcess(processName))
{
}

std::vector<FilterEntry> CaptureHost::Filters(const GUID &category) const
{
    kernel::Machine &machine = kernel::Machine::Current();
    std::vector<FilterEntry> found;
    for (Adapter *adapter : Adapter::All()) {
        const HW_STREAM_DESCRIPTOR *d = adapter->Descriptor();
        if (!adapter->Started() || adapter->Removed() || d == nullptr || d->StreamHeader.Topology == nullptr)
            continue;
        const auto *topology = static_cast<const KSTOPOLOGY *>(d->StreamHeader.Topology);
        bool listed = false;
        for (ULONG i = 0; i < topology->CategoriesCount; ++i)
            listed = listed || topology->Categories[i] == category;
        if (!listed)
            continue;
        const std::string instance = machine.Pnp().InstancePath(adapter->PhysicalDevice());
        const auto name = machine.Registry().value("Machine\\System\\CurrentControlSet\\Enum\\" + instance,
                                                   "FriendlyName");
        const auto text = name ? name->AsString() : std::nullopt;
        found.push_back({text ? registry::ToUtf8(*text) : HardwareIdOf(instance), HardwareIdOf(instance), adapter});
    }
    return found;
}

Adapter *CaptureHost::Bind(std::string_view hardwareId) const
{
    kernel::Machine &machine = kernel::Machine::Current();
    for (Adapter *adapter : Adapter::All()) {
        const std::string id = HardwareIdOf(machine.Pnp().InstancePath(adapter->PhysicalDevice()));
        if (adapter->Started() && !adapter->Removed() && registry::Store::SameName(id, hardwareId))
            return adapter;
    }
    return nullptr;
}

std::unique_ptr<Pin> CaptureHost::OpenPin(Adapter *adapter, ULONG stream, std::span<const uint8_t> format,
                                          NTSTATUS &status)
{
    status = CheckAsked(adapter, stream, format, false);
    if (!NT_SUCCESS(status))
        return nullptr;
    std::unique_ptr<Pin> pin(new Pin);
    pin->adapter_ = adapter;
    pin->process_ = process_;
    // The pin keeps this copy for its whole life, so the address handed to OpenStream does not go
    // stale while the stream is open.
    pin->format_.assign(format.begin(), format.end());
    const AsHost as(process_);
    pin->stream_ = adapter->OpenStream(stream, reinterpret_cast<KSDATAFORMAT *>(pin->format_.data()), status);
    if (pin->stream_ == nullptr)
        return nullptr;
    return pin;
}

std::unique_ptr<Pin> CaptureHost::OpenRunning(Adapter *adapter, ULONG stream, std::span<const uint8_t> range,
                                              std::vector<uint8_t> &format, NTSTATUS &status)
{
    format = Intersect(adapter, stream, range, status);
    if (format.size() < sizeof(KS_DATAFORMAT_VIDEOINFOHEADER)) {
        // A success that gave no video format did not do its work.
        if (NT_SUCCESS(status))
            status = STATUS_UNSUCCESSFUL;
        return nullptr;
    }
    std::unique_ptr<Pin> pin = OpenPin(adapter, stream, format, status);
    // The stream goes through pause on its way from stop to run, one step at a time; run is not
    // sent if pause fails.
    if (pin && NT_SUCCESS(status))
        status = pin->SetState(KSSTATE_PAUSE);
    if (pin && NT_SUCCESS(status))
        status = pin->SetState(KSSTATE_RUN);
    // Dropping the pin closes the stream it opened, while status keeps the error of the step that
    // failed.
    if (!pin || !NT_SUCCESS(status))
        return nullptr;
    return pin;
}

std::vector<std::vector<uint8_t>> Rgb24Ranges(const Adapter &adapter, ULONG stream)
{
    std::vector<std::vector<uint8_t>> ranges;
    const HW_STREAM_DESCRIPTOR *d = adapter.Descriptor();
    if (d == nullptr || d->StreamHeader.NumberOfStreams <= stream)
        return ranges;
    const HW_STREAM_INFORMATION &pin = d->StreamInfo[stream];
    for (ULONG i = 0; i < pin.NumberOfFormatArrayEntries; ++i) {
        const KSDATAFORMAT *f = pin.StreamFormatsArray[i];
        // The size must match exactly because that many bytes are copied from the entry, and
        // because Intersect takes a range only if its size field equals its length.
        if (f != nullptr && f->FormatSize == sizeof(KS_DATARANGE_VIDEO) && f->MajorFormat == ks::MediaTypeVideo &&
            f->SubFormat == ks::SubtypeRgb24 && f->Specifier == ks::FormatVideoInfo) {
            const auto *bytes = reinterpret_cast<const uint8_t *>(f);
            ranges.emplace_back(bytes, bytes + sizeof(KS_DATARANGE_VIDEO));
        }
    }
    return ranges;
}

std::vector<uint8_t> CaptureHost::Intersect(Adapter *adapter, ULONG stream, std::span<const uint8_t> range,
                                            NTSTATUS &status)
{
    status = CheckAsked(adapter, stream, range, true);
    if (!NT_SUCCESS(status))
        return {};
    std::vector<uint8_t> rangeCopy(range.begin(), range.end());
    const auto *copy = reinterpret_cast<const KSDATARANGE *>(rangeCopy.data());
    const AsHost as(process_);
    // The size first, then the format.
    ULONG needed = 0;
    // With a null buffer of size 0 the minidriver is asked only for the length, which it reports
    // as the transferred count.
    STREAM_DATA_INTERSECT_INFO query{stream, copy, nullptr, 0};
    status = adapter->AdapterRequest(
        SRB_GET_DATA_INTERSECTION, [&](HW_STREAM_REQUEST_BLOCK &srb) { srb.CommandData.IntersectInfo = &query; },
        &needed);
    // STATUS_BUFFER_OVERFLOW is the expected answer here. Any other status is passed on with an
    // empty result, which can be a success without a format; OpenRunning turns that one into a
    // failure.
    if (status != STATUS_BUFFER_OVERFLOW)
        return {};
    if (needed < sizeof(KSDATAFORMAT)) {
        status = STATUS_INVALID_PARAMETER;
        return {};
    }
    std::vector<uint8_t> format(needed, 0);
    STREAM_DATA_INTERSECT_INFO answer{stream, copy, format.data(), needed};
    ULONG written = 0;
    status = adapter->AdapterRequest(
        SRB_GET_DATA_INTERSECTION, [&](HW_STREAM_REQUEST_BLOCK &srb) { srb.CommandData.IntersectInfo = &answer; },
        &written);
    if (!NT_SUCCESS(status))
        return {};
    // Only what the minidriver wrote, never past the buffer.
    format.resize(std::min<size_t>(written, format.size()));
    return format;
}

NTSTATUS CaptureHost::EnableDeviceEvent(Adapter *adapter, const GUID &set, ULONG id, bool enable)
{
    const AsHost as(process_);
    return adapter->EnableEvent(set, id, enable);
}

NTSTATUS CaptureHost::GetDeviceProperty(Adapter *adapter, const GUID &set, ULONG id, std::span<uint8_t> instance,
                                        std::span<uint8_t> data, ULONG &returned)
{
    return DeviceProperty(false, adapter, set, id, instance, data, returned);
}

NTSTATUS CaptureHost::SetDeviceProperty(Adapter *adapter, const GUID &set, ULONG id, std::span<uint8_t> instance,
                                        std::span<uint8_t> data, ULONG &returned)
{
    return DeviceProperty(true, adapter, set, id, instance, data, returned);
}

NTSTATUS CaptureHost::DeviceProperty(bool set, Adapter *adapter, const GUID &propertySet, ULONG id,
                                     std::span<uint8_t> instance, std::span<uint8_t> data, ULONG &returned)
{
    returned = 0;
    // A null adapter gives a null table and ends in STATUS_NOT_FOUND before the adapter is used
    // below.
    const HW_STREAM_DESCRIPTOR *d = adapter != nullptr ? adapter->Descriptor() : nullptr;
    ULONG setIndex = 0;
    if (const NTSTATUS found = FindPropertyItem(
            d != nullptr ? static_cast<const KSPROPERTY_SET *>(d->StreamHeader.DevicePropertiesArray) : nullptr,
            d != nullptr ? d->StreamHeader.NumDevPropArrayEntries : 0, propertySet, id, set, instance.size(),
            data.size(), setIndex);
        !NT_SUCCESS(found))
        return found;
    // When instance and data are one buffer, the header written here also overwrites the start of
    // the data.
    STREAM_PROPERTY_DESCRIPTOR descriptor = PropertyDescriptor(set, propertySet, id, setIndex, instance, data);
    const AsHost as(process_);
    const NTSTATUS status = adapter->AdapterRequest(
        set ? SRB_SET_DEVICE_PROPERTY : SRB_GET_DEVICE_PROPERTY,
        [&](HW_STREAM_REQUEST_BLOCK &srb) { srb.CommandData.PropertyInfo = &descriptor; }, &returned);
    // A claim of 8 bytes for a 4-byte buffer is reported as 4, so the caller can take that many
    // from data.
    returned = std::min<ULONG>(returned, static_cast<ULONG>(data.size()));
    return status;
}

NTSTATUS CaptureHost::SetDevicePower(Adapter *adapter, DEVICE_POWER_STATE state)
{
    return kernel::Machine::Current().Power().SetDevicePower(adapter->PhysicalDevice(), state);
}

} // namespace streaming
