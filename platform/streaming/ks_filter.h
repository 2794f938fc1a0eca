#pragma once

// The filter's face to user mode. Once an adapter has started, each
// category of its topology becomes an enabled device interface of the
// physical device (reference "GLOBAL"), with an interface key holding the
// FriendlyName capture clients list it by: the name its installation wrote
// into the instance key (FriendlyName, else DeviceDesc), else its hardware
// id; a name already in the interface key stands. A client opens the interface
// path through the I/O manager and sends IOCTL_KS_PROPERTY on the handle;
// the requests are checked against the minidriver's device property table
// and answered by it (ks_property.h). Surprise removal and removal disable
// the interfaces; a handle still open then gets STATUS_DEVICE_REMOVED.

#include <string>
#include <string_view>

#include "platform/streaming/adapter.h"
#include "platform/streaming/ks_property.h"

#pragma GCC visibility push(default)

namespace streaming {

// The registry store's path of an interface's key, from its user-mode path
// or kernel link ("\\?\USB#VID_F1C7&PID_401A#1#{class}\GLOBAL"), where the
// device installation services keep it (DeviceClasses\{class}\##?#...#
// {class}\Device Parameters, one key whatever the reference); empty for a
// text that is neither.
std::string FilterInterfaceKey(std::string_view path);

// The adapter's device property table and the handler that sends a
// request past it to the minidriver, in the caller's thread.
std::span<const KSPROPERTY_SET> DevicePropertyTable(Adapter *adapter);
ks::PropertyHandler DevicePropertyHandler(Adapter *adapter);

// The stream class's hooks.
void PublishFilter(Adapter *adapter);
void WithdrawFilter(Adapter *adapter);
NTSTATUS DispatchFilterCreate(PDEVICE_OBJECT fdo, PIRP irp);
NTSTATUS DispatchFilterClose(PDEVICE_OBJECT fdo, PIRP irp);
NTSTATUS DispatchFilterControl(PDEVICE_OBJECT fdo, PIRP irp);

} // namespace streaming

#pragma GCC visibility pop
