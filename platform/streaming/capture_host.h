#pragma once

// The capture host: what a capture client does with a camera's filter,
// played in the caller's thread at passive level as its own simulated
// process. It lists the filters of a category by friendly name, binds one
// by hardware id, opens a pin with a format (checked against the pin's
// formats), asks the minidriver for the format within a range (data
// intersection), sets its state, reads frames, writes, cancels reads,
// reads and writes properties (the pin's property tables are enforced
// before the minidriver sees the request: unknown id, short buffer, wrong
// direction), enables device events and indicates the master clock.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/kernel/machine.h"
#include "platform/streaming/adapter.h"

#pragma GCC visibility push(default)

namespace streaming {

struct FilterEntry {
    std::string friendlyName;
    std::string hardwareId; // "USB\VID_F1C7&PID_401A"
    Adapter *adapter;
};

class Read {
public:
    ~Read();
    Read(const Read &) = delete;
    Read &operator=(const Read &) = delete;

    bool Done() const;
    // The read's status once it completed (an untimed wait, under the
    // machine's watchdog).
    NTSTATUS Wait();
    void Cancel();
    const KSSTREAM_HEADER &Header() const { return header_; }
    const KS_FRAME_INFO &FrameInfo() const { return frameInfo_; }
    // The bytes the minidriver said it filled.
    std::span<const uint8_t> data() const;

private:
    friend class Pin;
    Read() = default;

    Adapter *adapter_ = nullptr;
    PEPROCESS process_ = nullptr;
    std::unique_ptr<Request> request_;
    std::vector<uint8_t> buffer_;
    KSSTREAM_HEADER header_{};
    KS_FRAME_INFO frameInfo_{};
    // The header with its media-specific part, as the minidriver sees it.
    std::vector<uint8_t> headerBlock_;
    bool finished_ = false;
};

class Pin {
public:
    ~Pin();
    Pin(const Pin &) = delete;
    Pin &operator=(const Pin &) = delete;

    ULONG Stream() const { return stream_->StreamNumber; }
    NTSTATUS SetState(KSSTATE state);
    NTSTATUS GetState(KSSTATE &state);
    NTSTATUS IndicateMasterClock(HANDLE clock);
    // Any other stream control request, without data.
    NTSTATUS SendControl(SRB_COMMAND command);
    // A stream control request that carries a data format (a proposal or
    // a change of the pin's format).
    NTSTATUS SendFormat(SRB_COMMAND command, std::span<const uint8_t> format);
    // A get request of the property; the bytes returned in returned.
    NTSTATUS GetProperty(const GUID &set, ULONG id, ULONG instanceSize, std::span<uint8_t> data, ULONG &returned);
    NTSTATUS SetProperty(const GUID &set, ULONG id, ULONG instanceSize, std::span<uint8_t> data);
    std::unique_ptr<Read> StartRead(ULONG bytes);
    // A write of the bytes, waited for.
    NTSTATUS Write(std::span<const uint8_t> bytes);
    // Closes the stream; further calls fail.
    NTSTATUS Close();
    // Forgets the stream of an adapter that went with its device, which
    // freed it: nothing is left to close.
    void Abandon() { stream_ = nullptr; }

private:
    friend class CaptureHost;
    Pin() = default;
    NTSTATUS Property(bool set, const GUID &propertySet, ULONG id, ULONG instanceSize, std::span<uint8_t> data,
                      ULONG &returned);
    NTSTATUS Control(SRB_COMMAND command, const std::function<void(HW_STREAM_REQUEST_BLOCK &)> &fill,
                     ULONG *returned = nullptr,
                     const std::function<void(const HW_STREAM_REQUEST_BLOCK &)> &answer = {});

    Adapter *adapter_ = nullptr;
    PEPROCESS process_ = nullptr;
    PHW_STREAM_OBJECT stream_ = nullptr;
    std::vector<uint8_t> format_;
};

// The pin's RGB24 video ranges (KS_DATARANGE_VIDEO, as a client sends them),
// in the pin's order.
std::vector<std::vector<uint8_t>> Rgb24Ranges(const Adapter &adapter, ULONG stream);

class CaptureHost {
public:
    explicit CaptureHost(const std::string &processName = "capturehost");

    std::vector<FilterEntry> Filters(const GUID &category) const;
    // The started adapter of that hardware id; none when there is none.
    Adapter *Bind(std::string_view hardwareId) const;
    // None, with the status, when the format is not one of the pin's or the
    // minidriver refuses the open.
    std::unique_ptr<Pin> OpenPin(Adapter *adapter, ULONG stream, std::span<const uint8_t> format, NTSTATUS &status);
    // The format the minidriver would open for the range on that pin: none,
    // with the status, when the range names none of the pin's formats or
    // the minidriver has none within it.
    std::vector<uint8_t> Intersect(Adapter *adapter, ULONG stream, std::span<const uint8_t> range, NTSTATUS &status);
    // The pin opened in the format the minidriver gives for the range (out:
    // format) and set running; none, with the status, when any step fails.
    std::unique_ptr<Pin> OpenRunning(Adapter *adapter, ULONG stream, std::span<const uint8_t> range,
                                     std::vector<uint8_t> &format, NTSTATUS &status);
    NTSTATUS EnableDeviceEvent(Adapter *adapter, const GUID &set, ULONG id, bool enable);
    // A property request on the filter itself, checked against the device
    // property table as pin properties are against the pin's. The instance
    // is the request's whole property record: the host writes the set, id
    // and direction into its first bytes. Instance and data may be one
    // buffer, as some property records are sent.
    NTSTATUS GetDeviceProperty(Adapter *adapter, const GUID &set, ULONG id, std::span<uint8_t> instance,
                               std::span<uint8_t> data, ULONG &returned);
    NTSTATUS SetDeviceProperty(Adapter *adapter, const GUID &set, ULONG id, std::span<uint8_t> instance,
                               std::span<uint8_t> data, ULONG &returned);
    // Plug and Play and power as the system sends them.
    NTSTATUS SetDevicePower(Adapter *adapter, DEVICE_POWER_STATE state);

    PEPROCESS Process() const { return process_; }

private:
    NTSTATUS DeviceProperty(bool set, Adapter *adapter, const GUID &propertySet, ULONG id, std::span<uint8_t> instance,
                            std::span<uint8_t> data, ULONG &returned);

    PEPROCESS process_;
};

} // namespace streaming

#pragma GCC visibility pop
