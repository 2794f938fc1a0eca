/*
 * Turns the handle calls of simulated processes into request packets for the device stacks below
 * them. Opening resolves a path to a device, references it, sends CREATE and then enters the file
 * in a table keyed by process id and handle. Later calls look the file up, take a reference for as
 * long as their request runs, and wait on an event that packet completion sets. Reference counts
 * tie the lifetimes together: the handle and each running request hold the file, and the file
 * holds its device. Whoever drops the last file reference sends CLOSE, so that may happen in the
 * completion of a read long after the handle went.
 */
#include "platform/kernel/io_manager.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/bugcheck.h"
#include "platform/kernel/devices.h"
#include "platform/kernel/interfaces.h"
#include "platform/kernel/irp_flags.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/names.h"
#include "platform/kernel/pool.h"
#include "platform/registry/value.h"

namespace kernel {

// A successful ReferenceDevice in Open is paired with one DereferenceDevice: in Open itself when
// the open fails, otherwise in ReleaseFile after CLOSE.
void DereferenceDevice(PDEVICE_OBJECT device);
bool ReferenceDevice(PDEVICE_OBJECT device);

namespace {

constexpr ULONG FileTag = PoolTag("File");
constexpr ULONG BufferTag = PoolTag("IoBf");
constexpr CSHORT TypeFile = 5;

// Makes a request of a user's file the I/O manager's own, finished into the
// caller's status block and event, and gives it its major function.
PIO_STACK_LOCATION FileRequest(PIRP irp, PFILE_OBJECT file, UCHAR major, IO_STATUS_BLOCK &status, KEVENT &done)
{
    // Without this flag IoCompleteRequest bug checks once the packet runs past its top location.
    // IrpFreeAtTop is left out on purpose: the packet survives its completion, and the sender
    // frees it after reading what it needs.
    irp->EmulationFlags = IrpIoManager;
    irp->UserIosb = &status;
    irp->UserEvent = &done;
    irp->RequestorMode = UserMode;
    irp->Tail.Overlay.OriginalFileObject = file;
    // IoCallDriver steps down one location before dispatching, so the parameters belong in the
    // next location, not the current one.
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = major;
    next->FileObject = file;
    return next;
}

// Sends one request of the file's own and waits for it.
NTSTATUS SendAndWait(PFILE_OBJECT file, UCHAR major)
{
    // Goes to the device recorded at open time, so CLEANUP and CLOSE reach the same device that
    // saw CREATE.
    PDEVICE_OBJECT device = file->DeviceObject;
    PIRP irp = IoAllocateIrp(device->StackSize, FALSE);
    if (irp == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    // The event and the status block live on this stack frame while the packet points at them; the
    // wait below, which has no time-out, keeps the frame alive until completion has written both.
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IO_STATUS_BLOCK status{};
    FileRequest(irp, file, major, status, done);
    irp->IoStatus.Status = STATUS_SUCCESS;
    IoCallDriver(device, irp);
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    IoFreeIrp(irp);
    // The result comes from the status block, since the return value of IoCallDriver may be just
    // STATUS_PENDING.
    return status.Status;
}

void FreeFile(PFILE_OBJECT file)
{
    if (file->FileName.Buffer != nullptr)
        ExFreePoolWithTag(file->FileName.Buffer, FileTag);
    ExFreePoolWithTag(file, FileTag);
}

} // namespace

// The packet points at this object's event and status block and at the caller's buffer, so the
// object may not go while the request runs. A request that was not sent has no packet here and is
// not waited for.
PendingIo::~PendingIo()
{
    if (irp_ != nullptr)
        Wait();
}

// True once the driver has completed the packet. A buffered read's data reaches the caller's
// buffer only in Wait, through Finish.
bool PendingIo::Done() const { return KeReadStateEvent(const_cast<PKEVENT>(&event_)) != 0; }

// The first call waits and cleans up; later calls return the stored result. The finished_ flag is
// unguarded, so calls on one object must not overlap.
IoResult PendingIo::Wait()
{
    if (!finished_) {
        KeWaitForSingleObject(&event_, Executive, KernelMode, FALSE, nullptr);
        Finish();
    }
    return {status_.Status, status_.Information};
}

// The packet stays allocated until Finish, so cancelling after completion but before Wait still
// touches a live packet; it finds no cancel routine and yields false. After a true result the
// caller still has to wait for the end.
bool PendingIo::Cancel() { return irp_ != nullptr && !finished_ && IoCancelIrp(irp_) != FALSE; }

// The request has completed: its data back to the caller, then its
// packet, descriptor or copy and its reference to the file go.
void PendingIo::Finish()
{
    finished_ = true;
    if (irp_->AssociatedIrp.SystemBuffer != nullptr) {
        // Copies no more than the caller's buffer holds: a driver reporting 10 bytes for a 4-byte
        // buffer gets 4 copied. Direct reads have no system buffer and skip this.
        if (read_ && NT_SUCCESS(status_.Status))
            std::memcpy(buffer_.data(), irp_->AssociatedIrp.SystemBuffer,
                        std::min<size_t>(status_.Information, buffer_.size()));
        ExFreePoolWithTag(irp_->AssociatedIrp.SystemBuffer, BufferTag);
    }
    if (irp_->MdlAddress != nullptr)
        IoFreeMdl(irp_->MdlAddress);
    IoFreeIrp(irp_);
    // Tells the destructor that nothing is left to wait for.
    irp_ = nullptr;
    // If the handle was closed meanwhile, this is the last reference and sends CLOSE.
    IoManager::ReleaseFile(file_);
}

IoManager::~IoManager()
{
    std::map<std::pair<ULONG, Handle>, PFILE_OBJECT> left;
    {
        // The table is emptied under the lock and the requests are sent after it, so no driver
        // code runs with mutex_ held. A file with a request still in flight gets its CLOSE later,
        // when that request is finished.
        const std::lock_guard lock(mutex_);
        left.swap(handles_);
    }
    for (const auto &[key, file] : left) {
        SendAndWait(file, IRP_MJ_CLEANUP);
        ReleaseFile(file);
    }
}

IoManager::OpenResult IoManager::Open(PEPROCESS process, std::u16string_view path)
{
    const ProcessScope scope(process);
    auto opened = Machine::Current().Interfaces().Resolve(path);
    if (!opened) {
        const auto named = Machine::Current().Names().ResolveUserPath(path);
        if (!named)
            return {STATUS_OBJECT_NAME_NOT_FOUND, 0};
        // A device found by name has nothing behind its link, so the file gets an empty name.
        opened = DeviceInterfaces::Opened{*named, {}};
    }
    // Requests enter at the top of the stack, though the link names the physical device at its
    // bottom.
    PDEVICE_OBJECT device = IoGetAttachedDevice(opened->physicalDevice);
    if ((device->Flags & DO_DEVICE_INITIALIZING) || !ReferenceDevice(device))
        return {STATUS_NO_SUCH_DEVICE, 0};

    auto *file = static_cast<PFILE_OBJECT>(ExAllocatePoolWithTag(NonPagedPool, sizeof(FILE_OBJECT), FileTag));
    const size_t nameBytes = opened->rest.size() * sizeof(WCHAR);
    auto *name = static_cast<PWSTR>(ExAllocatePoolWithTag(NonPagedPool, nameBytes + sizeof(WCHAR), FileTag));
    // The name's byte counts must fit a USHORT, terminator included: 32766 characters need 65534
    // bytes and pass, 32767 need 65536 and fail. Either allocation may have succeeded, so each is
    // freed on its own.
    if (file == nullptr || name == nullptr || nameBytes + sizeof(WCHAR) > 0xFFFF) {
        if (file != nullptr)
            ExFreePoolWithTag(file, FileTag);
        if (name != nullptr)
            ExFreePoolWithTag(name, FileTag);
        DereferenceDevice(device);
        return {STATUS_INSUFFICIENT_RESOURCES, 0};
    }
    *file = {};
    file->Type = TypeFile;
    file->Size = sizeof(FILE_OBJECT);
    file->DeviceObject = device;
    file->Process = process;
    // This first reference belongs to the handle; Close or the manager's destructor drops it.
    file->References = 1;
    std::memcpy(name, opened->rest.data(), nameBytes);
    name[opened->rest.size()] = 0;
    file->FileName = {static_cast<USHORT>(nameBytes), static_cast<USHORT>(nameBytes + sizeof(WCHAR)), name};

    const NTSTATUS status = SendAndWait(file, IRP_MJ_CREATE);
    // A refused CREATE means the driver has no open file, so the file is freed directly, without
    // CLEANUP or CLOSE.
    if (!NT_SUCCESS(status)) {
        FreeFile(file);
        DereferenceDevice(device);
        return {status, 0};
    }
    const std::lock_guard lock(mutex_);
    // The handle is entered only after CREATE succeeded, so no other call can find a half-open
    // file. Numbers run across processes, but the process id in the key keeps one process from
    // using another's handle.
    const Handle handle = next_++;
    handles_[{process->UniqueProcessId, handle}] = file;
    return {status, handle};
}

PFILE_OBJECT IoManager::File(PEPROCESS process, Handle handle)
{
    const std::lock_guard lock(mutex_);
    const auto it = handles_.find({process->UniqueProcessId, handle});
    if (it == handles_.end())
        return nullptr;
    // Taken under the lock, so a Close on another thread cannot drop the last reference between
    // the lookup and the increment. The caller must give it back with ReleaseFile.
    InterlockedIncrement(&it->second->References);
    return it->second;
}

// Describes the buffer as the device's flags ask, sends the packet and returns without waiting.
// The caller's buffer must stay valid until the request is finished, as the driver or Finish may
// still use it.
std::unique_ptr<PendingIo> IoManager::Start(PEPROCESS process, Handle handle, UCHAR major, std::span<uint8_t> buffer,
                                            NTSTATUS &status)
{
    const ProcessScope scope(process);
    PFILE_OBJECT f = File(process, handle);
    if (f == nullptr) {
        status = STATUS_INVALID_HANDLE;
        return nullptr;
    }
    PDEVICE_OBJECT device = f->DeviceObject;
    const auto length = static_cast<ULONG>(buffer.size());
    std::unique_ptr<PendingIo> io(new PendingIo);
    io->file_ = f;
    io->buffer_ = buffer;
    io->read_ = major == IRP_MJ_READ;
    KeInitializeEvent(&io->event_, NotificationEvent, FALSE);
    PIRP irp = IoAllocateIrp(device->StackSize, FALSE);
    // True when the packet exists and its data, if any, is described; a request of no bytes needs
    // no description.
    bool described = irp != nullptr;
    if (irp != nullptr && length > 0) {
        if (device->Flags & DO_DIRECT_IO) {
            described = IoAllocateMdl(buffer.data(), length, FALSE, FALSE, irp) != nullptr;
        } else if (device->Flags & DO_BUFFERED_IO) {
            void *copy = ExAllocatePoolWithTag(NonPagedPool, length, BufferTag);
            if (copy != nullptr && !io->read_)
                std::memcpy(copy, buffer.data(), length);
            irp->AssociatedIrp.SystemBuffer = copy;
            described = copy != nullptr;
        } else {
            irp->UserBuffer = buffer.data();
        }
    }
    if (!described) {
        if (irp != nullptr)
            IoFreeIrp(irp);
        ReleaseFile(f);
        status = STATUS_INSUFFICIENT_RESOURCES;
        return nullptr;
    }
    // Set only when the packet is ready to send. Set earlier, the failure path above would destroy
    // an object whose destructor waits for an event that nobody sets.
    io->irp_ = irp;
    // Writes set their length through the Read member too, as both requests share that layout.
    FileRequest(irp, f, major, io->status_, io->event_)->Parameters.Read.Length = length;
    IoCallDriver(device, irp);
    // Reported even if the driver has completed the packet already; the real outcome comes from
    // Wait.
    status = STATUS_PENDING;
    return io;
}

std::unique_ptr<PendingIo> IoManager::StartRead(PEPROCESS process, Handle handle, std::span<uint8_t> buffer,
                                                NTSTATUS &status)
{
    return Start(process, handle, IRP_MJ_READ, buffer, status);
}

std::unique_ptr<PendingIo> IoManager::StartWrite(PEPROCESS process, Handle handle, std::span<const uint8_t> data,
                                                 NTSTATUS &status)
{
    // The driver only reads a write's buffer.
    return Start(process, handle, IRP_MJ_WRITE, std::span<uint8_t>(const_cast<uint8_t *>(data.data()), data.size()),
                 status);
}

IoResult IoManager::ReadInto(PEPROCESS process, Handle handle, std::span<uint8_t> buffer)
{
    NTSTATUS status;
    auto io = StartRead(process, handle, buffer, status);
    return io ? io->Wait() : IoResult{status, 0};
}

IoResult IoManager::Write(PEPROCESS process, Handle handle, std::span<const uint8_t> data)
{
    NTSTATUS status;
    auto io = StartWrite(process, handle, data, status);
    return io ? io->Wait() : IoResult{status, 0};
}

IoResult IoManager::DeviceControl(PEPROCESS process, Handle handle, ULONG code, std::span<const uint8_t> input,
                                  std::span<uint8_t> output)
{
    const ProcessScope scope(process);
    PFILE_OBJECT f = File(process, handle);
    if (f == nullptr)
        return {STATUS_INVALID_HANDLE, 0};
    PDEVICE_OBJECT device = f->DeviceObject;
    const ULONG method = code & 3;
    const auto inLength = static_cast<ULONG>(input.size());
    const auto outLength = static_cast<ULONG>(output.size());
    PIRP irp = IoAllocateIrp(device->StackSize, FALSE);
    void *system = nullptr;
    bool described = irp != nullptr;
    if (irp != nullptr && method != 3) {
        // With 4 bytes in and 16 out, a buffered request gets one 16-byte buffer for both
        // directions, a direct one a 4-byte buffer for the input alone.
        const ULONG bytes = method == 0 ? std::max(inLength, outLength) : inLength;
        if (bytes > 0) {
            system = ExAllocatePoolWithTag(NonPagedPool, bytes, BufferTag);
            described = system != nullptr;
            if (system != nullptr) {
                // Bytes past the input start as zero, so output that the driver counts but does
                // not write comes back as zeros and not as old pool contents.
                std::memset(system, 0, bytes);
                if (inLength > 0)
                    std::memcpy(system, input.data(), inLength);
            }
        }
        // The descriptor comes last, so when it fails only the system buffer and the packet are
        // left to free.
        if (described && method != 0 && outLength > 0)
            described = IoAllocateMdl(output.data(), outLength, FALSE, FALSE, irp) != nullptr;
    }
    if (!described) {
        if (system != nullptr)
            ExFreePoolWithTag(system, BufferTag);
        if (irp != nullptr)
            IoFreeIrp(irp);
        ReleaseFile(f);
        return {STATUS_INSUFFICIENT_RESOURCES, 0};
    }
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IO_STATUS_BLOCK status{};
    irp->AssociatedIrp.SystemBuffer = system;
    irp->UserBuffer = method == 3 ? output.data() : nullptr;
    PIO_STACK_LOCATION next = FileRequest(irp, f, IRP_MJ_DEVICE_CONTROL, status, done);
    next->Parameters.DeviceIoControl.IoControlCode = code;
    next->Parameters.DeviceIoControl.InputBufferLength = inLength;
    next->Parameters.DeviceIoControl.OutputBufferLength = outLength;
    next->Parameters.DeviceIoControl.Type3InputBuffer = method == 3 ? const_cast<uint8_t *>(input.data()) : nullptr;
    IoCallDriver(device, irp);
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    ULONG_PTR information = status.Information;
    if (method == 0 && system != nullptr) {
        // A driver reporting 20 bytes for a 16-byte output gets 16 copied and returned. The test
        // is for errors only, so a warning status still delivers its data.
        information = std::min<ULONG_PTR>(information, outLength);
        if (!NT_ERROR(status.Status) && information > 0)
            std::memcpy(output.data(), system, information);
    }
    if (system != nullptr)
        ExFreePoolWithTag(system, BufferTag);
    if (irp->MdlAddress != nullptr)
        IoFreeMdl(irp->MdlAddress);
    IoFreeIrp(irp);
    ReleaseFile(f);
    return {status.Status, information};
}

NTSTATUS IoManager::Close(PEPROCESS process, Handle handle)
{
    const ProcessScope scope(process);
    PFILE_OBJECT f = nullptr;
    {
        const std::lock_guard lock(mutex_);
        const auto it = handles_.find({process->UniqueProcessId, handle});
        if (it == handles_.end())
            return STATUS_INVALID_HANDLE;
        f = it->second;
        // Removed under the lock, so of two racing closes just one finds the entry and sends
        // CLEANUP. The handle's reference passes to f.
        handles_.erase(it);
    }
    SendAndWait(f, IRP_MJ_CLEANUP);
    ReleaseFile(f);
    return STATUS_SUCCESS;
}

size_t IoManager::OpenHandles() const
{
    const std::lock_guard lock(mutex_);
    return handles_.size();
}

void IoManager::ReleaseFile(PFILE_OBJECT file)
{
    // Whoever brings the count to zero does the closing, whichever thread that is; hence the scope
    // below, which makes the file's own process current for CLOSE.
    if (InterlockedDecrement(&file->References) != 0)
        return;
    // Read now, because the file is freed before the device's reference is dropped. That reference
    // goes last, so the device still exists when CLOSE arrives.
    PDEVICE_OBJECT device = file->DeviceObject;
    const ProcessScope scope(file->Process);
    SendAndWait(file, IRP_MJ_CLOSE);
    FreeFile(file);
    DereferenceDevice(device);
}

} // namespace kernel
