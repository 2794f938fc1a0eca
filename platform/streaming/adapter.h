#pragma once

// The stream class's record of one adapter (one camera device): the
// minidriver's extension, its stream information, the open streams and the
// requests in flight. The capture host drives it; the class's own device
// dispatch turns Plug and Play and power requests into adapter requests.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/sync.h"
#include "platform/streaming/stream_class.h"

#pragma GCC visibility push(default)

namespace streaming {

// One request with its extension; completion sets the event.
struct Request {
    HW_STREAM_REQUEST_BLOCK srb{};
    KEVENT done{};
    bool completed = false;
    // The minidriver's handler has returned: from then on the ticker
    // counts the request's time-out, which the handler set.
    bool accepted = false;
    std::vector<uint8_t> extension;
};

class Adapter {
public:
    Adapter(const HW_INITIALIZATION_DATA &init, PDEVICE_OBJECT fdo, PDEVICE_OBJECT pdo, PDEVICE_OBJECT lower);
    ~Adapter();
    Adapter(const Adapter &) = delete;
    Adapter &operator=(const Adapter &) = delete;

    static Adapter *OfExtension(PVOID hwDeviceExtension);
    static Adapter *OfDevice(PDEVICE_OBJECT fdo);
    // Every adapter of the machine, oldest first.
    static std::vector<Adapter *> All();

    PDEVICE_OBJECT PhysicalDevice() const { return pdo_; }
    PDEVICE_OBJECT ClassDevice() const { return fdo_; }
    PDEVICE_OBJECT LowerDevice() const { return lower_; }
    PVOID Extension() const { return extension_; }
    const HW_INITIALIZATION_DATA &Init() const { return init_; }
    bool Started() const;
    // Surprise removal: the device is gone though the adapter lives on
    // until the removal.
    void MarkRemoved();
    bool Removed() const;
    // A stop: the minidriver was uninitialised; a start initialises it again.
    void Stop();
    // Ends the requests still pending with the status, the stream's or
    // (none) every stream's, as the class does when the minidriver leaves
    // them at a close or a removal.
    void EndPending(PHW_STREAM_OBJECT stream, NTSTATUS status);
    const HW_STREAM_DESCRIPTOR *Descriptor() const
    {
        return descriptor_.empty() ? nullptr : reinterpret_cast<const HW_STREAM_DESCRIPTOR *>(descriptor_.data());
    }

    // An adapter request, sent and waited for; its status (and the bytes
    // the minidriver says it transferred).
    NTSTATUS AdapterRequest(SRB_COMMAND command, const std::function<void(HW_STREAM_REQUEST_BLOCK &)> &fill = {},
                            ULONG *transferred = nullptr);
    NTSTATUS Start();
    // The minidriver's stream object of an open stream.
    PHW_STREAM_OBJECT OpenStream(ULONG number, KSDATAFORMAT *format, NTSTATUS &status);
    NTSTATUS CloseStream(PHW_STREAM_OBJECT stream);

    // A stream request, sent; the caller waits for it (Request::done) and
    // frees it with finish().
    std::unique_ptr<Request> StreamRequest(PHW_STREAM_OBJECT stream, SRB_COMMAND command, bool data,
                                           const std::function<void(HW_STREAM_REQUEST_BLOCK &)> &fill = {});
    void Finish(std::unique_ptr<Request> request);
    void Cancel(Request &request);

    // Completions from the minidriver's notifications.
    void Complete(PHW_STREAM_REQUEST_BLOCK srb);
    void SignalEvent(const GUID &set, ULONG id);
    size_t Signalled(const GUID &set, ULONG id) const;
    NTSTATUS EnableEvent(const GUID &set, ULONG id, bool enable);

    // The one-second ticker's work: counts time-outs down.
    void Tick();
    // The minidriver's time-out handler calls so far.
    size_t Timeouts() const;

private:
    PHW_STREAM_REQUEST_BLOCK Prepare(Request &request, SRB_COMMAND command);
    static void TickDpc(PKDPC dpc, PVOID context, PVOID, PVOID);

    HW_INITIALIZATION_DATA init_;
    PDEVICE_OBJECT fdo_;
    PDEVICE_OBJECT pdo_;
    PDEVICE_OBJECT lower_;
    std::vector<uint8_t> extensionBlock_;
    PVOID extension_;
    std::vector<uint8_t> descriptor_;
    mutable std::recursive_mutex mutex_;
    bool started_ = false;
    bool removed_ = false;
    std::vector<Request *> pending_;
    std::map<PHW_STREAM_OBJECT, std::vector<uint8_t>> streams_;
    std::map<std::pair<std::string, ULONG>, size_t> signalled_;
    size_t timeouts_ = 0;
    KTIMER ticker_{};
    KDPC tickerDpc_{};
};

} // namespace streaming

#pragma GCC visibility pop
