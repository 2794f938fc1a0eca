// The device property sets: the camera's own set (switches, registry
// writes, register, sensor and EEPROM access), the published camera
// control, proc-amp and video control sets, and the mapper key set.

#include <algorithm>
#include <cstring>
#include <string>

#include "camera/driver/minidriver/camera_context.h"
#include "camera/driver/minidriver/rvcamvd.h"
#include "platform/streaming/ks_property.h"

namespace rvcamvd {

namespace {

// Nothing here calls through this value. Being non-null, it marks a get or set as supported in the
// tables, while the work is done by DeviceProperty.
PVOID const Handler = reinterpret_cast<PVOID>(1);

// The initializer follows the member order of KSPROPERTY_ITEM, where the two minimum sizes stand
// between the get and the set entry. The cast is needed because the member is not const, although
// the values block is constant.
constexpr KSPROPERTY_ITEM Item(ULONG id, bool get, bool set, ULONG minProperty, ULONG minData,
                               const KSPROPERTY_VALUES *values = nullptr)
{
    return {id,
            get ? Handler : nullptr,
            minProperty,
            minData,
            set ? Handler : nullptr,
            const_cast<KSPROPERTY_VALUES *>(values),
            0,
            nullptr,
            nullptr,
            0};
}

// A published item's values: a stepping range with delta 1, and the default
// in a values list whose header, as hosts read it, counts four members (the
// default and three zeros, so that the list holds what it says).
template <LONG Minimum, LONG Maximum, LONG Default>
struct Values {
    static constexpr KSPROPERTY_STEPPING_LONG Range{1, 0, {Minimum, Maximum}};
    static constexpr LONG Defaults[4] = {Default, 0, 0, 0};
    // The stepping list tells hosts the allowed range and the flagged list the default. The 2 in
    // Block has to match the number of entries here.
    static constexpr KSPROPERTY_MEMBERSLIST lists[] = {
        {{KSPROPERTY_MEMBER_STEPPEDRANGES, sizeof Range, 1, 0}, &Range},
        {{KSPROPERTY_MEMBER_VALUES, sizeof(LONG), 4, KSPROPERTY_MEMBER_FLAG_DEFAULT}, Defaults},
    };
    static constexpr KSPROPERTY_VALUES Block{{ks::PropTypeSetGeneral, 0, 0}, 2, lists};
};

// Get and set both ask for the complete structure, which lets CustomGet and CustomSet reach its
// fields by offset without checking lengths of their own.
constexpr ULONG CustomSize = sizeof(CustomCameraProperty);
// An item marked for both directions is not necessarily answered in both: CustomGet and CustomSet
// refuse the ids they have no case for with STATUS_NOT_SUPPORTED.
const KSPROPERTY_ITEM CustomItems[] = {
    Item(5, true, true, CustomSize, CustomSize),     Item(7, true, true, CustomSize, CustomSize),
    Item(8, true, true, CustomSize, CustomSize),     Item(9, true, true, CustomSize, CustomSize),
    Item(11, true, true, CustomSize, CustomSize),    Item(14, true, true, CustomSize, CustomSize),
    Item(12, true, true, CustomSize, CustomSize),    Item(10004, true, true, CustomSize, CustomSize),
    Item(10005, true, true, CustomSize, CustomSize), Item(10006, true, true, CustomSize, CustomSize),
    Item(10007, true, true, CustomSize, CustomSize), Item(10008, true, true, CustomSize, CustomSize),
    Item(10009, true, true, CustomSize, CustomSize), Item(16394, false, false, CustomSize, CustomSize),
    Item(15, true, true, CustomSize, CustomSize),
};
// The range 0 to 1 is the one CameraControl enforces when the value is set.
const KSPROPERTY_ITEM CameraControlItems[] = {Item(4, true, true, 40, 40, &Values<0, 1, 0>::Block)};
// The limits appear again in ProcAmpRanges, which is what ProcAmp checks, and the defaults in
// DefaultSettings of the frame worker. A change to one has to be made in the others.
const KSPROPERTY_ITEM ProcAmpItems[] = {
    Item(0, true, true, 40, 40, &Values<0, 255, 128>::Block), Item(1, true, true, 40, 40, &Values<0, 3000, 0>::Block),
    Item(2, true, true, 40, 40, &Values<0, 719, 0>::Block),   Item(3, true, true, 40, 40, &Values<0, 63, 32>::Block),
    Item(7, true, true, 40, 40, &Values<0, 20, 10>::Block),   Item(4, true, true, 40, 40, &Values<0, 5, 0>::Block),
    Item(5, true, true, 40, 40, &Values<0, 9, 0>::Block)};
// Item 2 asks for no minimum data because its answer varies in length, and a first call without a
// buffer is how the caller learns the size.
const KSPROPERTY_ITEM VideoControlItems[] = {Item(0, true, false, 32, 32), Item(1, true, false, 56, 56),
                                             Item(2, true, false, 40, 0), Item(3, true, true, 32, 32)};
// The layout MapperKey works with: operation at 24, token at 28, returned token at 32, name at 44
// (260 characters, 520 bytes), data size at 564, data at 568 (520 bytes) and value type at 1088.
// The type ends at 1092, inside the 1096 bytes that the item demands.
constexpr ULONG MapperSize = 1096;
const KSPROPERTY_ITEM MapperItems[] = {Item(0, true, true, MapperSize, MapperSize)};

// Proc-amp ids.
enum : ULONG {
    BrightnessId = 0,
    ContrastId = 1,
    HueId = 2,
    SaturationId = 3,
    SharpnessId = 4,
    GammaId = 5,
    WhiteId = 7
};

// The member pointer lets one piece of code in ProcAmp read, check and store any of these
// controls.
struct ProcAmpRange {
    ULONG id;
    std::atomic<ULONG> CameraContext::*field;
    ULONG maximum;
    bool tables; // a change rebuilds the proc-amp tables
};
// Sharpness and white balance need no new tables: Convert reads the first for each frame, and the
// second acts through the gains. An id must not appear twice, since the search in ProcAmp would
// keep the later row.
constexpr ProcAmpRange ProcAmpRanges[] = {
    {BrightnessId, &CameraContext::Brightness, 255, true},
    {ContrastId, &CameraContext::Contrast, 3000, true},
    {HueId, &CameraContext::Hue, 719, true},
    {SaturationId, &CameraContext::Saturation, 63, true},
    {SharpnessId, &CameraContext::Sharpness, 5, false},
    {GammaId, &CameraContext::Gamma, 9, true},
    {WhiteId, &CameraContext::WhiteBalance, 20, false},
};

// The names a caller may write through the registry property: the still
// handshake, the plug-in's trigger and the settings the driver reads.
constexpr const char *WritableNames[] = {"SnapShoot",  "SnapShot", "TimerTrigger", "Whitebalance", "Sharpness",
                                         "Brightness", "Contrast", "Hue",          "Saturation",   "Gamma",
                                         "R_Gain",     "B_Gain",   "CUR_AGCStep",  FlickerName,    "EnableAE",
                                         "EnableAWB",  "Exposure"};

// Names compare without regard to case, as registry value names do. The cast matters because
// tolower is undefined for negative characters.
bool SameName(const char *a, const char *b)
{
    for (; *a != 0 && *b != 0; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    }
    // At least one string has ended here, so equality means that both have: "Hue" against "Hue2"
    // compares the terminator with '2' and fails.
    return *a == *b;
}

// Frame intervals in units of 100 ns, longest first: 3333333 is 3 frames a second, 500000 is 20
// and 333333 is 30. The leading zero is a placeholder that VideoControl skips, so large frames
// offer six rates up to 20 and small ones eight up to 30.
constexpr LONGLONG IntervalsLarge[] = {0, 3333333, 1666666, 1111111, 833333, 666666, 500000};
constexpr LONGLONG IntervalsSmall[] = {0, 3333333, 1666666, 1111111, 833333, 666666, 500000, 400000, 333333};

// Copying by bytes allows any offset in a request buffer, where a cast pointer could be
// misaligned. The caller must know that the buffer holds sizeof(T) bytes there.
template <typename T>
T Read(const void *from)
{
    T value;
    std::memcpy(&value, from, sizeof value);
    return value;
}

// The type of the argument decides how many bytes are written, which is why callers spell it out:
// 12u writes four and LONGLONG{333333} eight.
template <typename T>
void Write(void *to, const T &value)
{
    std::memcpy(to, &value, sizeof value);
}

// The fixed gains of a manual white balance.
void FixedGains(CameraContext *c, ULONG v)
{
    // The middle setting 10 leaves both base gains. Below it only red rises, above it only blue: 0
    // gives red 640 / 10 + 79 = 143, and 20 gives blue 640 / 10 + 91 = 155. The branches also keep
    // the unsigned differences from going below zero.
    uint16_t red = 79, blue = 91;
    if (v < 10)
        red = static_cast<uint16_t>((640 - 64 * v) / 10 + 79);
    else if (v > 10)
        blue = static_cast<uint16_t>((64 * v - 640) / 10 + 91);
    Engine &e = *c->engine;
    e.chip.WriteBridge(0x8651, red);
    e.chip.WriteBridge(0x8653, blue);
    // The exposure engine gets the same gains as the bridge, so its own state agrees with the
    // chip. The lock is taken here, so a caller must not hold it already.
    const std::lock_guard hold(e.exposureLock);
    e.exposure.redGain = red;
    e.exposure.blueGain = blue;
}

// Cases that break share the tail, which returns the value, while cases that answer without data
// return directly.
void CustomGet(CameraContext *c, PHW_STREAM_REQUEST_BLOCK srb, PUCHAR data)
{
    const ULONG id = srb->CommandData.PropertyInfo->Property->Id;
    LONG value = 0;
    switch (id) {
    case CustomFlicker: value = static_cast<LONG>(c->Flicker.load()); break;
    case CustomAutoExposure: value = c->EnableAE; break;
    case CustomAutoWhiteBalance: value = static_cast<LONG>(c->EnableAWB.load()); break;
    case CustomRawSnapshot:
        // Only a capture start clears the request; the caller waits for it
        // at most ten seconds.
        c->RawSnapshotRequest = 1;
        // The first second is waited out even if the request is cleared at once; after that the
        // flag is looked at before each further second.
        Wait(1000);
        for (int i = 0; i < 9 && c->RawSnapshotRequest != 0; ++i)
            Wait(1000);
        break;
    case 14: srb->Status = STATUS_SUCCESS; return;
    default: srb->Status = STATUS_NOT_SUPPORTED; return;
    }
    // Only the Value member is written. The other members go back to the caller as they came in.
    Write(data + offsetof(CustomCameraProperty, Value), value);
    srb->ActualBytesTransferred = CustomSize;
    srb->Status = STATUS_SUCCESS;
}

NTSTATUS RegistrySet(CameraContext *c, PUCHAR data, LONG value)
{
    const char *field = reinterpret_cast<const char *>(data + offsetof(CustomCameraProperty, Name));
    const size_t length = strnlen(field, sizeof(CustomCameraProperty::Name));
    // A name that fills the whole field has no terminator and is refused, not cut short.
    if (length == sizeof(CustomCameraProperty::Name))
        return STATUS_INVALID_PARAMETER;
    // Armed is set as soon as the name is well formed, before the list decides whether it may be
    // written.
    c->Armed = 1;
    const std::string name(field, length);
    if (std::none_of(std::begin(WritableNames), std::end(WritableNames),
                     [&](const char *n) { return SameName(n, name.c_str()); }))
        return STATUS_ACCESS_DENIED;
    // Widening character by character is enough, because a name that got this far matches an entry
    // of the list and is plain ASCII.
    const std::u16string wide(name.begin(), name.end());
    return WriteRegistryValue(wide.c_str(), static_cast<ULONG>(value));
}

// A set also serves as the way to start reads: vendor and sensor reads leave their result in the
// settings values VCR and I2CR, from where the caller fetches it. EEPROM reads return the word in
// the request's buffer as well.
void CustomSet(CameraContext *c, PHW_STREAM_REQUEST_BLOCK srb, PUCHAR data)
{
    Engine &e = *c->engine;
    const ULONG id = srb->CommandData.PropertyInfo->Property->Id;
    const LONG value = Read<LONG>(data + offsetof(CustomCameraProperty, Value));
    const auto request = Read<USHORT>(data + offsetof(CustomCameraProperty, Request));
    const auto word = Read<USHORT>(data + offsetof(CustomCameraProperty, ValueWord));
    const auto index = Read<USHORT>(data + offsetof(CustomCameraProperty, Index));
    // Success is assumed from here on, so the cases below touch the status only where the outcome
    // can differ.
    srb->Status = STATUS_SUCCESS;
    switch (id) {
    case CustomFlicker: {
        c->Flicker = static_cast<ULONG>(value);
        {
            const std::lock_guard hold(e.exposureLock);
            e.exposure.SetFlickerMode(value);
        }
        // The registry write stands outside the lock, because the frame worker takes the same lock
        // for its exposure step and would have to wait for it.
        WriteSettingsValue(KernelFlickerName.data(), static_cast<ULONG>(value));
        return;
    }
    case CustomAutoExposure:
    case CustomAutoWhiteBalance: {
        // Only the low byte decides: 1 switches on, while 0x100 counts as off.
        const bool on = (value & 0xFF) != 0;
        {
            const std::lock_guard hold(e.exposureLock);
            if (id == CustomAutoExposure)
                e.exposure.SetAutoExposure(on);
            else
                e.exposure.SetAutoWhiteBalance(on);
        }
        if (id == CustomAutoExposure) {
            WriteSettingsValue(u"EnableAE", static_cast<ULONG>(value));
            c->EnableAE = static_cast<UCHAR>(value);
        } else {
            WriteSettingsValue(u"EnableAWB", static_cast<ULONG>(value));
            c->EnableAWB = static_cast<ULONG>(value);
        }
        return;
    }
    case CustomRegistry: srb->Status = RegistrySet(c, data, value); return;
    case CustomVendorRead: {
        // The result holds four bytes: a longer read is cut to them.
        UCHAR result[4] = {};
        ULONG length = std::min<ULONG>(Read<USHORT>(data + offsetof(CustomCameraProperty, Length)), 4);
        CamFrameVendorRequest(c, static_cast<UCHAR>(request), 0, index, result, &length, TRUE, nullptr, nullptr);
        // The four bytes are read as one little-endian number: 34 12 00 00 becomes 0x1234. The
        // buffer starts as zeros, so a shorter read leaves the upper bytes clear.
        WriteSettingsValue(u"VCR", Read<ULONG>(result));
        return;
    }
    case CustomVendorWrite:
        CamFrameVendorRequest(c, static_cast<UCHAR>(request), word, index, nullptr, nullptr, FALSE, nullptr, nullptr);
        return;
    case CustomSensorRead: {
        uint8_t first = 0, second = 0;
        // The sensor delivers the high byte first: 0x12 and 0x34 are stored as 0x1234. A failed
        // read leaves the earlier value in place.
        if (e.chip.ReadSensor(static_cast<uint8_t>(index), first, second))
            WriteSettingsValue(u"I2CR", static_cast<ULONG>(first) * 256 + second);
        return;
    }
    case CustomSensorWrite: e.chip.WriteSensor(static_cast<uint8_t>(index), word); return;
    case CustomEepromRead: {
        uint16_t read = 0;
        const bool ok = e.chip.ReadEepromWord(static_cast<uint8_t>(index), read);
        // The word goes into the caller's own buffer, so unlike the vendor read this case has to
        // report a transfer size, and its status follows the chip's answer.
        Write(data + offsetof(CustomCameraProperty, ValueWord), static_cast<USHORT>(read));
        if (ok)
            WriteSettingsValue(u"EEPROMR", read);
        srb->ActualBytesTransferred = CustomSize;
        srb->Status = ok ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
        return;
    }
    case CustomEepromWrite:
        srb->ActualBytesTransferred = CustomSize;
        srb->Status = e.chip.WriteEepromWord(static_cast<uint8_t>(index), word) ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
        return;
    default: srb->Status = STATUS_NOT_SUPPORTED; return;
    }
}

void CameraControl(CameraContext *c, PHW_STREAM_REQUEST_BLOCK srb, PUCHAR data, bool set)
{
    STREAM_PROPERTY_DESCRIPTOR *p = srb->CommandData.PropertyInfo;
    if (p->Property->Id != 4) {
        srb->Status = STATUS_NOT_SUPPORTED;
        return;
    }
    auto *control = reinterpret_cast<ControlProperty *>(data);
    if (!set) {
        Write(&control->Value, static_cast<LONG>(c->Exposure.load()));
        // In these flags 1 stands for automatic and 2 for manual. The capabilities are the sum 3,
        // as exposure can be run either way.
        Write(&control->Flags, c->EnableAE == 1 ? 1u : 2u);
        Write(&control->Capabilities, 3u);
        srb->ActualBytesTransferred = sizeof(ControlProperty);
        srb->Status = STATUS_SUCCESS;
        return;
    }
    // Turning the signed value into an unsigned one lets a single comparison cover both ends: -1
    // becomes 4294967295 and is refused like 2.
    const auto value = static_cast<ULONG>(Read<LONG>(&control->Value));
    if (value > 1) {
        srb->Status = STATUS_NOT_SUPPORTED;
        return;
    }
    const bool automatic = Read<ULONG>(&control->Flags) == 1;
    c->EnableAE = automatic ? 1 : 0;
    {
        const std::lock_guard hold(c->engine->exposureLock);
        c->engine->exposure.SetAutoExposure(automatic);
    }
    c->Exposure = value;
    srb->Status = STATUS_SUCCESS;
}

// One routine serves the whole set: the id selects a row of ProcAmpRanges, and the row supplies
// the field, the limit and whether tables must be rebuilt. White balance is the exception, with an
// automatic mode and gains of its own.
void ProcAmp(CameraContext *c, PHW_STREAM_REQUEST_BLOCK srb, PUCHAR data, bool set)
{
    const ULONG id = srb->CommandData.PropertyInfo->Property->Id;
    const ProcAmpRange *range = nullptr;
    for (const ProcAmpRange &r : ProcAmpRanges)
        range = r.id == id ? &r : range;
    if (range == nullptr) {
        srb->Status = STATUS_NOT_SUPPORTED;
        return;
    }
    auto *control = reinterpret_cast<ControlProperty *>(data);
    if (!set) {
        Write(&control->Value, static_cast<LONG>((c->*range->field).load()));
        const bool white = id == WhiteId;
        // White balance alone can be automatic; the other controls report manual as both their
        // state and their sole capability.
        Write(&control->Flags, white && c->EnableAWB == 1 ? 1u : 2u);
        Write(&control->Capabilities, white ? 3u : 2u);
        srb->ActualBytesTransferred = sizeof(ControlProperty);
        srb->Status = STATUS_SUCCESS;
        return;
    }
    const auto value = static_cast<ULONG>(Read<LONG>(&control->Value));
    // Negative values have become very large unsigned ones by now, so this also refuses everything
    // below zero.
    if (value > range->maximum) {
        srb->Status = STATUS_INVALID_PARAMETER;
        return;
    }
    if (id == WhiteId) {
        // Automatic mode is switched off before the fixed gains are set. The block has to end
        // first, because FixedGains takes the same lock.
        const bool automatic = Read<ULONG>(&control->Flags) == 1;
        c->EnableAWB = automatic ? 1 : 0;
        {
            const std::lock_guard hold(c->engine->exposureLock);
            c->engine->exposure.SetAutoWhiteBalance(automatic);
        }
        if (!automatic)
            FixedGains(c, value);
    }
    // The field must be stored before the rebuild, which is given nothing but the context and so
    // has to find the new value there.
    c->*range->field = value;
    if (range->tables)
        RebuildProcAmp(c);
    srb->Status = STATUS_SUCCESS;
}

void VideoControl(CameraContext *c, PHW_STREAM_REQUEST_BLOCK srb, PUCHAR data, bool set)
{
    STREAM_PROPERTY_DESCRIPTOR *p = srb->CommandData.PropertyInfo;
    const auto *instance = reinterpret_cast<const UCHAR *>(p->Property);
    // The stream index follows directly after the KSPROPERTY header in the caller's input.
    const ULONG streamIndex = Read<ULONG>(instance + sizeof(KSPROPERTY));
    const ULONG output = p->PropertyOutputSize;
    switch (p->Property->Id) {
    case 0:
        if (streamIndex != 1) {
            srb->Status = STATUS_NOT_SUPPORTED;
            return;
        }
        // The answer 12 is 4 + 8, the same two bits that case 3 tests with 0xC when a mode is set.
        Write(data + offsetof(VideoControlCaps, Capabilities), 12u);
        srb->ActualBytesTransferred = sizeof(VideoControlCaps);
        srb->Status = STATUS_SUCCESS;
        return;
    case 1: {
        if (streamIndex == 1) {
            srb->Status = STATUS_NOT_SUPPORTED;
        } else if (output == 0) {
            // A call without an output buffer is a question about size: the needed length is
            // reported together with STATUS_BUFFER_OVERFLOW.
            srb->ActualBytesTransferred = sizeof(VideoControlActualFrameRate);
            srb->Status = STATUS_BUFFER_OVERFLOW;
        } else if (output >= sizeof(VideoControlActualFrameRate) && c->PinOpen) {
            // The interval the open format runs at.
            Write(data + offsetof(VideoControlActualFrameRate, CurrentActualFrameRate),
                  static_cast<LONGLONG>(c->FrameInterval));
            Write(data + offsetof(VideoControlActualFrameRate, CurrentMaxAvailableFrameRate), LONGLONG{333333});
            srb->ActualBytesTransferred = sizeof(VideoControlActualFrameRate);
            srb->Status = STATUS_SUCCESS;
        } else {
            srb->Status = STATUS_NOT_SUPPORTED;
        }
        return;
    }
    case 2: {
        const LONG width = p->PropertyInputSize >= sizeof(VideoControlFrameRates)
                               ? Read<LONG>(instance + offsetof(VideoControlFrameRates, Width))
                               : 0;
        // Without a width in the input it counts as 0 and gets the list for small frames.
        const bool large = width == 352 || width == 320;
        const LONGLONG *list = large ? IntervalsLarge + 1 : IntervalsSmall + 1;
        const ULONG count = large ? 6 : 8;
        // Four bytes of size, four of count and eight for each interval: 56 bytes for the six
        // large entries, 72 for the eight small ones.
        const ULONG size = 8 + 8 * count;
        // Set in advance because the size question and the full answer both report it. A buffer
        // that is too small takes it back to zero, as nothing is written.
        srb->ActualBytesTransferred = size;
        if (output == 0) {
            srb->Status = STATUS_BUFFER_OVERFLOW;
        } else if (output < size) {
            srb->ActualBytesTransferred = 0;
            srb->Status = STATUS_BUFFER_TOO_SMALL;
        } else {
            // The total size and the count come first, and the intervals start at byte 8. The size
            // includes these eight bytes.
            Write(data, size);
            Write(data + 4, count);
            std::memcpy(data + 8, list, 8 * count);
            srb->Status = STATUS_SUCCESS;
        }
        return;
    }
    case 3:
        if (set) {
            // A mode is accepted for stream 1 if it has one of the two offered bits, but it is not
            // stored: a get answers 12 regardless.
            const LONG mode = Read<LONG>(data + offsetof(VideoControlMode, Mode));
            if (streamIndex == 1 && (mode & 0xC) != 0)
                srb->Status = STATUS_SUCCESS;
        } else if (output == 0) {
            srb->ActualBytesTransferred = sizeof(VideoControlMode);
            srb->Status = STATUS_BUFFER_OVERFLOW;
        } else if (output >= sizeof(VideoControlMode)) {
            Write(data + offsetof(VideoControlMode, Mode), LONG{12});
            srb->ActualBytesTransferred = sizeof(VideoControlMode);
            srb->Status = STATUS_SUCCESS;
        } else {
            srb->Status = STATUS_NOT_SUPPORTED;
        }
        return;
    default: srb->Status = STATUS_NOT_SUPPORTED; return;
    }
}

constexpr char16_t MapperKeyPath[] =
    u"\\Registry\\Machine\\System\\CurrentControlSet\\Control\\MediaResources\\MsVideo\\MsVideo.VfwWdm";

// The token stands for the key only here: callers never see a handle.
void MapperKey(CameraContext *c, PHW_STREAM_REQUEST_BLOCK srb, PUCHAR data, bool set)
{
    if (srb->CommandData.PropertyInfo->Property->Id != 0) {
        srb->Status = STATUS_NOT_SUPPORTED;
        return;
    }
    // A get opens the key and hands out a token; sets then use the token to write values or to
    // close. The driver keeps one key for the whole device, so a second get replaces the first
    // caller's.
    if (!set) {
        UNICODE_STRING path;
        RtlInitUnicodeString(&path, MapperKeyPath);
        OBJECT_ATTRIBUTES attributes;
        InitializeObjectAttributes(&attributes, &path, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
        HANDLE key = nullptr;
        // The new key is opened before the old one is closed, so a failed open leaves the earlier
        // key and its token usable.
        srb->Status = ZwOpenKey(&key, KEY_SET_VALUE, &attributes);
        if (!NT_SUCCESS(srb->Status))
            return;
        if (c->MapperKey != nullptr)
            ZwClose(c->MapperKey);
        c->MapperKey = key;
        // The counter moves on with each open, so a token from before a reopening no longer
        // matches and is refused below.
        c->MapperToken = c->NextMapperToken++;
        Write(data + 32, c->MapperToken);
        srb->ActualBytesTransferred = MapperSize;
        return;
    }
    const auto operation = Read<ULONG>(data + 24);
    const auto token = Read<ULONG>(data + 28);
    // Operation 1 closes the key and 3 writes a value.
    if (operation != 1 && operation != 3) {
        srb->Status = STATUS_NOT_SUPPORTED;
        return;
    }
    if (c->MapperKey == nullptr || token != c->MapperToken) {
        srb->Status = STATUS_INVALID_HANDLE;
        return;
    }
    if (operation == 1) {
        // Key and token are cleared whatever ZwClose answers, so the handle cannot be closed a
        // second time.
        srb->Status = ZwClose(c->MapperKey);
        c->MapperKey = nullptr;
        c->MapperToken = 0;
        return;
    }
    char16_t name[260];
    // The name is copied out before it is checked, so the text that was checked is the text that
    // is used.
    std::memcpy(name, data + 44, sizeof name);
    const auto size = Read<ULONG>(data + 564);
    // RtlInitUnicodeString looks for the terminator, so one must lie within the 260 characters.
    // The data field runs from 568 to 1088, so a size above 520 would reach past it.
    if (std::find(std::begin(name), std::end(name), u'\0') == std::end(name) || size > 520) {
        srb->Status = STATUS_INVALID_PARAMETER;
        return;
    }
    UNICODE_STRING text;
    RtlInitUnicodeString(&text, name);
    srb->Status = ZwSetValueKey(c->MapperKey, &text, 0, Read<ULONG>(data + 1088), data + 568, size);
}

} // namespace

// DevicePropertySetCount must match the number of rows. A set added here also needs its branch in
// DeviceProperty, which otherwise answers it with STATUS_NOT_SUPPORTED.
const KSPROPERTY_SET DeviceProperties[DevicePropertySetCount] = {
    {&CustomCameraSet, std::size(CustomItems), CustomItems, 0, nullptr},
    {&CameraControlSet, std::size(CameraControlItems), CameraControlItems, 0, nullptr},
    {&VideoProcAmpSet, std::size(ProcAmpItems), ProcAmpItems, 0, nullptr},
    {&VideoControlSet, std::size(VideoControlItems), VideoControlItems, 0, nullptr},
    {&VfwWdmKeySet, std::size(MapperItems), MapperItems, 0, nullptr},
};

// The handlers trust that the sizes in the item tables were enforced before the request arrived,
// and most of them read fixed offsets without looking at the length.
void DeviceProperty(CameraContext *c, PHW_STREAM_REQUEST_BLOCK srb, bool set)
{
    STREAM_PROPERTY_DESCRIPTOR *p = srb->CommandData.PropertyInfo;
    auto *data = static_cast<PUCHAR>(p->PropertyInfo);
    // Checked once for all sets, because the handlers use the engine without testing it.
    if (c->engine == nullptr) {
        srb->Status = STATUS_DEVICE_NOT_READY;
        return;
    }
    const GUID &set_ = p->Property->Set;
    if (set_ == CustomCameraSet)
        set ? CustomSet(c, srb, data) : CustomGet(c, srb, data);
    else if (set_ == CameraControlSet)
        CameraControl(c, srb, data, set);
    else if (set_ == VideoProcAmpSet)
        ProcAmp(c, srb, data, set);
    else if (set_ == VideoControlSet)
        VideoControl(c, srb, data, set);
    else if (set_ == VfwWdmKeySet)
        MapperKey(c, srb, data, set);
    else
        srb->Status = STATUS_NOT_SUPPORTED;
}

} // namespace rvcamvd
