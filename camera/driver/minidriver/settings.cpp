// The camera's settings and state under its registry key: the values read
// at capture start (defaults for what is missing, of another type or out
// of range), those saved at capture stop, the driver status, and the
// status work item that polls the still request while the device exists.

#include <string>

#include "camera/driver/minidriver/camera_context.h"

namespace rvcamvd {

namespace {

// Moves the camera's settings between the registry and the context, and runs the status work item.
// LoadSettings reads a table of values with limits and defaults, fills the context and the
// exposure state, and rebuilds the picture tables; SaveSettings writes the current values back.
// Each registry helper opens and closes the key itself. The work item queues itself again through
// a timer and its DPC while the driver status stays in the running range, so the status must leave
// that range before WaitForStatusItem is called.
UNICODE_STRING Text(const char16_t *text)
{
    UNICODE_STRING s;
    RtlInitUnicodeString(&s, text);
    return s;
}

HANDLE OpenSettingsKey(ACCESS_MASK access)
{
    // The string only points at the constant's characters and finds its length from the
    // terminating zero, so the constant must end in one.
    UNICODE_STRING path = Text(KernelSettingsKey.data());
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &path, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
    HANDLE key = nullptr;
    // Any failure to open becomes a null handle, which each caller must test before use and, if it
    // is not null, close.
    return NT_SUCCESS(ZwOpenKey(&key, access, &attributes)) ? key : nullptr;
}

// One value of the first table: where it goes, its width and range.
struct Setting {
    const char16_t *name;
    // Selects the bits that are kept, and is also the mark for "no value".
    ULONG mask;
    ULONG minimum, maximum, fallback;
};

// The order must match the rows of Settings, because LoadSettings uses these names as indexes into
// what it read.
enum SettingIndex {
    WhitebalanceSetting,
    SharpnessSetting,
    BrightnessSetting,
    ContrastSetting,
    HueSetting,
    SaturationSetting,
    GammaSetting,
    RedGainSetting,
    BlueGainSetting,
    StepSetting,
    FlickerSetting,
    EnableAESetting,
    EnableAWBSetting,
    ExposureSetting,
    SettingCount
};

// A row left out would still compile: the rows after it would move to the wrong index and the last
// would have a null name.
constexpr Setting Settings[SettingCount] = {
    {u"Whitebalance", 0xFFFFFFFF, 0, 20, 10},
    {u"Sharpness", 0xFFFFFFFF, 0, 5, 0},
    {u"Brightness", 0xFFFFFFFF, 0, 255, 128},
    {u"Contrast", 0xFFFFFFFF, 0, 3000, 0},
    {u"Hue", 0xFFFFFFFF, 0, 719, 0},
    {u"Saturation", 0xFFFFFFFF, 0, 63, 32},
    {u"Gamma", 0xFFFFFFFF, 0, 9, 0},
    {u"R_Gain", 0xFFFF, 0, 255, 79},
    {u"B_Gain", 0xFFFF, 0, 255, 91},
    {u"CUR_AGCStep", 0xFFFF, 1, 165, 50},
    {KernelFlickerName.data(), 0xFFFFFFFF, 0, 2, 1},
    {u"EnableAE", 0xFF, 0, 1, 1},
    {u"EnableAWB", 0xFFFFFFFF, 0, 1, 1},
    {u"Exposure", 0xFFFFFFFF, 0, 1, 0},
};

// Preset to all ones of the field's width; a present 32-bit value keeps
// the field's low bits; all ones or out of range takes the default.
ULONG ReadSetting(HANDLE key, const Setting &s)
{
    // Starts as "no value", so a null key, a failed query and a wrong type all reach the fallback
    // by the same test below.
    ULONG field = s.mask;
    if (key != nullptr) {
        UNICODE_STRING name = Text(s.name);
        // Room for one 32-bit value. A longer one makes the query fail, and a short value of
        // another type is caught by the type and length tests.
        UCHAR buffer[sizeof(KEY_VALUE_PARTIAL_INFORMATION) + sizeof(ULONG)] = {};
        auto *info = reinterpret_cast<PKEY_VALUE_PARTIAL_INFORMATION>(buffer);
        ULONG length = 0;
        if (NT_SUCCESS(ZwQueryValueKey(key, &name, KeyValuePartialInformation, info, sizeof buffer, &length)) &&
            info->Type == REG_DWORD && info->DataLength == sizeof(ULONG)) {
            ULONG value;
            std::memcpy(&value, info->Data, sizeof value);
            field = value & s.mask;
        }
    }
    // For R_Gain a stored 0x1004F is cut to 0x4F, 79, and kept; 300 exceeds 255 and gives the
    // default 79. A stored 0xFFFFFFFF is cut to 0xFFFF, equals the mask and also gives the
    // default.
    if (field == s.mask || field < s.minimum || field > s.maximum)
        return s.fallback;
    return field;
}

void StatusDpc(PKDPC, PVOID context, PVOID, PVOID)
{
    auto *c = static_cast<CameraContext *>(context);
    // A DPC runs at dispatch level, where registry calls and waits are not allowed, so the work is
    // passed to a system worker thread.
    ExQueueWorkItem(&c->StatusItem, DelayedWorkQueue);
}

void StatusWork(PVOID parameter)
{
    auto *c = static_cast<CameraContext *>(parameter);
    const ULONG status = c->DriverStatus;
    if (status >= 4 && status <= 6)
        SnapshotPoll(c);
    // Read again and not taken from the copy above, because the status may have changed during the
    // poll.
    if (c->DriverStatus >= StatusLoaded && c->DriverStatus < StatusRemoved) {
        LARGE_INTEGER due;
        // Negative means relative to now, in units of 100 ns: half a second. The timer is set
        // after the poll, so two polls don't overlap.
        due.QuadPart = -5000000;
        KeSetTimer(&c->StatusTimer, due, &c->StatusDpc);
        return;
    }
    c->StatusRunning = false;
    KeSetEvent(&c->StatusEnded, 0, FALSE);
}

} // namespace

// Any failure to open the key is reported as a name not found, whatever its cause.
NTSTATUS WriteRegistryValue(const char16_t *name, ULONG value)
{
    HANDLE key = OpenSettingsKey(KEY_SET_VALUE);
    if (key == nullptr)
        return STATUS_OBJECT_NAME_NOT_FOUND;
    UNICODE_STRING text = Text(name);
    const NTSTATUS status = ZwSetValueKey(key, &text, 0, REG_DWORD, &value, sizeof value);
    ZwClose(key);
    return status;
}

// Drops the status, so a value that can't be stored is lost without notice to the caller.
void WriteSettingsValue(const char16_t *name, ULONG value) { WriteRegistryValue(name, value); }

// Leaves value untouched when it returns false, so a caller can preset a default. Unlike
// ReadSetting it applies no range.
bool ReadSettingsValue(const char16_t *name, ULONG &value)
{
    HANDLE key = OpenSettingsKey(KEY_QUERY_VALUE);
    if (key == nullptr)
        return false;
    UNICODE_STRING text = Text(name);
    UCHAR buffer[sizeof(KEY_VALUE_PARTIAL_INFORMATION) + sizeof(ULONG)] = {};
    auto *info = reinterpret_cast<PKEY_VALUE_PARTIAL_INFORMATION>(buffer);
    ULONG length = 0;
    const bool read = NT_SUCCESS(
                          ZwQueryValueKey(key, &text, KeyValuePartialInformation, info, sizeof buffer, &length)) &&
                      info->Type == REG_DWORD && info->DataLength == sizeof(ULONG);
    if (read)
        std::memcpy(&value, info->Data, sizeof value);
    ZwClose(key);
    return read;
}

void SetStatus(CameraContext *c, ULONG value)
{
    c->DriverStatus = value;
    WriteSettingsValue(KernelDriverStatusName.data(), value);
}

void RebuildProcAmp(CameraContext *c)
{
    // Held for the whole build, so another holder of the lock never sees half-built tables.
    const std::lock_guard hold(c->engine->procAmpLock);
    c->engine->procAmp.Build(static_cast<int>(c->Brightness.load()), static_cast<int>(c->Contrast.load()),
                             static_cast<int>(c->Gamma.load()), static_cast<int>(c->Hue.load()),
                             static_cast<int>(c->Saturation.load()));
}

void LoadSettings(CameraContext *c)
{
    HANDLE key = OpenSettingsKey(KEY_QUERY_VALUE);
    ULONG v[SettingCount];
    // With a null key each entry takes its fallback, so a missing key still gives a complete set
    // of settings.
    for (int i = 0; i < SettingCount; ++i)
        v[i] = ReadSetting(key, Settings[i]);
    if (key != nullptr)
        ZwClose(key);
    c->WhiteBalance = v[WhitebalanceSetting];
    c->Sharpness = v[SharpnessSetting];
    c->Brightness = v[BrightnessSetting];
    c->Contrast = v[ContrastSetting];
    c->Hue = v[HueSetting];
    c->Saturation = v[SaturationSetting];
    c->Gamma = v[GammaSetting];
    c->Flicker = v[FlickerSetting];
    c->EnableAE = static_cast<UCHAR>(v[EnableAESetting]);
    c->EnableAWB = v[EnableAWBSetting];
    c->Exposure = v[ExposureSetting];
    {
        const std::lock_guard hold(c->engine->exposureLock);
        c->engine->exposure.redGain = static_cast<uint16_t>(v[RedGainSetting]);
        c->engine->exposure.blueGain = static_cast<uint16_t>(v[BlueGainSetting]);
        c->engine->exposure.currentStep = static_cast<int16_t>(v[StepSetting]);
    }
    // Must follow the assignments above, since it builds from the context's fields.
    RebuildProcAmp(c);
}

void SaveSettings(CameraContext *c)
{
    uint16_t red, blue;
    int step;
    {
        // The three values are copied together under the lock, which is released before the slower
        // registry writes.
        const std::lock_guard hold(c->engine->exposureLock);
        red = c->engine->exposure.redGain;
        blue = c->engine->exposure.blueGain;
        step = static_cast<int16_t>(c->engine->exposure.currentStep);
    }
    // The flicker value is loaded at the start but is not among those saved here.
    const std::pair<const char16_t *, ULONG> values[] = {
        {u"EnableAE", c->EnableAE},
        {u"EnableAWB", c->EnableAWB},
        {u"Sharpness", c->Sharpness},
        {u"Gamma", c->Gamma},
        {u"Saturation", c->Saturation},
        {u"Brightness", c->Brightness},
        {u"Contrast", c->Contrast},
        {u"Hue", c->Hue},
        {u"R_Gain", red},
        {u"B_Gain", blue},
        {u"CUR_AGCStep", static_cast<ULONG>(static_cast<LONG>(step))},
        {u"Whitebalance", c->WhiteBalance},
        {u"Exposure", c->Exposure},
    };
    for (const auto &[name, value] : values)
        WriteSettingsValue(name, value);
}

void StartStatusItem(CameraContext *c)
{
    // The exchange lets one caller through. A second start would otherwise initialize a timer and
    // an event that are in use.
    if (c->StatusRunning.exchange(true))
        return;
    KeInitializeEvent(&c->StatusEnded, NotificationEvent, FALSE);
    KeInitializeTimer(&c->StatusTimer);
    KeInitializeDpc(&c->StatusDpc, StatusDpc, c);
    ExInitializeWorkItem(&c->StatusItem, StatusWork, c);
    ExQueueWorkItem(&c->StatusItem, DelayedWorkQueue);
}

// With the status at 8 the item ends at its next run: a pending wait is
// cut short, a run under way is waited for.
void WaitForStatusItem(CameraContext *c)
{
    if (!c->StatusRunning)
        return;
    // A timer cancelled while pending means no DPC or work item will follow, so nothing would set
    // the event and waiting for it would not end.
    if (KeCancelTimer(&c->StatusTimer)) {
        c->StatusRunning = false;
        return;
    }
    KeWaitForSingleObject(&c->StatusEnded, Executive, KernelMode, FALSE, nullptr);
}

} // namespace rvcamvd
