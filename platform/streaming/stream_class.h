#pragma once

// The stream class driver as a video minidriver meets it: the adapter is
// registered from the minidriver's entry; Plug and Play and power requests
// reaching the class's device become adapter requests (initialise,
// uninitialise, surprise removal, power change, unknown commands such as a
// query for an interface); streams are opened, driven and closed by the
// capture host (capture_host.h) through stream requests. The minidriver
// completes every request with a notification. With synchronisation turned
// off requests arrive concurrently, from the callers' threads; a one-second
// ticker counts each pending request's time-out down and calls the
// minidriver's time-out handler at zero; a cancel calls its cancel handler.
//
// The records keep the platform's fields and order; those with pointers
// have their native sizes (the platform's 32-bit sizes are quoted).

#include "platform/kernel/device_states.h"
#include "platform/kernel/objects.h"
#include "platform/streaming/ks.h"

#pragma GCC visibility push(default)

struct HW_STREAM_REQUEST_BLOCK;
struct HW_STREAM_OBJECT;
using PHW_STREAM_REQUEST_BLOCK = HW_STREAM_REQUEST_BLOCK *;
using PHW_STREAM_OBJECT = HW_STREAM_OBJECT *;
using PHW_RECEIVE_DEVICE_SRB = void (*)(PHW_STREAM_REQUEST_BLOCK srb);
using PHW_CANCEL_SRB = void (*)(PHW_STREAM_REQUEST_BLOCK srb);
using PHW_REQUEST_TIMEOUT_HANDLER = void (*)(PHW_STREAM_REQUEST_BLOCK srb);
struct HW_EVENT_DESCRIPTOR;
using PHW_EVENT_ROUTINE = NTSTATUS (*)(HW_EVENT_DESCRIPTOR *event);

// 60 bytes on the 32-bit platform.
struct HW_INITIALIZATION_DATA {
    ULONG HwInitializationDataSize;
    PVOID HwInterrupt;
    PHW_RECEIVE_DEVICE_SRB HwReceivePacket;
    PHW_CANCEL_SRB HwCancelPacket;
    PHW_REQUEST_TIMEOUT_HANDLER HwRequestTimeoutHandler;
    ULONG DeviceExtensionSize;
    ULONG PerRequestExtensionSize;
    ULONG PerStreamExtensionSize;
    ULONG FilterInstanceExtensionSize;
    BOOLEAN BusMasterDMA;
    BOOLEAN Dma24BitAddresses;
    ULONG BufferAlignment;
    BOOLEAN TurnOffSynchronization;
    ULONG DmaBufferSize;
    ULONG NumNameExtensions;
    PWCHAR *NameExtensionArray;
};

enum SRB_COMMAND : ULONG {
    SRB_READ_DATA = 0,
    SRB_WRITE_DATA = 1,
    SRB_GET_STREAM_STATE = 2,
    SRB_SET_STREAM_STATE = 3,
    SRB_SET_STREAM_PROPERTY = 4,
    SRB_GET_STREAM_PROPERTY = 5,
    SRB_OPEN_MASTER_CLOCK = 6,
    SRB_INDICATE_MASTER_CLOCK = 7,
    SRB_GET_STREAM_INFO = 0x100,
    SRB_OPEN_STREAM = 0x101,
    SRB_CLOSE_STREAM = 0x102,
    SRB_OPEN_DEVICE_INSTANCE = 0x103,
    SRB_CLOSE_DEVICE_INSTANCE = 0x104,
    SRB_GET_DEVICE_PROPERTY = 0x105,
    SRB_SET_DEVICE_PROPERTY = 0x106,
    SRB_INITIALIZE_DEVICE = 0x107,
    SRB_CHANGE_POWER_STATE = 0x108,
    SRB_UNINITIALIZE_DEVICE = 0x109,
    SRB_UNKNOWN_DEVICE_COMMAND = 0x10A,
    SRB_PAGING_OUT_DRIVER = 0x10B,
    SRB_GET_DATA_INTERSECTION = 0x10C,
    SRB_INITIALIZATION_COMPLETE = 0x10D,
    SRB_SURPRISE_REMOVAL = 0x10E,
};

constexpr ULONG SRB_HW_FLAGS_DATA_TRANSFER = 0x01;
constexpr ULONG SRB_HW_FLAGS_STREAM_REQUEST = 0x02;

