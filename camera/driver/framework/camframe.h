#pragma once

// CamFrame, the streaming layer between the stream class and a camera's
// code. The camera registers a table of callbacks and is called through it
// only; it reaches the framework's further services through the interface
// it queries down its own device stack, and through the vendor request and
// setting routines below. Status values are the platform's.

#include "platform/kernel/wdm.h"
#include "platform/streaming/stream_class.h"
#include "platform/usb/urb.h"

#pragma GCC visibility push(default)

using CAMFRAME_ON_INITIALIZE = NTSTATUS (*)(PDEVICE_OBJECT bus, PVOID cam);
using CAMFRAME_ON_UNINITIALIZE = NTSTATUS (*)(PDEVICE_OBJECT bus, PVOID cam);
// The number of valid bytes in the packet, its first (the camera's header
// byte) included.
using CAMFRAME_ON_USB_PACKET = ULONG (*)(PDEVICE_OBJECT bus, PVOID cam, PVOID frameContext,
                                         USBD_ISO_PACKET_DESCRIPTOR *syncPacket, PUCHAR syncByte,
                                         USBD_ISO_PACKET_DESCRIPTOR *dataPacket, PUCHAR data, PBOOLEAN frameComplete,
                                         PULONG packetFlags, PULONG validDataOffset);
using CAMFRAME_ON_NEW_FRAME = void (*)(PVOID cam, PVOID frameContext, ULONG stream, PULONG frameLength);
using CAMFRAME_ON_RAW_FRAME = NTSTATUS (*)(PDEVICE_OBJECT bus, PVOID cam, PVOID frameContext, PVOID output,
                                           ULONG outputSize, PVOID raw, ULONG rawSize, ULONG packets,
                                           PULONG bytesReturned, ULONG bytesReceived, ULONG stream);
using CAMFRAME_ON_CAPTURE = NTSTATUS (*)(PDEVICE_OBJECT bus, PVOID cam, ULONG stream);
using CAMFRAME_ON_CONFIGURE = NTSTATUS (*)(PDEVICE_OBJECT bus, PVOID cam, PUSBD_INTERFACE_INFORMATION interface,
                                           PUSB_CONFIGURATION_DESCRIPTOR configuration, ULONG pipeCount,
                                           PUSHORT pipeConfiguration, PUSB_DEVICE_DESCRIPTOR device);
using CAMFRAME_ON_STATE = NTSTATUS (*)(PDEVICE_OBJECT bus, PVOID cam);
using CAMFRAME_ON_ALLOCATE_BANDWIDTH = NTSTATUS (*)(PDEVICE_OBJECT bus, PVOID cam, PULONG rawFrameSize,
                                                    PVOID openFormat, ULONG stream);

// 13 slots; slot 0 is reserved.
struct CAMFRAME_CALLBACKS {
    PVOID Reserved;
    CAMFRAME_ON_INITIALIZE OnInitialize;
    CAMFRAME_ON_UNINITIALIZE OnUninitialize;
    CAMFRAME_ON_USB_PACKET OnUsbPacket;
    CAMFRAME_ON_NEW_FRAME OnNewFrame;
    CAMFRAME_ON_RAW_FRAME OnRawFrame;
    CAMFRAME_ON_CAPTURE OnStartCapture;
    CAMFRAME_ON_CAPTURE OnStopCapture;
    CAMFRAME_ON_CONFIGURE OnConfigure;
    CAMFRAME_ON_STATE OnSaveState;
    CAMFRAME_ON_STATE OnRestoreState;
    CAMFRAME_ON_ALLOCATE_BANDWIDTH OnAllocateBandwidth;
    CAMFRAME_ON_CAPTURE OnFreeBandwidth;
};
static_assert(sizeof(CAMFRAME_CALLBACKS) == 13 * sizeof(PVOID));

constexpr ULONG CAMFRAME_VERSION = 0x200;

