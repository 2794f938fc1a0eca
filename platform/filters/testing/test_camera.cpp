/*
 * Answers the property requests of a make-believe camera from one set of file-wide atomics. A
 * request comes in through the stream class, by way of ReceivePacket and Receive to
 * TestCameraHandler, or by a direct call of TestCameraHandler. The handler deals with the custom
 * set itself and hands the other sets to RangedRequest, which checks the range and reads or writes
 * the state. Both routes share that state, so a test that counts on the defaults has to call
 * ResetTestCamera first.
 */
#include "platform/filters/testing/test_camera.h"

#include <cstring>

#include "camera/contracts/camera_driver.h"
#include "platform/filters/interfaces.h"
#include "platform/streaming/ks.h"

namespace filters::testing {

namespace {

TestCameraState state;

// Any non-null handler marks a direction as served.
const auto Served = reinterpret_cast<PVOID>(1);

// The members are static, so the property tables below can point to them for the life of the
// program.
template <LONG Minimum, LONG Maximum, LONG Default>
struct Values {
    static constexpr KSPROPERTY_STEPPING_LONG Range{1, 0, {Minimum, Maximum}};
    static constexpr LONG Fallback = Default;
    // The first list gives the range in steps of 1, the second the default, told apart by its
    // flag. The 2 in Block is the length of this array and must follow it.
    static constexpr KSPROPERTY_MEMBERSLIST lists[] = {
        {{KSPROPERTY_MEMBER_STEPPEDRANGES, sizeof Range, 1, 0}, &Range},
        {{KSPROPERTY_MEMBER_VALUES, sizeof Fallback, 1, KSPROPERTY_MEMBER_FLAG_DEFAULT}, &Fallback},
    };
    static constexpr KSPROPERTY_VALUES Block{{ks::PropTypeSetGeneral, 0, 0}, 2, lists};
};

constexpr ULONG RecordBytes = sizeof(rvcamvd::ControlProperty);

const KSPROPERTY_ITEM ProcAmpItems[] = {
    {0, Served, RecordBytes, RecordBytes, Served, const_cast<KSPROPERTY_VALUES *>(&Values<0, 255, 128>::Block), 0,
     nullptr, nullptr, 0},
    {7, Served, RecordBytes, RecordBytes, Served, const_cast<KSPROPERTY_VALUES *>(&Values<0, 20, 10>::Block), 0,
     nullptr, nullptr, 0},
};
const KSPROPERTY_ITEM CameraItems[] = {
    {4, Served, RecordBytes, RecordBytes, Served, const_cast<KSPROPERTY_VALUES *>(&Values<0, 1, 0>::Block), 0, nullptr,
     nullptr, 0},
};
// Item 14 is listed with neither a get nor a set handler, so it is known but served in no
// direction; the handler refuses it too, as it does every custom id but 5.
const KSPROPERTY_ITEM CustomItems[] = {
    {5, Served, TestCustomBytes, TestCustomBytes, Served, nullptr, 0, nullptr, nullptr, 0},
    {14, nullptr, TestCustomBytes, TestCustomBytes, nullptr, nullptr, 0, nullptr, nullptr, 0},
};
// The item counts are written by hand: a new item above needs its count raised here and a branch
// in the handler.
const KSPROPERTY_SET table[] = {
    {&TestCustomSet, 2, CustomItems, 0, nullptr},
    {&PROPSETID_VIDCAP_CAMERACONTROL, 1, CameraItems, 0, nullptr},
    {&PROPSETID_VIDCAP_VIDEOPROCAMP, 2, ProcAmpItems, 0, nullptr},
};

NTSTATUS RangedRequest(bool set, ULONG id, rvcamvd::ControlProperty &record, bool procAmp)
{
    std::atomic<LONG> *value = nullptr;
    LONG maximum = 0;
    if (procAmp && id == 0) {
        value = &state.brightness;
        maximum = 255;
    } else if (procAmp && id == 7) {
        value = &state.whiteBalance;
        maximum = 20;
    } else if (!procAmp && id == 4) {
        value = &state.exposure;
        maximum = 1;
    } else {
        return STATUS_NOT_SUPPORTED;
    }
    // Only white balance keeps its flags; brightness and exposure ignore the flags of a set and
    // report 2 on every get.
    const bool automatic = procAmp && id == 7;
    if (set) {
        // The unsigned comparison covers both ends at once: for brightness 256 is above 255, and
        // -1 turns into 4294967295 and is refused as well. It comes before the stores, so a
        // refused set changes nothing.
        if (static_cast<ULONG>(record.Value) > static_cast<ULONG>(maximum))
            return STATUS_INVALID_PARAMETER;
        *value = record.Value;
        // Flags other than 1 are stored as 2, so a later get reports one of these two values.
        if (automatic)
            state.whiteBalanceFlags = record.Flags == 1 ? 1 : 2;
        return STATUS_SUCCESS;
    }
    record.Value = *value;
    record.Flags = automatic ? state.whiteBalanceFlags.load() : 2;
    record.Capabilities = automatic ? 3 : 2;
    return STATUS_SUCCESS;
}

NTSTATUS Receive(PHW_STREAM_REQUEST_BLOCK srb);

void CompleteDevice(PHW_STREAM_REQUEST_BLOCK srb, NTSTATUS status)
{
    // The status goes in first, because the notification gives the request block back to the
    // stream class and it must not be touched afterwards.
    srb->Status = status;
    StreamClassDeviceNotification(DeviceRequestComplete, srb->HwDeviceExtension, srb);
}

const GUID categories[] = {ks::CategoryVideo, ks::CategoryCapture};
const KSTOPOLOGY Topology{2, categories, 0, nullptr, 0, nullptr, nullptr, 0};

// Each request is completed before this returns, the refused ones too; none is kept pending.
void ReceivePacket(PHW_STREAM_REQUEST_BLOCK srb) { CompleteDevice(srb, Receive(srb)); }

NTSTATUS Receive(PHW_STREAM_REQUEST_BLOCK srb)
{
    switch (srb->Command) {
    case SRB_INITIALIZE_DEVICE:
        // The stream class sizes the buffer of SRB_GET_STREAM_INFO by this. The structure has room
        // for one stream, so a second stream would need a larger size here.
        srb->CommandData.ConfigInfo->StreamDescriptorSize = sizeof(HW_STREAM_DESCRIPTOR);
        return STATUS_SUCCESS;
    case SRB_GET_STREAM_INFO: {
        auto *d = static_cast<HW_STREAM_DESCRIPTOR *>(srb->CommandData.StreamBuffer);
        d->StreamHeader.NumberOfStreams = 1;
        d->StreamHeader.SizeOfHwStreamInformation = sizeof(HW_STREAM_INFORMATION);
        d->StreamHeader.Topology = const_cast<KSTOPOLOGY *>(&Topology);
        d->StreamHeader.NumDevPropArrayEntries = std::size(table);
        d->StreamHeader.DevicePropertiesArray = const_cast<KSPROPERTY_SET *>(table);
        d->StreamInfo[0].DataFlow = KSPIN_DATAFLOW_OUT;
        d->StreamInfo[0].Category = d->StreamInfo[0].Name = &ks::PinVideoCapture;
        return STATUS_SUCCESS;
    }
    case SRB_GET_DEVICE_PROPERTY:
    case SRB_SET_DEVICE_PROPERTY: {
        // Stays 0 for a set and for a failed get, since the handler writes it only when a get
        // succeeds.
        ULONG transferred = 0;
        const NTSTATUS status = TestCameraHandler(srb->Command == SRB_SET_DEVICE_PROPERTY,
                                                  *srb->CommandData.PropertyInfo, transferred);
        srb->ActualBytesTransferred = transferred;
        return status;
    }
    case SRB_UNINITIALIZE_DEVICE:
    case SRB_SURPRISE_REMOVAL:
    case SRB_CHANGE_POWER_STATE: return STATUS_SUCCESS;
    default: return STATUS_NOT_IMPLEMENTED;
    }
}

} // namespace

TestCameraState &testCameraState() { return state; }

void ResetTestCamera()
{
    // The same values as the initializers of TestCameraState; change them together.
    state.brightness = 128;
    state.whiteBalance = 10;
    state.whiteBalanceFlags = 2;
    state.exposure = 0;
    state.custom = 0;
    state.requests = 0;
}

std::span<const KSPROPERTY_SET> TestCameraTable() { return table; }

NTSTATUS TestCameraHandler(bool set, STREAM_PROPERTY_DESCRIPTOR &descriptor, ULONG &transferred)
{
    // Counts refused requests as well as served ones.
    ++state.requests;
    const KSPROPERTY &property = *descriptor.Property;
    auto *data = static_cast<uint8_t *>(descriptor.PropertyInfo);
    if (property.Set == TestCustomSet) {
        if (property.Id != 5)
            return STATUS_NOT_SUPPORTED;
        LONG value = 0;
        if (set) {
            // The value takes bytes 28 to 31 of the request. No length is checked here: the buffer
            // must have the size the table asks for, TestCustomBytes.
            std::memcpy(&value, data + 28, sizeof value);
            state.custom = value;
            return STATUS_SUCCESS;
        }
        value = state.custom;
        std::memcpy(data + 28, &value, sizeof value);
        transferred = TestCustomBytes;
        return STATUS_SUCCESS;
    }
    rvcamvd::ControlProperty record;
    // The record is copied in for a get too, so the fields RangedRequest doesn't fill go back as
    // the caller sent them.
    std::memcpy(&record, data, sizeof record);
    const NTSTATUS status = RangedRequest(set, property.Id, record, property.Set == PROPSETID_VIDCAP_VIDEOPROCAMP);
    if (NT_SUCCESS(status) && !set) {
        std::memcpy(data, &record, sizeof record);
        transferred = sizeof record;
    }
    return status;
}

NTSTATUS TestCameraDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath)
{
    HW_INITIALIZATION_DATA init{};
    init.HwInitializationDataSize = sizeof init;
    init.HwReceivePacket = ReceivePacket;
    init.DeviceExtensionSize = 16;
    // Requests may now arrive at the same time, which is why the shared state is made of atomics.
    init.TurnOffSynchronization = TRUE;
    return StreamClassRegisterAdapter(driver, registryPath, &init);
}

} // namespace filters::testing
