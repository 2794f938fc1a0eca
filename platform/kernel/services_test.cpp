// The executive services drivers lean on beside requests: named devices and
// their links, buffered device control with user addresses, interlocked
// lists, the work queues, the performance counter, synchronous Plug and
// Play requests, files under the system root and the real-time clock.

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform/kernel/io_manager.h"
#include "platform/kernel/testing/kernel_test.h"
#include "platform/kernel/testing/scripted_driver.h"
#include "platform/kernel/wdm.h"
#include "platform/registry/value.h"

namespace {

using kernel::testing::Dispatch;
using kernel::testing::KernelTest;
using kernel::testing::ScriptedDriver;

// The result points at the argument rather than copying it, so it is meant for literals.
UNICODE_STRING Text(const char16_t *s)
{
    UNICODE_STRING u;
    RtlInitUnicodeString(&u, s);
    return u;
}

// Fixture with one named device and a client process. Requests sent to the device come back into
// HandleIrp through dispatch_, and a test reads probed_ to learn how the driver's fetch from user
// memory went.
class NamedDevice : public KernelTest {
protected:
    NamedDevice()
    {
        UNICODE_STRING name = Text(u"\\Device\\Echo0");
        // The device extension has room for exactly one pointer, filled below with the address of
        // dispatch_. EXPECT is used because the ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_EQ(IoCreateDevice(driver_.Driver(), sizeof(Dispatch *), &name, 0x23, 0, FALSE, &device_),
                  STATUS_SUCCESS);
        *static_cast<Dispatch **>(device_->DeviceExtension) = &dispatch_;
        device_->Flags = (device_->Flags & ~DO_DEVICE_INITIALIZING) | DO_BUFFERED_IO;
        process_ = machine().CreateProcess("client");
    }

    // Opens and closes also arrive here and just succeed. A control request needs at least 8 input
    // bytes, because the address is read from the last four after the reversal and the fetched
    // bytes land at offset 4. With 12 bytes of input, the address sits at offsets 8 to 11, clear
    // of the fetched data.
    NTSTATUS HandleIrp(PIRP irp)
    {
        PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
        if (stack->MajorFunction != IRP_MJ_DEVICE_CONTROL)
            return ScriptedDriver::Complete(irp, STATUS_SUCCESS);
        // Echoes the input reversed; the first dword names a user address
        // of four bytes to fetch into the second.
        auto *buffer = static_cast<uint8_t *>(irp->AssociatedIrp.SystemBuffer);
        const ULONG in = stack->Parameters.DeviceIoControl.InputBufferLength;
        std::reverse(buffer, buffer + in);
        ULONG address;
        std::memcpy(&address, buffer + in - 4, 4);
        // The outcome is stored instead of being returned as the request's status, so a refused
        // address still completes with success and its echo can be checked.
        probed_ = ProbeAndCopyFromUser(buffer + 4, address, 4, 1);
        return ScriptedDriver::Complete(irp, STATUS_SUCCESS, stack->Parameters.DeviceIoControl.OutputBufferLength);
    }

    ScriptedDriver driver_{"echo"};
    Dispatch dispatch_ = [this](PDEVICE_OBJECT, PIRP irp) { return HandleIrp(irp); };
    PDEVICE_OBJECT device_ = nullptr;
    PEPROCESS process_;
    // Starts with a value that no case expects, so a request that never reached the driver cannot
    // pass for a probed one.
    NTSTATUS probed_ = STATUS_PENDING;
};

