/*
 * Sends power requests and lets only one set or query of each kind, system or device, into a
 * device at a time. CallDriver takes a device's gate or queues the request behind it, and
 * StartNext, called by the driver, passes the gate to the next in line or opens it. Requests come
 * from drivers through Request, from tests through SendAsync and its wrappers, and from Tick when
 * a device has been idle long enough. All shared state is under mutex_, which is released before
 * drivers, hooks or wake functions run, since these may call back in.
 */
#include "platform/kernel/power_manager.h"

#include <atomic>

#include "platform/kernel/completion_wait.h"
#include "platform/kernel/devices.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/pool.h"

namespace kernel {

namespace {

constexpr ULONG RequestTag = PoolTag("PoRq");

// Wait-wake requests are not gated: one can stay pending for long and would hold up every power
// change behind it.
bool Gated(const IO_STACK_LOCATION *stack)
{
    return stack->MajorFunction == IRP_MJ_POWER &&
           (stack->MinorFunction == IRP_MN_SET_POWER || stack->MinorFunction == IRP_MN_QUERY_POWER);
}

// Index into a gate's busy and waiting arrays: 0 for system, 1 for device. Ask Gated first,
// because a wait-wake request does not fill in Power.Type.
size_t KindOf(const IO_STACK_LOCATION *stack) { return stack->Parameters.Power.Type == SystemPowerState ? 0 : 1; }

// Carries a driver's request to RequestDone. The target is the physical device it was asked for,
// not the top of the stack it is sent to.
struct Requested {
    PDEVICE_OBJECT target;
    UCHAR minor;
    POWER_STATE state;
    PREQUEST_POWER_COMPLETE completion;
    PVOID context;
};

NTSTATUS RequestDone(PDEVICE_OBJECT, PIRP irp, PVOID context)
{
    auto *r = static_cast<Requested *>(context);
    IO_STATUS_BLOCK status = irp->IoStatus;
    // Copied out so that both the block and the request are freed before the driver's function
    // runs. That function gets a status valid only during the call and must not use the request
    // pointer PoRequestPowerIrp gave out.
    const Requested copy = *r;
    ExFreePoolWithTag(r, RequestTag);
    IoFreeIrp(irp);
    if (copy.completion != nullptr)
        copy.completion(copy.target, copy.minor, copy.state, copy.context, &status);
    // Keeps the I/O manager from touching the request, which is already freed.
    return STATUS_MORE_PROCESSING_REQUIRED;
}

PIRP PowerIrp(PDEVICE_OBJECT top, UCHAR minor, POWER_STATE_TYPE type, POWER_STATE state)
{
    PIRP irp = IoAllocateIrp(top->StackSize, FALSE);
    if (irp == nullptr)
        return nullptr;
    irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = IRP_MJ_POWER;
    next->MinorFunction = minor;
    // A wait-wake request has its own parameters and ignores type; the state is read as a system
    // state.
    if (minor == IRP_MN_WAIT_WAKE) {
        next->Parameters.WaitWake.PowerState = state.SystemState;
    } else {
        next->Parameters.Power.Type = type;
        next->Parameters.Power.State = state;
        // Sleep only for a system state other than working: PowerSystemSleeping3 gives
        // PowerActionSleep, while PowerSystemWorking and all device states give PowerActionNone.
        next->Parameters.Power.ShutdownType = type == SystemPowerState && state.SystemState != PowerSystemWorking
                                                  ? PowerActionSleep
                                                  : PowerActionNone;
    }
    return irp;
}

} // namespace

PowerManager::PowerManager() = default;

NTSTATUS PowerManager::CallDriver(PDEVICE_OBJECT device, PIRP irp)
{
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    if (Gated(next)) {
        // Held only to the end of this block. The driver called below may call PoStartNextPowerIrp
        // at once, which takes the same mutex.
        const std::lock_guard lock(mutex_);
        Gate &gate = gates_[device];
        const size_t kind = KindOf(next);
        if (gate.busy[kind]) {
            gate.waiting[kind].push_back(irp);
            return STATUS_PENDING;
        }
        gate.busy[kind] = true;
    }
    return IoCallDriver(device, irp);
}

void PowerManager::StartNext(PIRP irp)
{
    // The gate is found through the current stack location, so a driver must call this while that
    // location is still its own.
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    if (!Gated(stack))
        return;
    PDEVICE_OBJECT device = stack->DeviceObject;
    PIRP nextIrp = nullptr;
    {
        const std::lock_guard lock(mutex_);
        const auto it = gates_.find(device);
        if (it == gates_.end())
            return;
        const size_t kind = KindOf(stack);
        Gate &gate = it->second;
        // With nobody waiting the gate opens. Otherwise busy stays true and passes to the oldest
        // waiting request, so that a newcomer cannot slip in between.
        if (gate.waiting[kind].empty()) {
            gate.busy[kind] = false;
            return;
        }
        nextIrp = gate.waiting[kind].front();
        gate.waiting[kind].erase(gate.waiting[kind].begin());
    }
    // Goes straight to IoCallDriver because the gate is already held for this request; CallDriver
    // would find it busy and queue the request again.
    Machine::Current().scheduler().Post("next power request", PASSIVE_LEVEL,
                                        [device, nextIrp] { IoCallDriver(device, nextIrp); });
}

NTSTATUS PowerManager::Request(PDEVICE_OBJECT physicalDevice, UCHAR minorFunction, POWER_STATE state,
                               PREQUEST_POWER_COMPLETE completion, PVOID context, PIRP *irp)
{
    if (minorFunction != IRP_MN_SET_POWER && minorFunction != IRP_MN_QUERY_POWER && minorFunction != IRP_MN_WAIT_WAKE)
        return STATUS_INVALID_PARAMETER;
    std::function<void()> hook;
    {
        const std::lock_guard lock(mutex_);
        if (requestHook_ && requestHook_->minorFunction == minorFunction) {
            // Taken out under the lock, so the hook runs once even if two requests race, and
            // called after the lock is released. It runs before the top of the stack is looked up,
            // so a change it makes there is seen.
            hook = std::move(requestHook_->run);
            requestHook_.reset();
        }
    }
    if (hook)
        hook();
    PDEVICE_OBJECT top = IoGetAttachedDevice(physicalDevice);
    auto *r = static_cast<Requested *>(ExAllocatePoolWithTag(NonPagedPool, sizeof(Requested), RequestTag));
    // Requests made by drivers are of the device kind; only SendAsync can make system ones.
    PIRP p = r != nullptr ? PowerIrp(top, minorFunction, DevicePowerState, state) : nullptr;
    if (p == nullptr) {
        if (r != nullptr)
            ExFreePoolWithTag(r, RequestTag);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    *r = {physicalDevice, minorFunction, state, completion, context};
    // Called on success, error and cancel alike, because RequestDone is what frees the block and
    // the request.
    IoSetCompletionRoutine(p, RequestDone, r, TRUE, TRUE, TRUE);
    // Before the request goes out, and atomically: a driver may exchange the
    // pointer while the request completes.
    if (irp != nullptr)
        std::atomic_ref<PIRP>(*irp).store(p);
    {
        const std::lock_guard lock(mutex_);
        ++requested_;
    }
    // Sent through CallDriver, so a device set or query may first wait at the gate of the top
    // device.
    Machine::Current().scheduler().Post(minorFunction == IRP_MN_WAIT_WAKE ? "wait-wake request"
                                                                          : "device power request",
                                        PASSIVE_LEVEL, [this, top, p] { CallDriver(top, p); });
    return STATUS_PENDING;
}

std::future<NTSTATUS> PowerManager::SendAsync(PDEVICE_OBJECT physicalDevice, UCHAR minorFunction, POWER_STATE_TYPE type,
                                              POWER_STATE state)
{
    // The parameters are captured by value, as the thread runs on after this function returns.
    return std::async(std::launch::async, [=, this] {
        const ProcessScope scope(Machine::Current().SystemProcess());
        PDEVICE_OBJECT top = IoGetAttachedDevice(physicalDevice);
        PIRP irp = PowerIrp(top, minorFunction, type, state);
        if (irp == nullptr)
            return STATUS_INSUFFICIENT_RESOURCES;
        // What CallDriver returns is dropped: it may be just STATUS_PENDING from the gate. The
        // result is read from the request once it has completed.
        SendAndWaitForCompletion(top, irp, [this](PDEVICE_OBJECT device, PIRP sent) { CallDriver(device, sent); });
        const NTSTATUS status = irp->IoStatus.Status;
        IoFreeIrp(irp);
        return status;
    });
}

// Blocks until the request completes, as do the three functions below; they differ only in minor
// function, kind and the member of the state that is set.
NTSTATUS PowerManager::SetSystemPower(PDEVICE_OBJECT physicalDevice, SYSTEM_POWER_STATE state)
{
    return SendAsync(physicalDevice, IRP_MN_SET_POWER, SystemPowerState, {.SystemState = state}).get();
}

NTSTATUS PowerManager::QuerySystemPower(PDEVICE_OBJECT physicalDevice, SYSTEM_POWER_STATE state)
{
    return SendAsync(physicalDevice, IRP_MN_QUERY_POWER, SystemPowerState, {.SystemState = state}).get();
}

NTSTATUS PowerManager::SetDevicePower(PDEVICE_OBJECT physicalDevice, DEVICE_POWER_STATE state)
{
    return SendAsync(physicalDevice, IRP_MN_SET_POWER, DevicePowerState, {.DeviceState = state}).get();
}

NTSTATUS PowerManager::QueryDevicePower(PDEVICE_OBJECT physicalDevice, DEVICE_POWER_STATE state)
{
    return SendAsync(physicalDevice, IRP_MN_QUERY_POWER, DevicePowerState, {.DeviceState = state}).get();
}

// Only records what a driver reports and sends nothing. Only the member of the result that belongs
// to type is set; it is unspecified on the first report for a device.
POWER_STATE PowerManager::SetState(PDEVICE_OBJECT device, POWER_STATE_TYPE type, POWER_STATE state)
{
    const std::lock_guard lock(mutex_);
    POWER_STATE previous;
    if (type == SystemPowerState) {
        previous.SystemState = systemStates_.contains(device) ? systemStates_[device] : PowerSystemUnspecified;
        systemStates_[device] = state.SystemState;
    } else {
        previous.DeviceState = deviceStates_.contains(device) ? deviceStates_[device] : PowerDeviceUnspecified;
        deviceStates_[device] = state.DeviceState;
    }
    return previous;
}

DEVICE_POWER_STATE PowerManager::DeviceStateOf(PDEVICE_OBJECT device) const
{
    const std::lock_guard lock(mutex_);
    const auto it = deviceStates_.find(device);
    return it != deviceStates_.end() ? it->second : PowerDeviceUnspecified;
}

SYSTEM_POWER_STATE PowerManager::SystemState(PDEVICE_OBJECT device) const
{
    const std::lock_guard lock(mutex_);
    const auto it = systemStates_.find(device);
    return it != systemStates_.end() ? it->second : PowerSystemUnspecified;
}

size_t PowerManager::RequestedIrps() const
{
    const std::lock_guard lock(mutex_);
    return requested_;
}

PULONG PowerManager::RegisterIdle(PDEVICE_OBJECT physicalDevice, ULONG conservation, ULONG performance,
                                  DEVICE_POWER_STATE state)
{
    const std::lock_guard lock(mutex_);
    if (conservation == 0 && performance == 0) {
        idle_.erase(physicalDevice);
        return nullptr;
    }
    // Registering again reuses the entry, so a counter pointer given out earlier stays valid and
    // restarts from 0. Ending the registration destroys the counter.
    auto &idle = idle_[physicalDevice];
    if (!idle)
        idle = std::make_unique<Idle>();
    idle->registration = {conservation, performance, state};
    // Atomic although the lock is held, because PoSetDeviceBusy writes through the raw pointer
    // without it.
    std::atomic_ref<ULONG>(idle->counter).store(0);
    return &idle->counter;
}

std::optional<PowerManager::IdleRegistration> PowerManager::idleRegistration(PDEVICE_OBJECT physicalDevice) const
{
    const std::lock_guard lock(mutex_);
    const auto it = idle_.find(physicalDevice);
    if (it == idle_.end())
        return std::nullopt;
    return it->second->registration;
}

// Each virtual second counts on every idle counter; one that reaches its
// conservation time asks once for its state.
void PowerManager::Tick(LONGLONG now)
{
    // Collected under the lock and requested after it, since Request locks the same mutex.
    std::vector<std::pair<PDEVICE_OBJECT, DEVICE_POWER_STATE>> due;
    {
        const std::lock_guard lock(mutex_);
        // now counts units of 100 ns. Storing the whole second reached, not a sum of steps, loses
        // no fraction: calls at 1.6 s and 2.1 s give seconds 1 and 2, so the second one counts 1.
        const LONGLONG second = now / 10'000'000;
        const auto elapsed = static_cast<ULONG>(second - lastSecond_);
        lastSecond_ = second;
        if (elapsed == 0)
            return;
        for (auto &[device, idle] : idle_) {
            // Crossing the time asks; staying past it does not ask again.
            const ULONG before = std::atomic_ref<ULONG>(idle->counter).fetch_add(elapsed);
            // With a conservation time of 5, a counter going from 3 to 5 asks, and from 5 to 6 it
            // does not. It asks again only after a reset to 0. A conservation time of 0 never
            // asks, and the performance time is not consulted.
            if (before < idle->registration.conservationTime && before + elapsed >= idle->registration.conservationTime)
                due.emplace_back(device, idle->registration.state);
        }
    }
    for (const auto &[device, state] : due) {
        POWER_STATE s;
        s.DeviceState = state;
        Request(device, IRP_MN_SET_POWER, s, nullptr, nullptr, nullptr);
    }
}

void PowerManager::SetWakeSource(PDEVICE_OBJECT physicalDevice, std::function<bool()> wake)
{
    const std::lock_guard lock(mutex_);
    wakeSources_[physicalDevice] = std::move(wake);
}

bool PowerManager::TriggerWake(PDEVICE_OBJECT physicalDevice)
{
    std::function<bool()> wake;
    {
        const std::lock_guard lock(mutex_);
        const auto it = wakeSources_.find(physicalDevice);
        if (it == wakeSources_.end())
            return false;
        // Copied, not moved, so the source stays set for the next wake.
        wake = it->second;
    }
    return wake();
}

void PowerManager::OnNextRequest(UCHAR minorFunction, std::function<void()> hook)
{
    const std::lock_guard lock(mutex_);
    // Replaces a hook still waiting. Requests with another minor function leave it in place, and
    // those Tick makes can trigger it too.
    requestHook_ = RequestHook{minorFunction, std::move(hook)};
}

// Also ends the life of the device's idle counter, so the pointer from RegisterIdle must not be
// used afterwards.
void PowerManager::Forget(PDEVICE_OBJECT device)
{
    const std::lock_guard lock(mutex_);
    gates_.erase(device);
    deviceStates_.erase(device);
    systemStates_.erase(device);
    idle_.erase(device);
    wakeSources_.erase(device);
}

} // namespace kernel

void PoStartNextPowerIrp(PIRP irp) { kernel::Machine::Current().Power().StartNext(irp); }

NTSTATUS PoCallDriver(PDEVICE_OBJECT device, PIRP irp)
{
    return kernel::Machine::Current().Power().CallDriver(device, irp);
}

NTSTATUS PoRequestPowerIrp(PDEVICE_OBJECT physicalDevice, UCHAR minorFunction, POWER_STATE state,
                           PREQUEST_POWER_COMPLETE completion, PVOID context, PIRP *irp)
{
    return kernel::Machine::Current().Power().Request(physicalDevice, minorFunction, state, completion, context, irp);
}

POWER_STATE PoSetPowerState(PDEVICE_OBJECT device, POWER_STATE_TYPE type, POWER_STATE state)
{
    return kernel::Machine::Current().Power().SetState(device, type, state);
}

PULONG PoRegisterDeviceForIdleDetection(PDEVICE_OBJECT physicalDevice, ULONG conservationIdleTime,
                                        ULONG performanceIdleTime, DEVICE_POWER_STATE state)
{
    return kernel::Machine::Current().Power().RegisterIdle(physicalDevice, conservationIdleTime, performanceIdleTime,
                                                           state);
}

// Restarts the idle time without a lock or a lookup; the pointer must come from a registration
// still in force, not the null that ending one returns.
void PoSetDeviceBusy(PULONG idleCounter) { std::atomic_ref<ULONG>(*idleCounter).store(0); }