struct PORT_CONFIGURATION_INFORMATION {
    ULONG SizeOfThisPacket;
    PVOID HwDeviceExtension;
    PDEVICE_OBJECT ClassDeviceObject;
    PDEVICE_OBJECT PhysicalDeviceObject;
    ULONG SystemIoBusNumber;
    ULONG AdapterInterfaceType;
    ULONG BusInterruptLevel;
    ULONG BusInterruptVector;
    ULONG InterruptMode;
    ULONG DmaChannel;
    ULONG NumberOfAccessRanges;
    PVOID AccessRanges;
    ULONG StreamDescriptorSize; // out: the bytes the stream information needs
    PIRP Irp;
    PDEVICE_OBJECT RealPhysicalDeviceObject;
};

struct STREAM_PROPERTY_DESCRIPTOR {
    const KSPROPERTY *Property;
    ULONG PropertySetID; // index into the stream's property sets
    PVOID PropertyInfo;
    ULONG PropertyInputSize;
    ULONG PropertyOutputSize;
};

// A data intersection: the minidriver writes the format it would open
// for the range into the buffer, or with a buffer of 0 bytes answers
// STATUS_BUFFER_OVERFLOW with the bytes it needs in ActualBytesTransferred.
struct STREAM_DATA_INTERSECT_INFO {
    ULONG StreamNumber;
    const KSDATARANGE *DataRange;
    PVOID DataFormatBuffer;
    ULONG SizeOfDataFormatBuffer;
};

struct HW_CLOCK_OBJECT {
    PVOID HwClockFunction;
    ULONG ClockSupportFlags;
};

struct HW_STREAM_OBJECT {
    ULONG SizeOfThisPacket;
    ULONG StreamNumber;
    PVOID HwStreamExtension;
    PHW_RECEIVE_DEVICE_SRB ReceiveDataPacket;
    PHW_RECEIVE_DEVICE_SRB ReceiveControlPacket;
    HW_CLOCK_OBJECT HwClockObject;
    BOOLEAN Dma;
    BOOLEAN Pio;
    PVOID HwDeviceExtension;
    ULONG StreamHeaderMediaSpecific;
    ULONG StreamHeaderWorkspace;
    BOOLEAN Allocator;
    PHW_EVENT_ROUTINE HwEventRoutine;
};

struct HW_TIME_CONTEXT {
    PVOID HwDeviceExtension;
    PHW_STREAM_OBJECT HwStreamObject;
    ULONG Function;
    ULONGLONG Time;
    ULONGLONG SystemTime;
};
constexpr ULONG TIME_GET_STREAM_TIME = 0;

struct HW_STREAM_REQUEST_BLOCK {
    ULONG SizeOfThisPacket;
    SRB_COMMAND Command;
    NTSTATUS Status;
    PHW_STREAM_OBJECT StreamObject;
    PVOID HwDeviceExtension;
    PVOID SRBExtension;
    union {
        PKSSTREAM_HEADER DataBufferArray;
        KSSTATE StreamState;
        STREAM_PROPERTY_DESCRIPTOR *PropertyInfo;
        KSDATAFORMAT *OpenFormat;
        PORT_CONFIGURATION_INFORMATION *ConfigInfo;
        HANDLE MasterClockHandle;
        DEVICE_POWER_STATE DeviceState;
        PVOID StreamBuffer; // the stream descriptor of a get-stream-information request
        STREAM_DATA_INTERSECT_INFO *IntersectInfo;
    } CommandData;
    ULONG NumberOfBuffers;
    ULONG TimeoutCounter;  // seconds left
    ULONG TimeoutOriginal; // the minidriver's time-out, reloaded by it
    PHW_STREAM_REQUEST_BLOCK NextSRB;
    PIRP Irp;
    ULONG Flags;
    PVOID HwInstanceExtension;
    ULONG ActualBytesTransferred;
};

// An enable or disable of an event by a client.
struct HW_EVENT_DESCRIPTOR {
    BOOLEAN Enable;
    const GUID *EventSet;
    ULONG EventId;
    PHW_STREAM_OBJECT StreamObject; // none for a device event
    PVOID DeviceExtension;
};

