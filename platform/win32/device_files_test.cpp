/*
 * Drives the device side of the file calls from end to end: a scripted driver is published as a
 * device interface, opened by path, and sent control, read and write requests. The fixture
 * registers and enables the interface before each test and checks afterwards that no file or
 * device handle is left open. Reverser plays the device, and its statuses come back to the tests
 * as last-error numbers.
 */
#include "platform/win32/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/kernel/interfaces.h"
#include "platform/kernel/io_manager.h"
#include "platform/kernel/testing/kernel_test.h"
#include "platform/kernel/testing/scripted_driver.h"
#include "platform/win32/last_error.h"

namespace win32 {
namespace {

constexpr GUID TestInterface = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr DWORD ReverseCode = 0x222000; // buffered
// Reverser knows only ReverseCode, so this one ends in STATUS_INVALID_DEVICE_REQUEST.
constexpr DWORD RefusedCode = 0x222004;

// Answers a control request by reversing its input into its output.
NTSTATUS Reverser(PDEVICE_OBJECT, PIRP irp)
{
    const PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    // Neither buffered nor direct: reads and writes see the caller's buffer.
    if (stack->MajorFunction == IRP_MJ_READ) {
        // At most the 5 letters of "still" are copied, without the terminator, so the caller must
        // go by the returned count.
        const ULONG length = std::min<ULONG>(stack->Parameters.Read.Length, 5);
        std::memcpy(irp->UserBuffer, "still", length);
        return kernel::testing::ScriptedDriver::Complete(irp, STATUS_SUCCESS, length);
    }
    if (stack->MajorFunction == IRP_MJ_WRITE)
        return kernel::testing::ScriptedDriver::Complete(irp, STATUS_DEVICE_NOT_CONNECTED);
    // Requests other than read, write and control succeed, so that opening and closing the device
    // work.
    if (stack->MajorFunction != IRP_MJ_DEVICE_CONTROL)
        return kernel::testing::ScriptedDriver::Complete(irp, STATUS_SUCCESS);
    if (stack->Parameters.DeviceIoControl.IoControlCode != ReverseCode)
        return kernel::testing::ScriptedDriver::Complete(irp, STATUS_INVALID_DEVICE_REQUEST);
    // A buffered request has one system buffer for input and output, so reversing the bytes in
    // place already produces the answer.
    auto *bytes = static_cast<uint8_t *>(irp->AssociatedIrp.SystemBuffer);
    // The smaller size bounds the reversal: 3 bytes in and room for 8 out gives 3.
    const ULONG length = std::min(stack->Parameters.DeviceIoControl.InputBufferLength,
                                  stack->Parameters.DeviceIoControl.OutputBufferLength);
    std::reverse(bytes, bytes + length);
    return kernel::testing::ScriptedDriver::Complete(irp, STATUS_SUCCESS, length);
}

class DeviceFilesTest : public kernel::testing::KernelTest {
protected:
    DeviceFilesTest()
    {
        PDEVICE_OBJECT device = driver_.AddPhysicalDevice(Reverser, "ROOT\\TEST\\0000");
        const std::string link = machine().Interfaces().RegisterInterface(device, "ROOT\\TEST\\0000", TestInterface,
                                                                          u"");
        // The interface is enabled before its path is looked up; at(0) throws if none is listed.
        machine().Interfaces().SetState(link, true);
        path_ = machine().Interfaces().Paths(TestInterface).at(0);
    }
    // The ledger counts for the whole process, so a handle leaked by one test would also fail
    // those after it.
    ~DeviceFilesTest() override { EXPECT_EQ(FileLedger::OpenFiles(), 0u); }

    kernel::testing::ScriptedDriver driver_{"testdev"};
    std::string path_;
};

TEST_F(DeviceFilesTest, RequestsTravelToTheDeviceAndBack)
{
    HANDLE device = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    EXPECT_EQ(machine().Io().OpenHandles(), 1u);

    char input[] = "abc";
    char output[8] = {};
    DWORD returned = 0;
    // The length 3 leaves out the terminator of "abc"; otherwise the zero byte would be reversed
    // to the front.
    ASSERT_TRUE(DeviceIoControl(device, ReverseCode, input, 3, output, sizeof(output), &returned, nullptr));
    EXPECT_EQ(returned, 3u);
    EXPECT_EQ(std::string(output, 3), "cba");

    EXPECT_FALSE(DeviceIoControl(device, RefusedCode, input, 3, output, sizeof(output), &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    // A null input with a non-zero size is refused before the request reaches the driver.
    EXPECT_FALSE(DeviceIoControl(device, ReverseCode, nullptr, 3, output, sizeof(output), &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    char still[16] = {};
    // The read asks for 16 bytes and gets 5, which shows that the count comes from the device.
    ASSERT_TRUE(ReadFile(device, still, sizeof(still), &returned, nullptr));
    EXPECT_EQ(std::string(still, returned), "still");
    EXPECT_FALSE(WriteFile(device, "x", 1, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);

    EXPECT_TRUE(CloseHandle(device));
    EXPECT_EQ(machine().Io().OpenHandles(), 0u);
    // The closed handle's value is not in the table any more, so the call fails before its buffers
    // are looked at.
    EXPECT_FALSE(DeviceIoControl(device, ReverseCode, input, 3, output, sizeof(output), &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(DeviceFilesTest, UnknownDeviceIsNotFound)
{
    EXPECT_EQ(CreateFileA("\\\\.\\NO_SUCH_DEVICE", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

} // namespace
} // namespace win32
