#pragma once

// A small function driver on the generic layer, for the layer's own tests:
// one queue whose start routine records each request and either completes it
// at once or keeps it current until the test ends it; start, stop and
// remove routines and the optional vetoes as the test sets them. The rig
// plugs a simulated USB device into a bus and adds the driver above it.

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "idcard/driver/generic.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/usb/bus.h"

namespace generic::testing {

struct Hooks {
    ULONG options = 0;
    NTSTATUS startStatus = STATUS_SUCCESS;
    bool refuseStop = false;
    bool refuseRemove = false;
    bool refuseQueryPower = false;
    bool holdRequests = false;
    std::mutex mutex;
    std::vector<std::string> log; // "start", "stop started", "stop not started", "remove", "io"
    std::deque<PIRP> current;     // requests the start routine keeps
};

// What a request to the queue meets.
enum class Probe { Runs, Waits, Refused };

class GenericRig {
public:
    GenericRig(Hooks &hooks, usb::PortOptions port = {});
    ~GenericRig();
    GenericRig(const GenericRig &) = delete;
    GenericRig &operator=(const GenericRig &) = delete;

    NTSTATUS Pnp(kernel::PnpRequest request);
    std::vector<NTSTATUS> Play(const std::vector<kernel::PnpRequest> &script);

    // A read sent to the device; its status once it completed.
    struct Request {
        PIRP irp;
        KEVENT done;
        bool Finished() const;
        NTSTATUS Wait();
    };
    std::unique_ptr<Request> Read(PFILE_OBJECT file = nullptr);
    void EndRequest(Request &request);
    // Ends the oldest request the start routine kept.
    void CompleteCurrent(NTSTATUS status);
    // Sends a read and reports what it met; a waiting one is cleaned up.
    Probe RunProbe();

    std::vector<std::string> Log();
    bool Removed() const { return removed_; }

    usb::Bus bus;
    PDEVICE_OBJECT pdo = nullptr;
    PDEVICE_OBJECT fdo = nullptr;
    GenericExtension *pdx = nullptr;
    RequestQueue *queue = nullptr;

private:
    Hooks &hooks_;
    PDRIVER_OBJECT driver_ = nullptr;
    bool removed_ = false;
};

} // namespace generic::testing
