#pragma once

// USB request blocks (URBs) as function drivers send them to the bus in an
// internal device control request with IOCTL_INTERNAL_USB_SUBMIT_URB, the
// URB in the stack location's first argument; the status values the bus
// answers with; and the builders drivers fill them with. The port requests
// (status, reset) go in internal device controls of their own.

#include "platform/kernel/irp.h"
#include "platform/usb/descriptors.h"

#pragma GCC visibility push(default)

constexpr ULONG IOCTL_INTERNAL_USB_SUBMIT_URB = 0x00220003;
// The ULONG that the first argument points at gets the port's status bits.
constexpr ULONG IOCTL_INTERNAL_USB_GET_PORT_STATUS = 0x00220013;
constexpr ULONG IOCTL_INTERNAL_USB_RESET_PORT = 0x00220017;
constexpr ULONG USBD_PORT_ENABLED = 0x00000001;
constexpr ULONG USBD_PORT_CONNECTED = 0x00000002;

using USBD_STATUS = LONG;
using USBD_PIPE_HANDLE = PVOID;
using USBD_CONFIGURATION_HANDLE = PVOID;
using USBD_INTERFACE_HANDLE = PVOID;

#define USBD_STATUS_VALUE(name, value) constexpr USBD_STATUS name = static_cast<USBD_STATUS>(value)
USBD_STATUS_VALUE(USBD_STATUS_SUCCESS, 0x00000000);
USBD_STATUS_VALUE(USBD_STATUS_PENDING, 0x40000000);
USBD_STATUS_VALUE(USBD_STATUS_STALL_PID, 0xC0000004);
USBD_STATUS_VALUE(USBD_STATUS_DEV_NOT_RESPONDING, 0xC0000005);
USBD_STATUS_VALUE(USBD_STATUS_DATA_UNDERRUN, 0xC0000009);
USBD_STATUS_VALUE(USBD_STATUS_INVALID_CONFIGURATION_DESCRIPTOR, 0xC0000F00);
USBD_STATUS_VALUE(USBD_STATUS_BUFFER_TOO_SMALL, 0xC0003000);
USBD_STATUS_VALUE(USBD_STATUS_DEVICE_GONE, 0xC0007000);
USBD_STATUS_VALUE(USBD_STATUS_CANCELED, 0xC0010000);
USBD_STATUS_VALUE(USBD_STATUS_INVALID_URB_FUNCTION, 0x80000200);
USBD_STATUS_VALUE(USBD_STATUS_INVALID_PARAMETER, 0x80000300);
USBD_STATUS_VALUE(USBD_STATUS_INVALID_PIPE_HANDLE, 0x80000600);
USBD_STATUS_VALUE(USBD_STATUS_NO_BANDWIDTH, 0x80000700);
USBD_STATUS_VALUE(USBD_STATUS_ISO_NOT_ACCESSED_LATE, 0xC0050000);
USBD_STATUS_VALUE(USBD_STATUS_ISOCH_REQUEST_FAILED, 0xC0000B00);
// An isochronous packet shorter than the endpoint's packet size: not an
// error, and not a plain success either.
USBD_STATUS_VALUE(USBD_STATUS_ISO_SHORT_PACKET, 0x00000009);
// Transfers ended by an abort of their pipe or a cancel of their request
// end with USBD_STATUS_CANCELED (request status STATUS_CANCELLED).
#undef USBD_STATUS_VALUE

constexpr bool USBD_SUCCESS(USBD_STATUS status) { return status >= 0; }

constexpr USHORT URB_FUNCTION_SELECT_CONFIGURATION = 0x0000;
constexpr USHORT URB_FUNCTION_SELECT_INTERFACE = 0x0001;
constexpr USHORT URB_FUNCTION_ABORT_PIPE = 0x0002;
constexpr USHORT URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER = 0x0009;
constexpr USHORT URB_FUNCTION_ISOCH_TRANSFER = 0x000A;
constexpr USHORT URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE = 0x000B;
constexpr USHORT URB_FUNCTION_VENDOR_DEVICE = 0x0017;
constexpr USHORT URB_FUNCTION_RESET_PIPE = 0x001E;

constexpr ULONG USBD_TRANSFER_DIRECTION_OUT = 0;
constexpr ULONG USBD_TRANSFER_DIRECTION_IN = 1;
constexpr ULONG USBD_SHORT_TRANSFER_OK = 2;
constexpr ULONG USBD_START_ISO_TRANSFER_ASAP = 4;

// The most packets one isochronous transfer carries.
constexpr ULONG USBD_MAXIMUM_ISO_PACKETS = 256;

// What a pipe of the selected interface can carry, when nobody asked less.
constexpr ULONG USBD_DEFAULT_MAXIMUM_TRANSFER_SIZE = 4096;

enum USBD_PIPE_TYPE {
    UsbdPipeTypeControl = 0,
    UsbdPipeTypeIsochronous = 1,
    UsbdPipeTypeBulk = 2,
    UsbdPipeTypeInterrupt = 3
};