TEST_F(NamedDevice, NamesAndLinksDecideWhatUserModeOpens)
{
    // Differs from the fixture's name only in case, so the collision shows that device names are
    // compared without regard to it.
    UNICODE_STRING name = Text(u"\\device\\ECHO0");
    PDEVICE_OBJECT twin = nullptr;
    EXPECT_EQ(IoCreateDevice(driver_.Driver(), 0, &name, 0x23, 0, FALSE, &twin), STATUS_OBJECT_NAME_COLLISION);
    // The device exists already, but without a link user mode has no name for it.
    EXPECT_EQ(machine().Io().Open(process_, u"\\\\.\\Echo").status, STATUS_OBJECT_NAME_NOT_FOUND);

    UNICODE_STRING link = Text(u"\\DosDevices\\Echo");
    UNICODE_STRING target = Text(u"\\Device\\Echo0");
    ASSERT_EQ(IoCreateSymbolicLink(&link, &target), STATUS_SUCCESS);
    EXPECT_EQ(IoCreateSymbolicLink(&link, &target), STATUS_OBJECT_NAME_COLLISION);
    // Opened in another case than the link was created with.
    const auto opened = machine().Io().Open(process_, u"\\\\.\\ECHO");
    ASSERT_EQ(opened.status, STATUS_SUCCESS);
    EXPECT_EQ(machine().Io().Close(process_, opened.handle), STATUS_SUCCESS);

    UNICODE_STRING otherSpelling = Text(u"\\??\\echo");
    EXPECT_EQ(IoDeleteSymbolicLink(&otherSpelling), STATUS_SUCCESS);
    EXPECT_EQ(machine().Io().Open(process_, u"\\\\.\\Echo").status, STATUS_OBJECT_NAME_NOT_FOUND);
}

TEST_F(NamedDevice, BufferedControlCopiesBothWaysAndProbesUserAddresses)
{
    UNICODE_STRING link = Text(u"\\DosDevices\\Echo");
    UNICODE_STRING target = Text(u"\\Device\\Echo0");
    ASSERT_EQ(IoCreateSymbolicLink(&link, &target), STATUS_SUCCESS);
    const auto opened = machine().Io().Open(process_, u"\\\\.\\Echo");
    ASSERT_EQ(opened.status, STATUS_SUCCESS);

    const std::vector<uint8_t> secret = {'d', 'a', 't', 'a'};
    // Maps the four bytes into the client process only; the last part of the test relies on that.
    const kernel::MappedUserBuffer mapped(process_, secret);
    ASSERT_NE(mapped.Address(), 0u);
    struct Case {
        const char *what;
        ULONG address;
        NTSTATUS probe;
    };
    // The second case starts inside the mapping but asks for four bytes from offset 1, so its last
    // byte lies just past the end: the whole range has to be readable, not only its first byte.
    const Case cases[] = {
        {"mapped", mapped.Address(), STATUS_SUCCESS},
        {"one past the start", mapped.Address() + 1, STATUS_ACCESS_VIOLATION},
        {"null", 0, STATUS_ACCESS_VIOLATION},
        {"kernel half", 0x80000000u, STATUS_ACCESS_VIOLATION},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> in(12, 0);
        // Reversed by the driver, so the address goes in reversed at the front.
        const ULONG a = c.address;
        // Writes the address with its high byte first. 0x12345678 goes in as 12 34 56 78 and the
        // reversal leaves 78 56 34 12 at offsets 8 to 11, which reads back as the same number on a
        // little-endian machine.
        for (int i = 0; i < 4; ++i)
            in[3 - i] = static_cast<uint8_t>(a >> (8 * i));
        // Filled with 0xEE so that a zero found later must have been copied out by the request.
        // The output is four bytes longer than the input, and offset 12 is the first byte that no
        // input byte reaches.
        std::vector<uint8_t> out(16, 0xEE);
        const auto r = machine().Io().DeviceControl(process_, opened.handle, 0x234004, in, out);
        EXPECT_EQ(r.status, STATUS_SUCCESS);
        EXPECT_EQ(r.information, 16u);
        EXPECT_EQ(probed_, c.probe);
        if (c.probe == STATUS_SUCCESS) {
            // Offset 4 is where the driver put the fetched bytes, over part of the reversed input.
            EXPECT_EQ(std::vector<uint8_t>(out.begin() + 4, out.begin() + 8), secret);
        }
        // The system buffer is zeroed past the input.
        EXPECT_EQ(out[12], 0);
    }
    // Another process does not see the mapping.
    PEPROCESS other = machine().CreateProcess("other");
    // From here to the end of the test the other process is current, so the same address is looked
    // up there and not in the client.
    const kernel::ProcessScope scope(other);
    uint8_t copy[4];
    EXPECT_EQ(ProbeAndCopyFromUser(copy, mapped.Address(), 4, 1), STATUS_ACCESS_VIOLATION);
    EXPECT_EQ(machine().Io().Close(process_, opened.handle), STATUS_SUCCESS);
}

