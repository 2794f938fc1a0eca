/*
 * Boots a process machine in a new temporary folder and checks at its end that the drivers left no
 * pool blocks. Folder and settings are kept over a reboot, so the next machine starts from the
 * same folder. Booted returns the running machine or boots one, and the other methods rely on it.
 */
#include "platform/services/testing/machine_test.h"

#include <unistd.h>

#include <stdexcept>

#include "platform/services/service_manager.h"
#include "platform/win32/last_error.h"

namespace services::testing {

TestMachine::TestMachine(BootSettings settings) : settings_(settings)
{
    char name[] = "/tmp/calvane-machine-XXXXXX";
    // mkdtemp writes the final name into the array, which therefore has to be writable.
    folder_ = ::mkdtemp(name) != nullptr ? std::filesystem::path(name) : std::filesystem::path();
    std::string why;
    if (ProcessMachine::Boot(folder_, settings_, why) == nullptr)
        ADD_FAILURE() << "the machine did not boot: " << why;
}

TestMachine::~TestMachine()
{
    EXPECT_EQ(ProcessMachine::End(), "") << "pool blocks the drivers left";
    std::error_code error;
    // With an error code, a failed removal does not throw out of the destructor.
    std::filesystem::remove_all(folder_, error);
}

ProcessMachine &TestMachine::Booted()
{
    if (ProcessMachine *running = ProcessMachine::Running())
        return *running;
    std::string why;
    ProcessMachine *booted = ProcessMachine::Boot(folder_, settings_, why);
    // Throws because there is no machine to refer to; the constructor just records a test failure.
    if (booted == nullptr)
        throw std::runtime_error("the machine did not boot: " + why);
    return *booted;
}

ProcessMachine &TestMachine::Reboot()
{
    EXPECT_EQ(ProcessMachine::End(), "") << "pool blocks the drivers left";
    return Booted();
}

void TestMachine::InstallDriverService(const std::string &name, const std::string &image)
{
    // Without a machine, OpenSCManagerA would return null.
    Booted();
    SC_HANDLE manager = win32::OpenSCManagerA(nullptr, nullptr, win32::SC_MANAGER_ALL_ACCESS);
    const std::string path = "System32\\DRIVERS\\" + image + ".sys";
    SC_HANDLE service = win32::CreateServiceA(manager, name.c_str(), name.c_str(), win32::SERVICE_ALL_ACCESS,
                                              win32::SERVICE_KERNEL_DRIVER, win32::SERVICE_DEMAND_START,
                                              win32::SERVICE_ERROR_NORMAL, path.c_str(), nullptr, nullptr, nullptr,
                                              nullptr, nullptr);
    EXPECT_NE(service, nullptr) << name << ": error " << win32::GetLastError();
    win32::CloseServiceHandle(service);
    win32::CloseServiceHandle(manager);
}

} // namespace services::testing