struct URB_HEADER {
    USHORT Length;
    USHORT Function;
    USBD_STATUS Status;
    PVOID UsbdDeviceHandle;
    ULONG UsbdFlags;
};

// The host controller's own fields, as every transfer block carries them.
struct URB_HCD_AREA {
    PVOID Reserved8[8];
};

struct URB;

struct URB_CONTROL_DESCRIPTOR_REQUEST {
    URB_HEADER Hdr;
    PVOID Reserved;
    ULONG Reserved0;
    ULONG TransferBufferLength;
    PVOID TransferBuffer;
    PMDL TransferBufferMDL;
    URB *UrbLink;
    URB_HCD_AREA hca;
    USHORT Reserved1;
    UCHAR Index;
    UCHAR DescriptorType;
    USHORT LanguageId;
    USHORT Reserved2;
};

struct URB_BULK_OR_INTERRUPT_TRANSFER {
    URB_HEADER Hdr;
    USBD_PIPE_HANDLE PipeHandle;
    ULONG TransferFlags;
    ULONG TransferBufferLength; // in: bytes asked for; out: bytes moved
    PVOID TransferBuffer;
    PMDL TransferBufferMDL;
    URB *UrbLink;
    URB_HCD_AREA hca;
};

struct URB_CONTROL_VENDOR_OR_CLASS_REQUEST {
    URB_HEADER Hdr;
    PVOID Reserved;
    ULONG TransferFlags;
    ULONG TransferBufferLength;
    PVOID TransferBuffer;
    PMDL TransferBufferMDL;
    URB *UrbLink;
    URB_HCD_AREA hca;
    UCHAR RequestTypeReservedBits;
    UCHAR Request;
    USHORT Value;
    USHORT Index;
    USHORT Reserved1;
};

struct USBD_ISO_PACKET_DESCRIPTOR {
    ULONG Offset; // in: where the packet starts in the transfer buffer
    ULONG Length; // out: bytes the device sent
    USBD_STATUS Status;
};

// One packet a bus frame (1 ms), from StartFrame on; with the ASAP flag the
// bus chooses the start frame and writes it back.
struct URB_ISOCH_TRANSFER {
    URB_HEADER Hdr;
    USBD_PIPE_HANDLE PipeHandle;
    ULONG TransferFlags;
    ULONG TransferBufferLength;
    PVOID TransferBuffer;
    PMDL TransferBufferMDL;
    URB *UrbLink;
    URB_HCD_AREA hca;
    ULONG StartFrame;
    ULONG NumberOfPackets;
    ULONG ErrorCount; // out: packets whose status is an error
    USBD_ISO_PACKET_DESCRIPTOR IsoPacket[1];
};

constexpr size_t GET_ISO_URB_SIZE(size_t packets)
{
    return sizeof(URB_ISOCH_TRANSFER) + (packets > 0 ? packets - 1 : 0) * sizeof(USBD_ISO_PACKET_DESCRIPTOR);
}

struct URB_PIPE_REQUEST {
    URB_HEADER Hdr;
    USBD_PIPE_HANDLE PipeHandle;
    ULONG Reserved;
};

struct USBD_PIPE_INFORMATION {
    USHORT MaximumPacketSize;
    UCHAR EndpointAddress;
    UCHAR Interval;
    USBD_PIPE_TYPE PipeType;
    USBD_PIPE_HANDLE PipeHandle;
    ULONG MaximumTransferSize;
    ULONG PipeFlags;
};

struct USBD_INTERFACE_INFORMATION {
    USHORT Length;
    UCHAR InterfaceNumber;
    UCHAR AlternateSetting;
    UCHAR Class;
    UCHAR SubClass;
    UCHAR Protocol;
    UCHAR Reserved;
    USBD_INTERFACE_HANDLE InterfaceHandle;
    ULONG NumberOfPipes;
    USBD_PIPE_INFORMATION Pipes[1];
};
using PUSBD_INTERFACE_INFORMATION = USBD_INTERFACE_INFORMATION *;

struct URB_SELECT_CONFIGURATION {
    URB_HEADER Hdr;
    PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor;
    USBD_CONFIGURATION_HANDLE ConfigurationHandle;
    USBD_INTERFACE_INFORMATION Interface;
};

// A new setting of one interface of the selected configuration; the
// interface's information gets the setting's pipes.
struct URB_SELECT_INTERFACE {
    URB_HEADER Hdr;
    USBD_CONFIGURATION_HANDLE ConfigurationHandle;
    USBD_INTERFACE_INFORMATION Interface;
};

