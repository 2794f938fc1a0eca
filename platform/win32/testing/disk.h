#pragma once

// A machine's disk for tests: a temporary folder holding the system root
// (the Windows folder) and the folder of drive C:, set for the test's life
// and removed after it.

#include <filesystem>
#include <string>

#include "platform/kernel/machine.h"
#include "platform/kernel/testing/kernel_test.h"

namespace win32::testing {

struct Disk {
    Disk();
    ~Disk();
    Disk(const Disk &) = delete;
    Disk &operator=(const Disk &) = delete;

    // A machine on this disk (with the given scheduler mode).
    kernel::MachineOptions DiskOptions() const;
    // Writes a file, making its folders.
    static void Write(const std::filesystem::path &path, const std::string &bytes);
    static std::string Read(const std::filesystem::path &path);

    std::filesystem::path top;
    std::filesystem::path windows;
    std::filesystem::path drive;
};

// The disk is made before the machine, which lives on it.
struct OnDisk {
    Disk disk_;
};

// The fixture of tests of user-mode code: a machine on a disk, and at the
// end every global-memory block, file and search handle of the test gone.
class UserModeTest : protected OnDisk, public kernel::testing::KernelTest {
protected:
    UserModeTest();
    ~UserModeTest() override;

private:
    size_t blocksBefore_;
};

} // namespace win32::testing
