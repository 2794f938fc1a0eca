#pragma once

// Stopping the machine when a driver breaks a rule of the platform: the stop
// code and its text go to standard error and the process ends, so that a
// test shows the broken rule instead of a later, stranger failure.

#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

constexpr ULONG IRQL_NOT_GREATER_OR_EQUAL = 0x09;
constexpr ULONG IRQL_NOT_LESS_OR_EQUAL = 0x0A;
constexpr ULONG SPIN_LOCK_ALREADY_OWNED = 0x0F;
constexpr ULONG SPIN_LOCK_NOT_OWNED = 0x10;
constexpr ULONG NO_MORE_IRP_STACK_LOCATIONS = 0x35;
constexpr ULONG MULTIPLE_IRP_COMPLETE_REQUESTS = 0x44;
constexpr ULONG BAD_POOL_CALLER = 0xC2;
constexpr ULONG DRIVER_VERIFIER_DETECTED_VIOLATION = 0xC4;
// The emulation's own: a wait outlived the machine's watchdog.
constexpr ULONG EMULATION_WATCHDOG_EXPIRED = 0xE0000001;

[[noreturn]] void KeBugCheckEx(ULONG code, ULONG_PTR p1, ULONG_PTR p2, ULONG_PTR p3, ULONG_PTR p4);

namespace kernel {

[[noreturn]] void BugCheck(ULONG code, const char *what);

} // namespace kernel

#pragma GCC visibility pop
