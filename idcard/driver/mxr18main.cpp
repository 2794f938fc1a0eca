// Driver entry and the dispatch routines the platform calls. Each traces in
// area MXR18Main at Info, then hands the request to the device unit.

#include "idcard/driver/dbgtrace.h"
#include "idcard/driver/drvcfg.h"
#include "idcard/driver/generic.h"
#include "idcard/driver/mxr18dev.h"

#include <iterator>
#include <utility>

namespace {

constexpr PCSTR TraceSource = "mxr18main";

#define MAIN_INFO(...) DebugPrintArea(DebugAreaMXR18Main, DebugLevelInfo, __VA_ARGS__)

// Drops const because the %p of the trace format takes a plain void pointer; the object behind it
// is not touched.
void *Ptr(const void *p) { return const_cast<void *>(p); }

// Asks WdmBefore110 anew for each device and passes the answer down, so the platform version that
// counts for a device is the one in force when it is added.
NTSTATUS ProcessAddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo)
{
    DRIVER_ASSERT(driver != nullptr && pdo != nullptr);
    MAIN_INFO("ProcessAddDevice(%p, %p) entered\n", Ptr(driver), Ptr(pdo));
    return MXR18DevAddDev(driver, pdo, WdmBefore110(), 0, 0, 0);
}

// The dispatch routines: each checks its arguments and traces its entry
// under its own name, then the device unit's routine takes the request.
struct DispatchEntry {
    // Index into the driver object's MajorFunction table.
    UCHAR major;
    // Read and write share the name ProcessRW, so the trace line does not tell which of the two
    // came in.
    PCSTR name;
    NTSTATUS (*unit)(PDEVICE_OBJECT device, PIRP irp);
};

// Constant at compile time so that a row number can select a Dispatch instance. A request type
// without a row keeps whatever routine the platform put in its slot.
constexpr DispatchEntry dispatchEntries[] = {
    {IRP_MJ_CREATE, "ProcessCreate", MXR18DevDispatchCreate},
    {IRP_MJ_CLOSE, "ProcessClose", MXR18DevDispatchClose},
    {IRP_MJ_READ, "ProcessRW", MXR18DevDispatchRW},
    {IRP_MJ_WRITE, "ProcessRW", MXR18DevDispatchRW},
    {IRP_MJ_CLEANUP, "ProcessCleanup", MXR18DevDispatchCleanUp},
    {IRP_MJ_POWER, "ProcessPower", MXR18DevDispatchPower},
    {IRP_MJ_PNP, "ProcessPnp", MXR18DevDispatchPnp},
};

// A MajorFunction slot is a bare function pointer with no room for context, so the row has to be
// part of the function's type. Each row gets its own instance: Dispatch<2> and Dispatch<3> both
// end in MXR18DevDispatchRW.
template <size_t I>
NTSTATUS Dispatch(PDEVICE_OBJECT device, PIRP irp)
{
    DRIVER_ASSERT(device != nullptr && irp != nullptr);
    MAIN_INFO("%s(%p, %p) entered\n", dispatchEntries[I].name, Ptr(device), Ptr(irp));
    return dispatchEntries[I].unit(device, irp);
}

// The fold writes one slot for each index in the sequence, so a new row in the table is installed
// without a change here.
template <size_t... I>
void SetDispatchRoutines(PDRIVER_OBJECT driver, std::index_sequence<I...>)
{
    ((driver->MajorFunction[dispatchEntries[I].major] = Dispatch<I>), ...);
}

void ProcessDriverUnload(PDRIVER_OBJECT driver)
{
    DRIVER_ASSERT(driver != nullptr);
    MAIN_INFO("ProcessDriverUnload(%p) entered\n", Ptr(driver));
}

// The debug setting from the service's Parameters key, or the default.
void ReadDebugSetting(PUNICODE_STRING registryPath)
{
    DrvCfgKey key;
    DrvCfgInit(&key, registryPath, u"Parameters");
    DebugPrintBanner("DriverEntry: Try to query %s\\%s\\%s...\n", DebugText(registryPath).c_str(), "Parameters",
                     "DebugSetting");
    WCHAR buffer[256];
    // The size is in bytes: 256 units make 512. A value of 255 characters and its terminator just
    // fits.
    UNICODE_STRING value{0, sizeof buffer, buffer};
    const NTSTATUS status = DrvCfgQuery(&key, u"DebugSetting", &value);
    // A missing value, one of another type and one too long for the buffer all end here, with the
    // default in force.
    if (!NT_SUCCESS(status)) {
        SetDebugLevels(DebugSettingDefault);
        DebugPrintBanner("DriverEntry: DrvCfgQuery[%s] failed(0x%X) => Debug Level Set to [%s]\n", "DebugSetting",
                         status, DebugSettingDefault);
        return;
    }
    CHAR text[256];
    ANSI_STRING narrow{0, sizeof text, text};
    // FALSE makes the conversion write into text instead of allocating, so nothing has to be
    // freed. It also ends text with a zero, which the two uses below rely on.
    if (!NT_SUCCESS(RtlUnicodeStringToAnsiString(&narrow, &value, FALSE))) {
        DRIVER_ASSERT(false);
        SetDebugLevels(DebugSettingDefault);
        DebugPrintBanner("DriverEntry: Debug Level Set to [%s]\n", DebugSettingDefault);
        return;
    }
    SetDebugLevels(text);
    DebugPrintBanner("DriverEntry: Debug Level Set to [%s]\n", text);
}

} // namespace

extern "C" __attribute__((visibility("default"))) NTSTATUS DriverEntry(PDRIVER_OBJECT driver,
                                                                       PUNICODE_STRING registryPath)
{
    DRIVER_ASSERT(driver != nullptr && registryPath != nullptr);
    const ULONG version = GenericVersion();
    DebugPrintBanner("MXR18 Driver built on [%s][%s][Generic Version %lu.%lu] loaded @_@\n", __DATE__, __TIME__,
                     static_cast<unsigned long>(version >> 16 & 0xFF), static_cast<unsigned long>(version & 0xFF));
    // Done before any routine is installed, so traces from the first AddDevice on already follow
    // the setting. The path string is good only during this call, which is why nothing keeps it.
    ReadDebugSetting(registryPath);
    driver->DriverExtension->AddDevice = ProcessAddDevice;
    SetDispatchRoutines(driver, std::make_index_sequence<std::size(dispatchEntries)>());
    // The platform unloads a driver only if this is set, so it is needed even though the routine
    // does no more than trace.
    driver->DriverUnload = ProcessDriverUnload;
    return STATUS_SUCCESS;
}