struct HW_STREAM_HEADER {
    ULONG NumberOfStreams;
    ULONG SizeOfHwStreamInformation;
    ULONG NumDevPropArrayEntries;
    PVOID DevicePropertiesArray;
    ULONG NumDevEventArrayEntries;
    PVOID DeviceEventsArray;
    PVOID Topology;
    PHW_EVENT_ROUTINE DeviceEventRoutine;
    LONG NumDevMethodArrayEntries;
    PVOID DeviceMethodsArray;
};

struct KSTOPOLOGY {
    ULONG CategoriesCount;
    const GUID *Categories;
    ULONG TopologyNodesCount;
    const GUID *TopologyNodes;
    ULONG TopologyConnectionsCount;
    PVOID TopologyConnections;
    const GUID *TopologyNodesNames;
    ULONG Reserved;
};

struct KSEVENT_ITEM {
    ULONG EventId;
    ULONG DataInput;
    ULONG ExtraEntryData;
    PVOID AddHandler;
    PVOID RemoveHandler;
    PVOID SupportHandler;
};

struct KSEVENT_SET {
    const GUID *Set;
    ULONG EventsCount;
    const KSEVENT_ITEM *EventItem;
};

struct KSPROPERTY_ITEM {
    ULONG PropertyId;
    PVOID GetPropertyHandler; // non-null: the property can be read
    ULONG MinProperty;        // bytes of the request's instance at least
    ULONG MinData;            // bytes of its data at least
    PVOID SetPropertyHandler; // non-null: the property can be written
    PVOID Values;
    ULONG RelationsCount;
    PVOID Relations;
    PVOID SupportHandler;
    ULONG SerializedSize;
};

struct KSPROPERTY_SET {
    const GUID *Set;
    ULONG PropertiesCount;
    const KSPROPERTY_ITEM *PropertyItem;
    ULONG FastIoCount;
    PVOID FastIoTable;
};

// 80 bytes on the 32-bit platform.
struct HW_STREAM_INFORMATION {
    ULONG NumberOfPossibleInstances;
    ULONG DataFlow; // 1 in, 2 out
    ULONG NumberOfFormatArrayEntries;
    KSDATAFORMAT **StreamFormatsArray;
    PVOID ClassReserved[4];
    ULONG NumStreamPropArrayEntries;
    const KSPROPERTY_SET *StreamPropertiesArray;
    ULONG NumStreamEventArrayEntries;
    const KSEVENT_SET *StreamEventsArray;
    const GUID *Category;
    const GUID *Name;
    ULONG MediumsCount;
    PVOID Mediums;
    BOOLEAN BridgeStream;
    BOOLEAN DataAccessible;
};
constexpr ULONG KSPIN_DATAFLOW_OUT = 2;

struct HW_STREAM_DESCRIPTOR {
    HW_STREAM_HEADER StreamHeader;
    HW_STREAM_INFORMATION StreamInfo[1];
};

enum STREAM_MINIDRIVER_DEVICE_NOTIFICATION_TYPE {
    ReadyForNextDeviceRequest = 0,
    DeviceRequestComplete = 1,
    SignalDeviceEvent = 2,
    SignalMultipleDeviceEvents = 3,
};
enum STREAM_MINIDRIVER_STREAM_NOTIFICATION_TYPE {
    ReadyForNextStreamDataRequest = 0,
    ReadyForNextStreamControlRequest = 1,
    StreamRequestComplete = 3,
};

NTSTATUS StreamClassRegisterAdapter(PVOID driverObject, PVOID registryPath, HW_INITIALIZATION_DATA *data);
// A device request is done.
void StreamClassDeviceNotification(STREAM_MINIDRIVER_DEVICE_NOTIFICATION_TYPE type, PVOID hwDeviceExtension,
                                   PHW_STREAM_REQUEST_BLOCK srb);
// Every enabled client of the device's event of that set and number is
// signalled.
void StreamClassDeviceNotification(STREAM_MINIDRIVER_DEVICE_NOTIFICATION_TYPE type, PVOID hwDeviceExtension,
                                   const GUID *eventSet, ULONG eventId);
void StreamClassStreamNotification(STREAM_MINIDRIVER_STREAM_NOTIFICATION_TYPE type, PHW_STREAM_OBJECT stream,
                                   PHW_STREAM_REQUEST_BLOCK srb);
// The master clock's time: the machine's interrupt time.
void StreamClassQueryMasterClockSync(HANDLE masterClock, HW_TIME_CONTEXT *time);

#pragma GCC visibility pop
