/*
 * Plugs scripted devices into the current emulated machine and takes them out again. Start builds
 * the physical device, the function device on it and the enabled interfaces, then files the
 * physical device under its instance path, which is where Unplug finds it. Hooks offers Start to
 * RunDeviceInstall.
 */
#include "platform/devices/testing/scripted_start.h"

#include "platform/kernel/interfaces.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/pnp_manager.h"

namespace devices::testing {

ScriptedStart::ScriptedStart(std::vector<GUID> interfaces, std::string functionService)
    : interfaces_(std::move(interfaces)), function_(functionService)
{
}

StartOutcome ScriptedStart::Start(const std::string &instancePath)
{
    kernel::Machine &machine = kernel::Machine::Current();
    PDEVICE_OBJECT physical = bus_.AddPhysicalDevice(kernel::testing::ScriptedDriver::Succeed, instancePath);
    function_.AddDevice(kernel::testing::ScriptedDriver::Succeed, physical);
    for (const GUID &cls : interfaces_) {
        const std::string link = machine.Interfaces().RegisterInterface(physical, instancePath, cls, u"");
        if (machine.Interfaces().SetState(link, true) != STATUS_SUCCESS)
            return StartOutcome::Failed;
    }
    plugged_[instancePath] = physical;
    return StartOutcome::Started;
}

void ScriptedStart::Unplug(const std::string &instancePath)
{
    const auto it = plugged_.find(instancePath);
    // A path that was never started, or is already unplugged, is ignored.
    if (it == plugged_.end())
        return;
    kernel::Machine &machine = kernel::Machine::Current();
    machine.Interfaces().Forget(it->second);
    machine.Pnp().PhysicalDeviceGone(it->second);
    plugged_.erase(it);
}

InstallHooks ScriptedStart::Hooks()
{
    // The hook captures this, so the object must outlive the hooks it gives out.
    return {[this](const std::string &instancePath) { return Start(instancePath); }};
}

} // namespace devices::testing
