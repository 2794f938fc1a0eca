/*
 * Gives the tick count and the sleep, looking up the current machine at each call to choose
 * between its clock and the host's, with one process-wide sleep mode that matters only while a
 * machine exists.
 */
#include "platform/win32/timing.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/kernel/machine.h"
#include "platform/kernel/sync.h"

namespace win32 {

namespace {

std::atomic<SleepMode> sleepMode{SleepMode::WaitForClock};

constexpr LONGLONG UnitsPerMillisecond = 10000;

} // namespace

DWORD GetTickCount()
{
    if (kernel::Machine *machine = kernel::Machine::CurrentOrNone())
        return static_cast<DWORD>(machine->clock().Now() / UnitsPerMillisecond);
    // Set by the first call that finds no machine, so the count starts from about 0 there.
    static const auto start = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void Sleep(DWORD milliseconds)
{
    kernel::Machine *machine = kernel::Machine::CurrentOrNone();
    if (machine == nullptr) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    if (sleepMode.load() == SleepMode::AdvanceClock) {
        machine->clock().Advance(std::chrono::milliseconds(milliseconds));
        return;
    }
    // A relative interval is negative, in 100-nanosecond units.
    LARGE_INTEGER interval;
    // Widened to a signed type before the negation, since a negated DWORD would wrap: 250 ms
    // becomes -2500000.
    interval.QuadPart = -static_cast<LONGLONG>(milliseconds) * UnitsPerMillisecond;
    KeDelayExecutionThread(0, 0, &interval);
}

void SetSleepMode(SleepMode mode) { sleepMode.store(mode); }

SleepMode CurrentSleepMode() { return sleepMode.load(); }

} // namespace win32
