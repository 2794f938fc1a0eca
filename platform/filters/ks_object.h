#pragma once

// A filter's kernel object and the device requests sent on it. IKsObject
// hands out the object a filter was opened on; DeviceIoControl on it
// completes at once or, with an overlapped record, may leave the request
// pending (false, last error ERROR_IO_PENDING) and signal the record's
// event when it ends; GetOverlappedResult collects the outcome, waiting
// when asked. SyncDeviceIoControl is the pattern of callers that want one
// result: their own event, the request, a wait when it pends.

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/com/unknown.h"
#include "platform/kernel/types.h"
#include "platform/streaming/ks_property.h"
#include "platform/win32/last_error.h"

#pragma GCC visibility push(default)

namespace filters {

using com::HRESULT;

// A manual-reset event, made unsignalled.
class IoEvent {
public:
    void Set();
    void Reset();
    void Wait();
    bool Signalled() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool signalled_ = false;
};

// Null, with the reason as the last error, when no event can be made
// (the failure switch below).
std::unique_ptr<IoEvent> CreateIoEvent();
// Event creation fails while one lives.
class IoEventFailure {
public:
    IoEventFailure();
    ~IoEventFailure();
    IoEventFailure(const IoEventFailure &) = delete;
    IoEventFailure &operator=(const IoEventFailure &) = delete;
};

struct OVERLAPPED {
    ULONG error = 0; // the request's error number; ERROR_IO_PENDING while it runs
    ULONG bytes = 0; // moved to the output
    IoEvent *event = nullptr;
};

class KernelObject {
public:
    virtual ~KernelObject() = default;
    // True when the request ended well at once; false with the last error
    // set, ERROR_IO_PENDING when it will end on the overlapped record.
    virtual bool DeviceIoControl(ULONG code, const void *input, ULONG inputBytes, void *output, ULONG outputBytes,
                                 ULONG *returned, OVERLAPPED *overlapped) = 0;
};

// The outcome of a request left pending; with wait, after it ended. False
// with the request's error as the last error (ERROR_IO_INCOMPLETE without
// wait while it runs).
bool GetOverlappedResult(OVERLAPPED *overlapped, ULONG *returned, bool wait);

// A kernel status as the error number a program reads.
ULONG ErrorOfStatus(NTSTATUS status);

// The result of one request: S_OK, or the last error as a result code; a
// failure that leaves no last error is E_FAIL, never a success.
HRESULT SyncDeviceIoControl(KernelObject *object, ULONG code, const void *input, ULONG inputBytes, void *output,
                            ULONG outputBytes, ULONG *returned);

struct IKsObject : com::IUnknown {
    static constexpr GUID Iid = {0x423C13A2, 0x2070, 0x11D0, {0x9E, 0xF7, 0x00, 0xAA, 0x00, 0xA2, 0x16, 0xA1}};
    // Valid as long as the filter lives.
    virtual KernelObject *KsGetObjectHandle() = 0;

protected:
    ~IKsObject() = default;
};

} // namespace filters

#pragma GCC visibility pop