// Both links of every entry, read forward and back.
TEST(ListEntries, InsertAtEitherEndKeepsBothDirections)
{
    LIST_ENTRY head, a, b, c;
    InitializeListHead(&head);
    InsertTailList(&head, &a);
    InsertTailList(&head, &b);
    // Two tail inserts give a, b; the head insert then puts c in front, so the order is c, a, b.
    InsertHeadList(&head, &c);
    const std::vector<PLIST_ENTRY> forward = {&c, &a, &b};
    std::vector<PLIST_ENTRY> seen;
    for (PLIST_ENTRY e = head.Flink; e != &head; e = e->Flink)
        seen.push_back(e);
    EXPECT_EQ(seen, forward);
    seen.clear();
    for (PLIST_ENTRY e = head.Blink; e != &head; e = e->Blink)
        seen.insert(seen.begin(), e);
    EXPECT_EQ(seen, forward);
    EXPECT_EQ(RemoveHeadList(&head), &c);
    // The result says whether the list became empty. Removing b leaves a, so its neighbours are a
    // and the head, which differ; removing a finds the head on both sides.
    EXPECT_FALSE(RemoveEntryList(&b));
    EXPECT_TRUE(RemoveEntryList(&a));
    EXPECT_TRUE(IsListEmpty(&head));
}

// Manual mode keeps queued work waiting until the test runs it, which makes the pending list and
// the order of execution predictable.
class ManualServices : public KernelTest {
protected:
    ManualServices() : KernelTest(kernel::SchedulerMode::Manual) {}
};

TEST_F(ManualServices, InterlockedListsAndWorkQueues)
{
    KSPIN_LOCK lock;
    KeInitializeSpinLock(&lock);
    LIST_ENTRY head;
    InitializeListHead(&head);
    LIST_ENTRY a, b;
    // The inserts return the neighbour that held that end before, or null for an empty list: a
    // finds none, and b, put at the head, finds a.
    EXPECT_EQ(ExInterlockedInsertTailList(&head, &a, &lock), nullptr);
    EXPECT_EQ(ExInterlockedInsertHeadList(&head, &b, &lock), &a);
    EXPECT_EQ(ExInterlockedRemoveHeadList(&head, &lock), &b);
    EXPECT_EQ(ExInterlockedRemoveHeadList(&head, &lock), &a);
    EXPECT_EQ(ExInterlockedRemoveHeadList(&head, &lock), nullptr);

    std::vector<std::string> ran;
    // Work routines are plain function pointers, so the lambdas can capture nothing and reach the
    // log through a static. It points at a local vector and is set anew on each run.
    static std::vector<std::string> *log;
    log = &ran;
    WORK_QUEUE_ITEM critical, delayed;
    ExInitializeWorkItem(
        &delayed, [](PVOID) { log->push_back("delayed"); }, nullptr);
    ExInitializeWorkItem(
        &critical, [](PVOID) { log->push_back("critical"); }, nullptr);
    // The items live on this stack frame, so both have to run before the test returns.
    ExQueueWorkItem(&delayed, DelayedWorkQueue);
    ExQueueWorkItem(&critical, CriticalWorkQueue);
    EXPECT_EQ(machine().scheduler().PendingWork(),
              (std::vector<std::string>{"delayed work item", "critical work item"}));
    // Picks the critical item although it was queued second, as its own thread might on a real
    // machine; RunAll() then takes what is left.
    EXPECT_TRUE(machine().scheduler().Run("critical"));
    machine().scheduler().RunAll();
    EXPECT_EQ(ran, (std::vector<std::string>{"critical", "delayed"}));
}

