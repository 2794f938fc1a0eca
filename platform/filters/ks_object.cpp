/*
 * Carries device requests to their end and turns each ending into a last error or a result code.
 * SyncDeviceIoControl makes an event, sends the request with an overlapped record that points at
 * it and, if the request pends, has GetOverlappedResult wait and read the record. Failures travel
 * as the last error until LastErrorResult converts them, so no step between a failure and that
 * read may change it.
 */
#include "platform/filters/ks_object.h"

#include <atomic>

#include "platform/com/hresult.h"
#include "platform/kernel/status.h"
#include "platform/win32/last_error.h"

namespace filters {

namespace {
// A count, not a flag, so that IoEventFailure scopes can overlap: with two alive it is 2, and
// after one ends it is 1 and creation still fails.
std::atomic<int> eventFailures{0};
} // namespace

void IoEvent::Set()
{
    {
        const std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    changed_.notify_all();
}

void IoEvent::Reset()
{
    const std::lock_guard lock(mutex_);
    signalled_ = false;
}

// Returns at once if the event is already set, so a request that ends before the wait begins is
// not missed. The flag stays set until Reset.
void IoEvent::Wait()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return signalled_; });
}

bool IoEvent::Signalled() const
{
    const std::lock_guard lock(mutex_);
    return signalled_;
}

std::unique_ptr<IoEvent> CreateIoEvent()
{
    if (eventFailures.load() > 0) {
        win32::SetLastError(win32::ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return std::make_unique<IoEvent>();
}

IoEventFailure::IoEventFailure() { ++eventFailures; }
IoEventFailure::~IoEventFailure() { --eventFailures; }

bool GetOverlappedResult(OVERLAPPED *overlapped, ULONG *returned, bool wait)
{
    if (overlapped == nullptr || overlapped->event == nullptr) {
        win32::SetLastError(win32::ERROR_INVALID_PARAMETER);
        return false;
    }
    // The record's error and bytes are read only once the event is signalled; until then the
    // request may still be writing them.
    if (!overlapped->event->Signalled()) {
        if (!wait) {
            win32::SetLastError(win32::ERROR_IO_INCOMPLETE);
            return false;
        }
        overlapped->event->Wait();
    }
    // Stored before the error is looked at, so a failed request reports its byte count too.
    if (returned != nullptr)
        *returned = overlapped->bytes;
    if (overlapped->error != 0) {
        win32::SetLastError(overlapped->error);
        return false;
    }
    return true;
}

ULONG ErrorOfStatus(NTSTATUS status)
{
    struct Pair {
        NTSTATUS status;
        ULONG error;
    };
    static constexpr Pair pairs[] = {
        {STATUS_SUCCESS, win32::ERROR_SUCCESS},
        {STATUS_NOT_FOUND, win32::ERROR_NOT_FOUND},
        {STATUS_INVALID_PARAMETER, win32::ERROR_INVALID_PARAMETER},
        {STATUS_BUFFER_TOO_SMALL, win32::ERROR_INSUFFICIENT_BUFFER},
        {STATUS_BUFFER_OVERFLOW, win32::ERROR_MORE_DATA},
        {STATUS_NOT_SUPPORTED, win32::ERROR_NOT_SUPPORTED},
        {STATUS_INVALID_DEVICE_REQUEST, win32::ERROR_INVALID_FUNCTION},
        {STATUS_DEVICE_REMOVED, win32::ERROR_DEVICE_REMOVED},
        {STATUS_NO_SUCH_DEVICE, win32::ERROR_NO_SUCH_DEVICE},
        {STATUS_INSUFFICIENT_RESOURCES, win32::ERROR_NO_SYSTEM_RESOURCES},
        {STATUS_INVALID_HANDLE, win32::ERROR_INVALID_HANDLE},
    };
    for (const Pair &p : pairs)
        if (p.status == status)
            return p.error;
    // A status outside the table keeps only its success or failure.
    return NT_SUCCESS(status) ? win32::ERROR_SUCCESS : win32::ERROR_GEN_FAILURE;
}

namespace {

HRESULT LastErrorResult()
{
    // HRESULT_FROM_WIN32(0) would be S_OK, hence the test for 0.
    const ULONG error = win32::GetLastError();
    // A failure the platform left no reason for is still a failure.
    return error == 0 ? com::E_FAIL : com::HRESULT_FROM_WIN32(error);
}

} // namespace

HRESULT SyncDeviceIoControl(KernelObject *object, ULONG code, const void *input, ULONG inputBytes, void *output,
                            ULONG outputBytes, ULONG *returned)
{
    if (object == nullptr)
        return com::E_POINTER;
    const std::unique_ptr<IoEvent> event = CreateIoEvent();
    if (!event)
        return LastErrorResult();
    // The record and its event are locals that a pending request still uses, so the function must
    // not return before that request has ended.
    OVERLAPPED overlapped;
    overlapped.event = event.get();
    if (object->DeviceIoControl(code, input, inputBytes, output, outputBytes, returned, &overlapped))
        return com::S_OK;
    if (win32::GetLastError() != win32::ERROR_IO_PENDING)
        return LastErrorResult();
    return GetOverlappedResult(&overlapped, returned, true) ? com::S_OK : LastErrorResult();
}

} // namespace filters