// Pipe configuration entries: low byte the stream association, high byte
// the pipe flag.
constexpr UCHAR CAMFRAME_ASSOC_VIDEO = 1;
constexpr UCHAR CAMFRAME_ASSOC_STILL = 2;
constexpr UCHAR CAMFRAME_ASSOC_BOTH = 3;
constexpr UCHAR CAMFRAME_PIPE_DATA = 1;
constexpr UCHAR CAMFRAME_PIPE_SHARED = 2;
constexpr UCHAR CAMFRAME_PIPE_SYNC = 4;
constexpr UCHAR CAMFRAME_PIPE_UNUSED = 8;
constexpr USHORT CamframePipeEntry(UCHAR flag, UCHAR association)
{
    return static_cast<USHORT>(flag << 8 | association);
}

constexpr ULONG CAMFRAME_PKT_DROP = 2;
constexpr ULONG CAMFRAME_PKT_NEXT_STILL = 4;
constexpr ULONG CAMFRAME_PKT_THIS_STILL = 8;

constexpr ULONG CAMFRAME_CF_DIRECT_VIDEO = 1;
constexpr ULONG CAMFRAME_CF_DIRECT_STILL = 2;
constexpr ULONG CAMFRAME_CF_SAME_FORMAT = 4;
constexpr ULONG CAMFRAME_CF_EVENTS = 8;

using CAMFRAME_COMPLETION = void (*)(PVOID cam, PVOID context, NTSTATUS status);

// A camera's own stream request handler: the camera puts it in the stream
// object's data or control slot before it passes the open on, and the
// framework calls it ahead of its own; handled := TRUE leaves the request
// to the camera.
using CAMFRAME_STREAM_HANDLER = void (*)(PHW_STREAM_REQUEST_BLOCK srb, PVOID cam, PBOOLEAN handled);
// The slot holds it as the stream object's type; the framework turns it back.
inline PHW_RECEIVE_DEVICE_SRB CamframeStreamSlot(CAMFRAME_STREAM_HANDLER handler)
{
    return reinterpret_cast<PHW_RECEIVE_DEVICE_SRB>(reinterpret_cast<void (*)()>(handler));
}
inline CAMFRAME_STREAM_HANDLER CamframeStreamHandler(PHW_RECEIVE_DEVICE_SRB slot)
{
    return reinterpret_cast<CAMFRAME_STREAM_HANDLER>(reinterpret_cast<void (*)()>(slot));
}

struct CAMFRAME_INTERFACE {
    INTERFACE Header;
    NTSTATUS(*ReadInterruptPipe)
    (PVOID cam, ULONG pipe, PVOID buffer, ULONG length, CAMFRAME_COMPLETION completion, PVOID context, BOOLEAN repost);
    NTSTATUS(*BulkTransfer)
    (PVOID cam, ULONG pipe, PVOID buffer, ULONG length, CAMFRAME_COMPLETION completion, PVOID context);
    ULONG (*SetStreamFormat)(PVOID cam, PHW_STREAM_REQUEST_BLOCK srb);
    NTSTATUS (*SetIsoStreamState)(PVOID cam, BOOLEAN stop);
    NTSTATUS (*CancelBulkTransfer)(PVOID cam, ULONG pipe);
};

// {2BCB75C0-B27F-11D1-BA41-00A0C90D2B05}
constexpr GUID CAMFRAME_INTERFACE_GUID = {0x2BCB75C0, 0xB27F, 0x11D1, {0xBA, 0x41, 0x00, 0xA0, 0xC9, 0x0D, 0x2B, 0x05}};

NTSTATUS CamFrameDriverEntry(PVOID driverObject, PVOID registryPath, ULONG cameraContextSize, ULONG frameContextSize,
                             PHW_RECEIVE_DEVICE_SRB cameraRequestHandler);
PVOID CamFrameReceivePacket(PHW_STREAM_REQUEST_BLOCK srb, const CAMFRAME_CALLBACKS *fallback, PDEVICE_OBJECT *bus,
                            BOOLEAN needsCompletion);
ULONG CamFrameRegisterCallbacks(PVOID cam, const CAMFRAME_CALLBACKS *table, ULONG version, ULONG controlFlags);
NTSTATUS CamFrameVendorRequest(PVOID cam, UCHAR request, USHORT value, USHORT index, PVOID buffer, PULONG length,
                               BOOLEAN read, CAMFRAME_COMPLETION completion, PVOID context);
NTSTATUS CamFrameSelectAlternateSetting(PVOID cam, PUSBD_INTERFACE_INFORMATION interface);

#pragma GCC visibility pop
