#pragma once

// The I/O manager's front end for user-mode clients. A simulated process
// opens a device by its interface path and a name behind it ("<path>\2"),
// then reads, writes and closes through its handle, as a program would with
// its file calls: open sends CREATE to the top of the device's stack; read
// and write send READ and WRITE with the caller's buffer described as the
// device asks (direct: a memory descriptor list; buffered: a copy; neither:
// the buffer itself); close sends CLEANUP at once and CLOSE when the last
// request of the file has ended. A device is deleted only once its last
// file is closed. Calls run on the caller's thread at passive level as the
// process.

#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>

#include "platform/kernel/irp.h"

#pragma GCC visibility push(default)

namespace kernel {

using Handle = int32_t;

struct IoResult {
    NTSTATUS status;
    ULONG_PTR information; // bytes moved
};

// One read or write in flight. Destroying it waits for its end.
class PendingIo {
public:
    ~PendingIo();
    PendingIo(const PendingIo &) = delete;
    PendingIo &operator=(const PendingIo &) = delete;

    bool Done() const;
    // Waits for the end (a wait without a time-out, under the watchdog).
    IoResult Wait();
    // Cancels the request (IoCancelIrp); TRUE when a cancel routine ran.
    bool Cancel();

private:
    friend class IoManager;
    PendingIo() = default;
    void Finish();

    KEVENT event_{};
    IO_STATUS_BLOCK status_{};
    PIRP irp_ = nullptr;
    PFILE_OBJECT file_ = nullptr;
    std::span<uint8_t> buffer_;
    bool read_ = false;
    bool finished_ = false;
};

class IoManager {
public:
    struct OpenResult {
        NTSTATUS status;
        Handle handle; // valid when the status is a success
    };

    IoManager() = default;
    ~IoManager();
    IoManager(const IoManager &) = delete;
    IoManager &operator=(const IoManager &) = delete;

    // By an interface path, or by "\\.\NAME" for a device with a
    // \DosDevices link; STATUS_OBJECT_NAME_NOT_FOUND when neither knows it.
    OpenResult Open(PEPROCESS process, std::u16string_view path);
    // A device control request. The method (the code's two low bits)
    // decides how the buffers travel: buffered (0) through one system
    // buffer of the larger length, input copied in and the information's
    // bytes copied out; direct (1, 2) the input copied and the output
    // described by a memory descriptor list; neither (3) both as they are.
    IoResult DeviceControl(PEPROCESS process, Handle handle, ULONG code, std::span<const uint8_t> input,
                           std::span<uint8_t> output);
    IoResult ReadInto(PEPROCESS process, Handle handle, std::span<uint8_t> buffer);
    IoResult Write(PEPROCESS process, Handle handle, std::span<const uint8_t> data);
    // None, with the status, when the handle is not the process's.
    std::unique_ptr<PendingIo> StartRead(PEPROCESS process, Handle handle, std::span<uint8_t> buffer, NTSTATUS &status);
    std::unique_ptr<PendingIo> StartWrite(PEPROCESS process, Handle handle, std::span<const uint8_t> data,
                                          NTSTATUS &status);
    NTSTATUS Close(PEPROCESS process, Handle handle);

    size_t OpenHandles() const;

    // For the device code: drops a reference to a file, closing it at zero.
    static void ReleaseFile(PFILE_OBJECT file);

private:
    std::unique_ptr<PendingIo> Start(PEPROCESS process, Handle handle, UCHAR major, std::span<uint8_t> buffer,
                                     NTSTATUS &status);
    PFILE_OBJECT File(PEPROCESS process, Handle handle);

    mutable std::mutex mutex_;
    std::map<std::pair<ULONG, Handle>, PFILE_OBJECT> handles_;
    Handle next_ = 4;
};

} // namespace kernel

#pragma GCC visibility pop