TEST_F(ManualServices, PerformanceCounterRunsOnTheVirtualClock)
{
    LARGE_INTEGER frequency;
    const LONGLONG before = KeQueryPerformanceCounter(&frequency).QuadPart;
    machine().clock().Advance(std::chrono::milliseconds(33));
    EXPECT_EQ(frequency.QuadPart, 10'000'000);
    // At 10,000,000 counts a second, one millisecond is 10,000 counts, so 33 ms give 330,000. The
    // clock moves only when told to, which allows an exact comparison.
    EXPECT_EQ(KeQueryPerformanceCounter(nullptr).QuadPart - before, 330'000);
}

TEST_F(ManualServices, SynchronousPnpRequestCarriesItsQueryAndIsFreedAtTheTop)
{
    // Static, so that the lambda below can use it without a capture.
    static const GUID wanted = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    ScriptedDriver driver("qi");
    PDEVICE_OBJECT lower = driver.AddDevice([](PDEVICE_OBJECT, PIRP irp) {
        PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
        const bool match = stack->MinorFunction == IRP_MN_QUERY_INTERFACE &&
                           *stack->Parameters.QueryInterface.InterfaceType == wanted &&
                           stack->Parameters.QueryInterface.Size == sizeof(INTERFACE);
        if (match)
            stack->Parameters.QueryInterface.Interface->Version = 0x200;
        // A request that does not match goes back with the status it came with, so a lost or
        // altered parameter shows up as a failure in the checks at the end.
        return ScriptedDriver::Complete(irp, match ? STATUS_SUCCESS : irp->IoStatus.Status);
    });
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IO_STATUS_BLOCK status{};
    // The request is freed when it completes, so the sender must not touch irp after IoCallDriver.
    // The event and the status block are what it may read afterwards.
    PIRP irp = IoBuildSynchronousFsdRequest(IRP_MJ_PNP, lower, nullptr, 0, nullptr, &done, &status);
    ASSERT_NE(irp, nullptr);
    INTERFACE answer{};
    // Parameters go into the next stack location, which becomes the lower driver's current one
    // when the request is sent.
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MinorFunction = IRP_MN_QUERY_INTERFACE;
    next->Parameters.QueryInterface.InterfaceType = &wanted;
    next->Parameters.QueryInterface.Size = sizeof(INTERFACE);
    next->Parameters.QueryInterface.Interface = &answer;
    IoCallDriver(lower, irp);
    EXPECT_EQ(KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
    EXPECT_EQ(status.Status, STATUS_SUCCESS);
    EXPECT_EQ(answer.Version, 0x200);
}

// Fixture whose system root is a temporary host directory, so a test can act through the kernel
// calls and check the result directly on disk.
class SystemRootFiles : public KernelTest {
protected:
    // Static because it supplies the argument for the base class, before any member of this class
    // exists.
    static kernel::MachineOptions Options()
    {
        kernel::MachineOptions o;
        o.scheduler = kernel::SchedulerMode::Manual;
        // The seed and the test's name keep the directories of different tests apart. Whatever an
        // earlier run left there is removed, so each test starts with nothing but an empty
        // System32.
        o.systemRoot = std::filesystem::temp_directory_path() /
                       ("calvane-systemroot-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                        "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(o.systemRoot);
        std::filesystem::create_directories(o.systemRoot / "System32");
        return o;
    }
    // The base class is built first, so the machine can already translate paths; the parent of the
    // host path for a file directly under \SystemRoot is the root itself.
    SystemRootFiles() : KernelTest(Options()), root_(machine().Files().HostPath(u"\\SystemRoot\\x")->parent_path()) {}
    ~SystemRootFiles() override
    {
        // The machine ends before its directory is deleted, so nothing it still has to finish
        // finds the files gone.
        EndMachine();
        std::filesystem::remove_all(root_);
    }

    // FILE_OVERWRITE_IF creates a missing file and empties an existing one. A share of 0 lets
    // nobody else open the file while the handle is held.
    NTSTATUS Create(const char16_t *path, HANDLE &file, ULONG share = 0)
    {
        UNICODE_STRING name = Text(path);
        OBJECT_ATTRIBUTES attributes;
        InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
        IO_STATUS_BLOCK status{};
        return ZwCreateFile(&file, GENERIC_WRITE | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL,
                            share, FILE_OVERWRITE_IF, FILE_SYNCHRONOUS_IO_NONALERT | FILE_NON_DIRECTORY_FILE, nullptr,
                            0);
    }
    // Reads the host file without going through the kernel calls. A missing file also reads as
    // empty text, so an empty result alone does not prove that the file exists.
    std::string Content(const char *name)
    {
        std::ifstream in(root_ / "System32" / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::filesystem::path root_;
};

TEST_F(SystemRootFiles, OverwriteWriteCloseWithoutRegardToCase)
{
    HANDLE file;
    ASSERT_EQ(Create(u"\\SystemRoot\\system32\\Snap.dat", file), STATUS_SUCCESS);
    HANDLE second;
    // Refused because the first handle shares nothing, and because the two spellings lead to the
    // same file.
    EXPECT_EQ(Create(u"\\SYSTEMROOT\\System32\\snap.dat", second), STATUS_SHARING_VIOLATION);
    IO_STATUS_BLOCK status{};
    char data[] = "raw";
    // Three bytes leave out the array's terminator, hence the exact content expected below.
    EXPECT_EQ(ZwWriteFile(file, nullptr, nullptr, nullptr, &status, data, 3, nullptr, nullptr), STATUS_SUCCESS);
    EXPECT_EQ(status.Information, 3u);
    EXPECT_EQ(ZwClose(file), STATUS_SUCCESS);
    EXPECT_EQ(Content("Snap.dat"), "raw");

    // Overwritten on the next create, whatever its spelling.
    ASSERT_EQ(Create(u"\\SystemRoot\\SYSTEM32\\SNAP.DAT", file), STATUS_SUCCESS);
    EXPECT_EQ(ZwClose(file), STATUS_SUCCESS);
    EXPECT_EQ(Content("Snap.dat"), "");
    // Counts the refused create as well: it must not have left an open file behind.
    EXPECT_EQ(machine().Files().OpenFiles(), 0u);
}

TEST_F(SystemRootFiles, RefusesPathsThatLeaveTheSandboxAndInjectedFailures)
{
    HANDLE file;
    // In order: a step to the parent, a single-dot part, a path outside the root, a colon in a
    // name, no file name after the last backslash, and a directory that does not exist. All six
    // give the same status.
    for (const char16_t *path : {u"\\SystemRoot\\..\\escape", u"\\SystemRoot\\System32\\.\\x", u"\\Windows\\x",
                                 u"\\SystemRoot\\a:b", u"\\SystemRoot\\System32\\", u"\\SystemRoot\\Missing\\x"}) {
        SCOPED_TRACE(registry::ToUtf8(path));
        EXPECT_EQ(Create(path, file), STATUS_OBJECT_PATH_NOT_FOUND);
    }
    EXPECT_EQ(Create(u"\\SystemRoot\\System32\\x", file, 1), STATUS_INVALID_PARAMETER);

    // Counting starts here: the create is the first call and the first write the second, so that
    // write fails. The next write succeeds on the same handle, which shows that the failure
    // strikes once and leaves the file usable.
    machine().Files().FailNthCall(2, STATUS_DISK_FULL);
    ASSERT_EQ(Create(u"\\SystemRoot\\System32\\x", file), STATUS_SUCCESS);
    IO_STATUS_BLOCK status{};
    char data[] = "x";
    EXPECT_EQ(ZwWriteFile(file, nullptr, nullptr, nullptr, &status, data, 1, nullptr, nullptr), STATUS_DISK_FULL);
    EXPECT_EQ(ZwWriteFile(file, nullptr, nullptr, nullptr, &status, data, 1, nullptr, nullptr), STATUS_SUCCESS);
    EXPECT_EQ(ZwClose(file), STATUS_SUCCESS);
}

TEST(RealTimeClock, FollowsTheWallClockAndFiresTimers)
{
    kernel::MachineOptions options;
    options.realTimeClock = true;
    options.watchdog = kernel::testing::TestWatchdog;
    kernel::Machine machine(options);
    KTIMER timer;
    KeInitializeTimer(&timer);
    LARGE_INTEGER due;
    // Negative means relative to now, in units of 100 ns: 20 ms are 200,000 units.
    due.QuadPart = -20 * 10000; // 20 ms
    KeSetTimer(&timer, due, nullptr);
    EXPECT_EQ(KeWaitForSingleObject(&timer, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
    // Only a lower bound holds on a real clock, because the waiting thread may wake late.
    EXPECT_GE(machine.clock().Now(), 20 * 10000);
}

} // namespace
