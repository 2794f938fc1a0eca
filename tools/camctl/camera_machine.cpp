/*
 * Boots the process's machine and gives up with a reason unless a camera and the HAL service
 * driver start on it. The object keeps nothing itself: both accessors ask ProcessMachine for the
 * running machine, so their references are to be used only while the CameraMachine lives, and its
 * destructor ends that machine.
 */
#include "tools/camctl/camera_machine.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "platform/services/process_machine.h"

namespace camctl {

namespace {

constexpr const char *HalService = "RVCAM_CDI";

// Pads to eight digits, so STATUS_UNSUCCESSFUL reads 0xC0000001.
std::string Hex(NTSTATUS status)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
    return text;
}

} // namespace

CameraMachine::CameraMachine()
{
    std::string why;
    services::ProcessMachine *booted = services::ProcessMachine::Get(why);
    if (booted == nullptr)
        throw std::runtime_error("the machine did not boot: " + why);
    const auto &devices = booted->Devices();
    // One started camera is enough; an empty device list also counts as none.
    if (std::none_of(devices.begin(), devices.end(), [](const auto &d) { return NT_SUCCESS(d.status); }))
        throw std::runtime_error("no camera started on the machine in " + booted->Folder().string() +
                                 " (RvDrvIns sets one up there)");
    NTSTATUS status = STATUS_UNSUCCESSFUL;
    if (booted->Driver(HalService, status) == nullptr)
        throw std::runtime_error("the HAL service driver did not start: " + Hex(status));
}

CameraMachine::~CameraMachine() { services::ProcessMachine::End(); }

kernel::Machine &CameraMachine::machine() { return services::ProcessMachine::Running()->machine(); }

const std::filesystem::path &CameraMachine::Folder() const { return services::ProcessMachine::Running()->Folder(); }

} // namespace camctl
