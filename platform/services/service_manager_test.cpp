// The service manager on the emulated machine, with the camera's HAL service
// driver as the kernel driver it starts: a started driver's device opens
// from user mode, a stopped one's does not.

#include <gtest/gtest.h>

#include "platform/kernel/io_manager.h"
#include "platform/kernel/testing/kernel_test.h"
#include "platform/services/service_manager.h"
#include "platform/win32/registry.h"

namespace win32 {
namespace {

// Opens the manager for each test and checks for leaks at its end, so a test has to close every
// service handle it gets, including those from Install.
class ServiceManagerTest : public kernel::testing::KernelTest {
protected:
    ServiceManagerTest()
    {
        ServiceManager::AddDriverFolder(RVCAMCD_FOLDER);
        manager_ = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        EXPECT_NE(manager_, nullptr);
    }
    ~ServiceManagerTest() override
    {
        // Closed before the count, which then has to be zero.
        CloseServiceHandle(manager_);
        EXPECT_EQ(ServiceManager::OpenHandles(), 0u);
        EXPECT_EQ(RegistryLedger::OpenKeys(), 0u);
    }

    // Returns an open handle with full rights, or null when the installation is refused.
    SC_HANDLE Install(const char *name, DWORD type, const char *image, DWORD start = SERVICE_DEMAND_START)
    {
        return CreateServiceA(manager_, name, name, SERVICE_ALL_ACCESS, type, start, SERVICE_ERROR_NORMAL, image,
                              nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    // Tries the device from a new client process and closes it at once, so the check can be
    // repeated before and after a start or stop without leaving a handle.
    bool HalServiceOpens()
    {
        PEPROCESS process = machine().CreateProcess("client");
        const auto opened = machine().Io().Open(process, u"\\\\.\\RVCAM_CDI");
        if (opened.status == STATUS_SUCCESS)
            machine().Io().Close(process, opened.handle);
        return opened.status == STATUS_SUCCESS;
    }

    static DWORD State(SC_HANDLE service)
    {
        SERVICE_STATUS status{};
        // Checks the query too, so a bad handle fails the test here instead of just reading as
        // state 0.
        EXPECT_TRUE(QueryServiceStatus(service, &status));
        return status.dwCurrentState;
    }

    SC_HANDLE manager_ = nullptr;
};

TEST_F(ServiceManagerTest, AKernelDriverServiceLoadsItsImageWhenStartedAndUnloadsWhenStopped)
{
    // Closing the handle leaves the service installed. Installing loads nothing, so the device
    // cannot be opened yet.
    CloseServiceHandle(Install("RVCAM_CDI", SERVICE_KERNEL_DRIVER, "System32\\DRIVERS\\RvcamCd.sys"));
    EXPECT_FALSE(HalServiceOpens());

    // Lower case still finds the key installed as RVCAM_CDI, since registry names ignore case.
    SC_HANDLE service = OpenServiceA(manager_, "rvcam_cdi", SERVICE_ALL_ACCESS);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(State(service), SERVICE_STOPPED);
    ASSERT_TRUE(StartServiceA(service, 0, nullptr));
    EXPECT_EQ(State(service), SERVICE_RUNNING);
    EXPECT_TRUE(HalServiceOpens());
    EXPECT_FALSE(StartServiceA(service, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_ALREADY_RUNNING);

    SERVICE_STATUS status{};
    ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
    EXPECT_EQ(status.dwServiceType, SERVICE_KERNEL_DRIVER);
    EXPECT_FALSE(HalServiceOpens());
    EXPECT_FALSE(ControlService(service, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
    // The accepted start and the refused second one are both listed, in the spelling given to
    // OpenServiceA. The stops are not.
    EXPECT_EQ(ServiceManager::Starts(), (std::vector<std::string>{"rvcam_cdi", "rvcam_cdi"}));
    CloseServiceHandle(service);
}

TEST_F(ServiceManagerTest, AUserModeServiceOnlyChangesState)
{
    SC_HANDLE service = Install("stisvc", SERVICE_WIN32_OWN_PROCESS, "C:\\WINDOWS\\System32\\svchost.exe");
    ASSERT_NE(service, nullptr);
    // Needs no file behind the image path, because StartServiceA searches for a library for kernel
    // drivers alone.
    ASSERT_TRUE(StartServiceA(service, 0, nullptr));
    SERVICE_STATUS status{};
    ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_INTERROGATE, &status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_RUNNING);
    ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(State(service), SERVICE_STOPPED);
    CloseServiceHandle(service);
}

TEST_F(ServiceManagerTest, RefusalsSayWhy)
{
    CloseServiceHandle(Install("NoImage", SERVICE_KERNEL_DRIVER, "System32\\DRIVERS\\Missing.sys"));
    CloseServiceHandle(Install("Off", SERVICE_WIN32_OWN_PROCESS, "off.exe", SERVICE_DISABLED));
    SC_HANDLE queryOnly = Install("QueryOnly", SERVICE_WIN32_OWN_PROCESS, "q.exe");
    CloseServiceHandle(queryOnly);
    // Install grants all rights, so the service is opened again with the query right alone to
    // reach the access check.
    queryOnly = OpenServiceA(manager_, "QueryOnly", SERVICE_QUERY_STATUS);

    // Each case stops StartServiceA at a different point: the library search, the start type, the
    // access right, an unknown handle and a handle of the wrong kind.
    const struct {
        const char *name;
        SC_HANDLE service;
        DWORD error;
    } starts[] = {
        {"image not found", OpenServiceA(manager_, "NoImage", SERVICE_START), ERROR_FILE_NOT_FOUND},
        {"disabled", OpenServiceA(manager_, "Off", SERVICE_START), ERROR_SERVICE_DISABLED},
        {"no start access", queryOnly, ERROR_ACCESS_DENIED},
        {"not a handle", reinterpret_cast<SC_HANDLE>(0x77), ERROR_INVALID_HANDLE},
        {"a manager handle", manager_, ERROR_INVALID_HANDLE},
    };
    for (const auto &c : starts) {
        EXPECT_FALSE(StartServiceA(c.service, 0, nullptr)) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    for (const auto &c : starts) {
        // The fixture closes the manager, and 0x77 was never handed out: handles start at 0x5C00.
        // The other three would show up in the leak check.
        if (c.service != manager_ && c.service != reinterpret_cast<SC_HANDLE>(0x77))
            CloseServiceHandle(c.service);
    }

    EXPECT_EQ(OpenServiceA(manager_, "NotInstalled", SERVICE_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
    // The backslash is refused before the registry is read, hence an invalid name rather than a
    // service that does not exist.
    EXPECT_EQ(OpenServiceA(manager_, "..\\Enum", SERVICE_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    // Differs from the installed "Off" in case alone, which is the same registry key.
    EXPECT_EQ(Install("off", SERVICE_WIN32_OWN_PROCESS, "again.exe"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_EXISTS);
    // The fixture's machine exists, so the refusal comes from the computer name.
    EXPECT_EQ(OpenSCManagerA("\\\\OTHER", nullptr, SC_MANAGER_CONNECT), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);

    // SC_MANAGER_CONNECT (1) shares no bit with SC_MANAGER_CREATE_SERVICE (2), so the manager
    // opens but installing is refused.
    SC_HANDLE connectOnly = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    EXPECT_EQ(CreateServiceA(connectOnly, "New", "New", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                             SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, "n.exe", nullptr, nullptr, nullptr, nullptr,
                             nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseServiceHandle(connectOnly);
}

// Uses no fixture, so no machine is created for it and the null computer name gets as far as the
// machine check.
TEST(ServiceManagerWithoutMachineTest, NothingOpens)
{
    EXPECT_EQ(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

} // namespace
} // namespace win32
