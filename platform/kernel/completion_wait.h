#pragma once

// The managers' own requests: sent down a device stack from its top, waited
// for at passive level, and kept by the sender once they complete.

#include "platform/kernel/irp.h"
#include "platform/kernel/sync.h"

namespace kernel {

// Stops the request's completion at the sender's stack location and wakes
// the sender.
inline NTSTATUS SignalCompletion(PDEVICE_OBJECT, PIRP, PVOID context)
{
    KeSetEvent(static_cast<PKEVENT>(context), IO_NO_INCREMENT, FALSE);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

// Hands the request to the top of the stack through call (the I/O or the
// power manager's way in) and returns once it has completed; the caller
// then reads its status and frees it.
template <typename Call>
void SendAndWaitForCompletion(PDEVICE_OBJECT top, PIRP irp, Call call)
{
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IoSetCompletionRoutine(irp, SignalCompletion, &done, TRUE, TRUE, TRUE);
    call(top, irp);
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
}

} // namespace kernel
