// The minidriver's entry, the adapter request handler in front of the
// framework's, and the interface query at initialisation complete.

#include <cstring>
#include <new>

#include "camera/driver/minidriver/camera_context.h"
#include "camera/driver/minidriver/rvcamvd.h"

namespace rvcamvd {

namespace {

// The camera's pin: the framework fills in the rest.
void StreamInformation(PHW_STREAM_REQUEST_BLOCK srb)
{
    // Only entry 0 is filled: the capture pin is stream 0, the one stream number that
    // FormatMatches and DataIntersection accept.
    auto *d = static_cast<HW_STREAM_DESCRIPTOR *>(srb->CommandData.StreamBuffer);
    HW_STREAM_INFORMATION &pin = d->StreamInfo[0];
    pin.NumberOfPossibleInstances = 1;
    pin.DataFlow = KSPIN_DATAFLOW_OUT;
    pin.DataAccessible = TRUE;
    pin.NumberOfFormatArrayEntries = FormatCount;
    pin.StreamFormatsArray = CaptureFormats();
    pin.Category = pin.Name = &ks::PinVideoCapture;
    d->StreamHeader.NumDevPropArrayEntries = DevicePropertySetCount;
    d->StreamHeader.DevicePropertiesArray = const_cast<KSPROPERTY_SET *>(DeviceProperties);
}

// Asks the class device for the framework's interface with a synchronous PnP request and keeps a
// copy in the context. On a failed request the copy's version becomes 0, which marks it as not
// usable; a failed allocation returns earlier and leaves the copy untouched.
NTSTATUS QueryInterface(CameraContext *c)
{
    auto *buffer = static_cast<CAMFRAME_INTERFACE *>(
        ExAllocatePoolWithTag(NonPagedPool, sizeof(CAMFRAME_INTERFACE), WdmPoolTag));
    if (buffer == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    std::memset(buffer, 0, sizeof *buffer);
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IO_STATUS_BLOCK io{};
    // Stands as the result if no IRP can be built.
    NTSTATUS status = STATUS_INSUFFICIENT_RESOURCES;
    // The I/O manager frees an IRP built this way when it completes, so there is no free here.
    PIRP irp = IoBuildSynchronousFsdRequest(IRP_MJ_PNP, c->ClassDevice, nullptr, 0, nullptr, &done, &io);
    if (irp != nullptr) {
        // PnP requests must start out as not supported, so that one no driver handles comes back
        // as a failure.
        irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
        PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
        next->MinorFunction = IRP_MN_QUERY_INTERFACE;
        next->Parameters.QueryInterface.InterfaceType = &CAMFRAME_INTERFACE_GUID;
        next->Parameters.QueryInterface.Size = sizeof(CAMFRAME_INTERFACE);
        next->Parameters.QueryInterface.Version = CAMFRAME_VERSION;
        next->Parameters.QueryInterface.Interface = &buffer->Header;
        next->Parameters.QueryInterface.InterfaceSpecificData = nullptr;
        status = IoCallDriver(c->ClassDevice, irp);
        // The event and the status block live on this stack, so the function may not return before
        // the IRP completes. The final status is then in io, not in the call's result.
        if (status == STATUS_PENDING) {
            KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
            status = io.Status;
        }
    }
    if (NT_SUCCESS(status))
        std::memcpy(&c->InterfaceCopy, buffer, sizeof *buffer);
    else
        c->InterfaceCopy.Header.Version = 0;
    ExFreePoolWithTag(buffer, WdmPoolTag);
    return status;
}

// Ends a request that this driver answers itself. Each request takes either this way or PassOn,
// never both, because the framework completes what it is passed.
void Complete(PHW_STREAM_REQUEST_BLOCK srb)
{
    StreamClassDeviceNotification(DeviceRequestComplete, srb->HwDeviceExtension, srb);
}

void PassOn(PHW_STREAM_REQUEST_BLOCK srb) { CamFrameReceivePacket(srb, &CameraCallbacks, nullptr, TRUE); }

void CameraReceivePacket(PHW_STREAM_REQUEST_BLOCK srb)
{
    PDEVICE_OBJECT bus = nullptr;
    // With FALSE the framework only supplies the device's context here; the handling follows in
    // PassOn with TRUE.
    auto *c = ContextOf(CamFrameReceivePacket(srb, &CameraCallbacks, &bus, FALSE));
    switch (srb->Command) {
    case SRB_GET_STREAM_INFO:
        StreamInformation(srb);
        PassOn(srb);
        // Runs after the framework has answered, and only once an engine exists. The exposure lock
        // covers the reset alone and is released before the EEPROM check.
        if (c->engine != nullptr) {
            {
                const std::lock_guard hold(c->engine->exposureLock);
                c->engine->exposure.Initialise();
            }
            CheckEeprom(c);
        }
        return;
    case SRB_OPEN_STREAM: {
        srb->StreamObject->ReceiveDataPacket = CamframeStreamSlot(StreamData);
        srb->StreamObject->ReceiveControlPacket = CamframeStreamSlot(StreamControl);
        // This also turns away a null or short format, so the video header read below is never
        // null.
        if (!FormatMatches(srb->CommandData.OpenFormat, srb->StreamObject->StreamNumber)) {
            srb->Status = STATUS_INVALID_PARAMETER;
            Complete(srb);
            return;
        }
        const KS_VIDEOINFOHEADER *video = VideoHeaderOf(srb->CommandData.OpenFormat);
        // Read before the request is passed on, since the framework completes it there. The format
        // matched a table entry, so both values are positive and the casts lose nothing.
        const auto width = static_cast<ULONG>(video->bmiHeader.biWidth);
        const auto height = static_cast<ULONG>(video->bmiHeader.biHeight);
        PassOn(srb);
        // The framework completed the request: its status is the open's.
        if (NT_SUCCESS(srb->Status)) {
            // Set only after a successful open; a refused one leaves the earlier size and status.
            c->PinOpen = 1;
            c->OpenWidth = width;
            c->OpenHeight = height;
            SetStatus(c, StatusStreaming);
        }
        return;
    }
    case SRB_CLOSE_STREAM:
        PassOn(srb);
        // Removed is final: a close that arrives after the removal must not turn it back to
        // stopped.
        if (c->DriverStatus != StatusRemoved)
            SetStatus(c, StatusStopped);
        return;
    case SRB_GET_DEVICE_PROPERTY:
    case SRB_SET_DEVICE_PROPERTY:
        DeviceProperty(c, srb, srb->Command == SRB_SET_DEVICE_PROPERTY);
        Complete(srb);
        return;
    case SRB_INITIALIZE_DEVICE: {
        // The extension is raw memory until the context is constructed in place. A repeated
        // initialisation that finds the tag keeps the existing context and its state.
        if (c->Tag != ContextTag)
            new (c) CameraContext();
        const PORT_CONFIGURATION_INFORMATION *config = srb->CommandData.ConfigInfo;
        c->ClassDevice = config->ClassDeviceObject;
        c->PhysicalDevice = config->RealPhysicalDeviceObject != nullptr ? config->RealPhysicalDeviceObject
                                                                        : config->PhysicalDeviceObject;
        // Registered before the request is passed on, so the callbacks are in place while the
        // framework initialises the device.
        CamFrameRegisterCallbacks(c, &CameraCallbacks, CAMFRAME_VERSION, CAMFRAME_CF_SAME_FORMAT | CAMFRAME_CF_EVENTS);
        PassOn(srb);
        return;
    }
    case SRB_UNINITIALIZE_DEVICE:
        // The status item ends before the buffers it may use go.
        SetStatus(c, StatusRemoved);
        WaitForStatusItem(c);
        PassOn(srb);
        return;
    case SRB_GET_DATA_INTERSECTION:
        DataIntersection(srb);
        Complete(srb);
        return;
    case SRB_INITIALIZATION_COMPLETE:
        // A failed query also fails this request, as its status is passed through.
        srb->Status = QueryInterface(c);
        Complete(srb);
        return;
    default: PassOn(srb); return;
    }
}

} // namespace

NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath)
{
    // Written before the framework registers the driver, so it is there even if that registration
    // fails.
    WriteSettingsValue(KernelDriverStatusName.data(), StatusLoaded);
    // The context's size is handed over so that the framework reserves room for it in each
    // device's extension.
    return CamFrameDriverEntry(driver, registryPath, sizeof(CameraContext), 4, CameraReceivePacket);
}

} // namespace rvcamvd