struct URB {
    union {
        URB_HEADER UrbHeader;
        URB_SELECT_CONFIGURATION UrbSelectConfiguration;
        URB_SELECT_INTERFACE UrbSelectInterface;
        URB_PIPE_REQUEST UrbPipeRequest;
        URB_ISOCH_TRANSFER UrbIsochronousTransfer;
        URB_CONTROL_DESCRIPTOR_REQUEST UrbControlDescriptorRequest;
        URB_BULK_OR_INTERRUPT_TRANSFER UrbBulkOrInterruptTransfer;
        URB_CONTROL_VENDOR_OR_CLASS_REQUEST UrbControlVendorClassRequest;
    };
};
using PURB = URB *;

// The size of an interface's information with room for its pipes.
constexpr size_t GET_USBD_INTERFACE_SIZE(size_t pipes)
{
    return sizeof(USBD_INTERFACE_INFORMATION) + (pipes > 0 ? pipes - 1 : 0) * sizeof(USBD_PIPE_INFORMATION);
}

// What every transfer request of the builders below sets alike: its header,
// its buffer and the next URB of a chain.
template <typename Request>
void UsbBuildTransfer(Request &r, USHORT function, USHORT length, PVOID transferBuffer, PMDL transferBufferMdl,
                      ULONG transferBufferLength, PURB link)
{
    r.Hdr.Function = function;
    r.Hdr.Length = length;
    r.TransferBufferLength = transferBufferLength;
    r.TransferBufferMDL = transferBufferMdl;
    r.TransferBuffer = transferBuffer;
    r.UrbLink = link;
}

inline void UsbBuildGetDescriptorRequest(PURB urb, USHORT length, UCHAR descriptorType, UCHAR index, USHORT languageId,
                                         PVOID transferBuffer, PMDL transferBufferMdl, ULONG transferBufferLength,
                                         PURB link)
{
    URB_CONTROL_DESCRIPTOR_REQUEST &r = urb->UrbControlDescriptorRequest;
    UsbBuildTransfer(r, URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE, length, transferBuffer, transferBufferMdl,
                     transferBufferLength, link);
    r.DescriptorType = descriptorType;
    r.Index = index;
    r.LanguageId = languageId;
}

inline void UsbBuildInterruptOrBulkTransferRequest(PURB urb, USHORT length, USBD_PIPE_HANDLE pipe, PVOID transferBuffer,
                                                   PMDL transferBufferMdl, ULONG transferBufferLength,
                                                   ULONG transferFlags, PURB link)
{
    URB_BULK_OR_INTERRUPT_TRANSFER &r = urb->UrbBulkOrInterruptTransfer;
    UsbBuildTransfer(r, URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER, length, transferBuffer, transferBufferMdl,
                     transferBufferLength, link);
    r.PipeHandle = pipe;
    r.TransferFlags = transferFlags;
}

inline void UsbBuildVendorRequest(PURB urb, USHORT function, USHORT length, ULONG transferFlags, UCHAR reservedBits,
                                  UCHAR request, USHORT value, USHORT index, PVOID transferBuffer,
                                  PMDL transferBufferMdl, ULONG transferBufferLength, PURB link)
{
    URB_CONTROL_VENDOR_OR_CLASS_REQUEST &r = urb->UrbControlVendorClassRequest;
    UsbBuildTransfer(r, function, length, transferBuffer, transferBufferMdl, transferBufferLength, link);
    r.RequestTypeReservedBits = reservedBits;
    r.Request = request;
    r.Value = value;
    r.Index = index;
    r.TransferFlags = transferFlags;
}

struct USBD_INTERFACE_LIST_ENTRY {
    PUSB_INTERFACE_DESCRIPTOR InterfaceDescriptor;
    PUSBD_INTERFACE_INFORMATION Interface;
};
using PUSBD_INTERFACE_LIST_ENTRY = USBD_INTERFACE_LIST_ENTRY *;

// The interface descriptor of that number and setting (and class, subclass
// and protocol; -1 for any) at or after start, within the configuration's
// wTotalLength; none when absent or when a descriptor on the way is
// malformed (shorter than 2 bytes, or running past the end).
PUSB_INTERFACE_DESCRIPTOR USBD_ParseConfigurationDescriptorEx(PUSB_CONFIGURATION_DESCRIPTOR configuration, PVOID start,
                                                              LONG interfaceNumber, LONG alternateSetting,
                                                              LONG interfaceClass, LONG interfaceSubClass,
                                                              LONG interfaceProtocol);
// The next descriptor of the type at or after start within the buffer.
PUSB_COMMON_DESCRIPTOR USBD_ParseDescriptors(PVOID buffer, ULONG totalLength, PVOID start, LONG descriptorType);
// A select-configuration URB (pool, tag "USBD"; freed with ExFreePool) for
// the interfaces of a list that ends with an empty entry; each entry's
// Interface points into it. None when an entry's descriptor does not lie
// within the configuration, or when no memory is left.
PURB USBD_CreateConfigurationRequestEx(PUSB_CONFIGURATION_DESCRIPTOR configuration,
                                       PUSBD_INTERFACE_LIST_ENTRY interfaceList);

#pragma GCC visibility pop
