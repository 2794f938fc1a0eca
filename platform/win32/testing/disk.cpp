/*
 * Gives a test a temporary folder as its machine's disk and checks at the end that nothing was
 * left open. The disk comes first and goes last, because the machine is built on its folders.
 */
#include "platform/win32/testing/disk.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/win32/files.h"
#include "platform/win32/folders.h"
#include "platform/win32/global_memory.h"

namespace win32::testing {

namespace fs = std::filesystem;

namespace {

fs::path MakeTemporaryFolder()
{
    // mkdtemp writes the folder's name over the X's, so it needs a string it may change.
    std::string pattern = (fs::temp_directory_path() / "calvane-disk-XXXXXX").string();
    return mkdtemp(pattern.data());
}

} // namespace

Disk::Disk() : top(MakeTemporaryFolder()), windows(top / "windows"), drive(top / "c")
{
    fs::create_directories(windows);
    fs::create_directories(drive);
    SetDriveFolder('C', drive);
}

Disk::~Disk()
{
    // The drive lets go of the folder before it is removed. The error code keeps a failed removal
    // from throwing out of the destructor.
    SetDriveFolder('C', {});
    std::error_code error;
    fs::remove_all(top, error);
}

kernel::MachineOptions Disk::DiskOptions() const
{
    kernel::MachineOptions options;
    options.systemRoot = windows;
    return options;
}

void Disk::Write(const fs::path &path, const std::string &bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Disk::Read(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

UserModeTest::UserModeTest()
    : kernel::testing::KernelTest(disk_.DiskOptions()), blocksBefore_(GlobalLedger::LiveCount())
{
}

UserModeTest::~UserModeTest()
{
    // Memory blocks are compared with the count at the start, files and searches with zero.
    EXPECT_EQ(GlobalLedger::LiveCount(), blocksBefore_) << "a global-memory block of the test was not freed";
    EXPECT_EQ(FileLedger::OpenFiles(), 0u) << "a file of the test was not closed";
    EXPECT_EQ(FileLedger::OpenSearches(), 0u) << "a search of the test was not closed";
}

} // namespace win32::testing
