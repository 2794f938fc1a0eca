// The wizard program's machine: the cameras the installer left on the disk
// started by the camera's driver, in their installation's order, under the
// names it gave them.

#include <gtest/gtest.h>

#include <QString>
#include <filesystem>

#include "devices/device_sets.h"
#include "devices/installation.h"
#include "kernel/machine.h"
#include "program_machine.h"
#include "registry/value.h"
#include "rvcamvd.h"
#include "streaming/capture_host.h"
#include "streaming/ks.h"

namespace wizard {
namespace {

namespace fs = std::filesystem;

// Two machines use the same folder in turn: one writes the registry as an installer would and is
// destroyed, then ProgramMachine opens what it left.
TEST(ProgramMachine, StartsEachInstalledCameraUnderItsInstalledName)
{
    // The process id keeps test runs that overlap apart; a leftover folder of the same name is
    // cleared first.
    const fs::path folder = fs::temp_directory_path() / ("rvcamcf-machine-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    {
        // The disk as the installer leaves it: two cameras, the second
        // numbered by the co-installer, and another device.
        kernel::MachineOptions options;
        // The same subfolder that ProgramMachine opens, so the keys written here are the ones it
        // reads.
        options.folder = folder / "registry";
        fs::create_directories(options.folder);
        kernel::Machine installer(options);
        // Instance 2 is written before instance 1, so the order expected below is that of the
        // numbers, not of the writing.
        for (const auto &[instance, name] : {std::pair{"2", "Halo #2"}, std::pair{"1", "Halo"}}) {
            const std::string path = std::string(rvcamvd::kHardwareId) + "\\" + instance;
            devices::InstallDevice(
                installer.registry(),
                {path, win32::GUID_DEVCLASS_IMAGE, "Image", {rvcamvd::kHardwareId}, name, "Orvanta", "RvcamVd", {}});
            // InstalledCameras reads the name from this value.
            installer.registry().setValue(std::string(devices::enumKey) + "\\" + path, "FriendlyName",
                                          registry::Value::string(QString(name).toStdU16String()));
        }
        // Registered under another hardware id, outside the key that InstalledCameras lists.
        devices::InstallDevice(installer.registry(), {"USB\\VID_1234&PID_0001\\1",
                                                      win32::GUID_DEVCLASS_IMAGE,
                                                      "Image",
                                                      {"USB\\VID_1234&PID_0001"},
                                                      "Scanner",
                                                      "Other",
                                                      "Other",
                                                      {}});
    }
    {
        const ProgramMachine machine(folder);
        EXPECT_TRUE(machine.Problems().empty());
        const streaming::CaptureHost host;
        std::vector<std::string> started;
        for (const streaming::FilterEntry &filter : host.filters(ks::categoryCapture))
            started.push_back(filter.friendlyName);
        // Comparing whole lists checks names, order and count at once: a filter started for the
        // scanner would show up as a third entry.
        EXPECT_EQ(started, (std::vector<std::string>{"Halo", "Halo #2"}));
    }
    {
        // This folder does not exist yet, and the constructor creates it with an empty registry.
        // The first machine is already destroyed, so an empty list also shows that its cameras
        // went with it.
        const ProgramMachine empty(folder / "none");
        EXPECT_TRUE(streaming::CaptureHost().filters(ks::categoryCapture).empty())
            << "nothing installed, nothing started";
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace wizard
