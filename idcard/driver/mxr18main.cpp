// Driver entry and the dispatch routines the platform calls. Each traces in
// area MXR18Main at Info, then hands the request to the device unit.

#include "idcard/driver/dbgtrace.h"
#include "idcard/driver/drvcfg.h"
#include "idcard/driver/generic.h"
#include "idcard/driver/mxr18dev.h"

namespace {

constexpr PCSTR traceSource = "mxr18main";

#define MAIN_INFO(...) DebugPrintArea(DebugAreaMXR18Main, DebugLevelInfo, __VA_ARGS__)

void *ptr(const void *p) { return const_cast<void *>(p); }

NTSTATUS ProcessAddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo)
{
    DRIVER_ASSERT(driver != nullptr && pdo != nullptr);
    MAIN_INFO("ProcessAddDevice(%p, %p) entered\n", ptr(driver), ptr(pdo));
    return MXR18DevAddDev(driver, pdo, WdmBefore110(), 0, 0, 0);
}

NTSTATUS ProcessCreate(PDEVICE_OBJECT device, PIRP irp)
{
    DRIVER_ASSERT(device != nullptr && irp != nullptr);
    MAIN_INFO("ProcessCreate(%p, %p) entered\n", ptr(device), ptr(irp));
    return MXR18DevDispatchCreate(device, irp);
}

NTSTATUS ProcessClose(PDEVICE_OBJECT device, PIRP irp)
{
    DRIVER_ASSERT(device != nullptr && irp != nullptr);
    MAIN_INFO("ProcessClose(%p, %p) entered\n", ptr(device), ptr(irp));
    return MXR18DevDispatchClose(device, irp);
}

NTSTATUS ProcessRW(PDEVICE_OBJECT device, PIRP irp)
{
    DRIVER_ASSERT(device != nullptr && irp != nullptr);
    MAIN_INFO("ProcessRW(%p, %p) entered\n", ptr(device), ptr(irp));
    return MXR18DevDispatchRW(device, irp);
}

NTSTATUS ProcessCleanup(PDEVICE_OBJECT device, PIRP irp)
{
    DRIVER_ASSERT(device != nullptr && irp != nullptr);
    MAIN_INFO("ProcessCleanup(%p, %p) entered\n", ptr(device), ptr(irp));
    return MXR18DevDispatchCleanUp(device, irp);
}

NTSTATUS ProcessPower(PDEVICE_OBJECT device, PIRP irp)
{
    DRIVER_ASSERT(device != nullptr && irp != nullptr);
    MAIN_INFO("ProcessPower(%p, %p) entered\n", ptr(device), ptr(irp));
    return MXR18DevDispatchPower(device, irp);
}

NTSTATUS ProcessPnp(PDEVICE_OBJECT device, PIRP irp)
{
    DRIVER_ASSERT(device != nullptr && irp != nullptr);
    MAIN_INFO("ProcessPnp(%p, %p) entered\n", ptr(device), ptr(irp));
    return MXR18DevDispatchPnp(device, irp);
}

void ProcessDriverUnload(PDRIVER_OBJECT driver)
{
    DRIVER_ASSERT(driver != nullptr);
    MAIN_INFO("ProcessDriverUnload(%p) entered\n", ptr(driver));
}

// The debug setting from the service's Parameters key, or the default.
void readDebugSetting(PUNICODE_STRING registryPath)
{
    DrvCfgKey key;
    DrvCfgInit(&key, registryPath, u"Parameters");
    DebugPrintBanner("DriverEntry: Try to query %s\\%s\\%s...\n", DebugText(registryPath).c_str(), "Parameters",
                     "DebugSetting");
    WCHAR buffer[256];
    UNICODE_STRING value{0, sizeof buffer, buffer};
    const NTSTATUS status = DrvCfgQuery(&key, u"DebugSetting", &value);
    if (!NT_SUCCESS(status)) {
        SetDebugLevels(DebugSettingDefault);
        DebugPrintBanner("DriverEntry: DrvCfgQuery[%s] failed(0x%X) => Debug Level Set to [%s]\n", "DebugSetting",
                         status, DebugSettingDefault);
        return;
    }
    CHAR text[256];
    ANSI_STRING narrow{0, sizeof text, text};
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
    readDebugSetting(registryPath);
    driver->DriverExtension->AddDevice = ProcessAddDevice;
    driver->MajorFunction[IRP_MJ_CREATE] = ProcessCreate;
    driver->MajorFunction[IRP_MJ_CLOSE] = ProcessClose;
    driver->MajorFunction[IRP_MJ_READ] = ProcessRW;
    driver->MajorFunction[IRP_MJ_WRITE] = ProcessRW;
    driver->MajorFunction[IRP_MJ_CLEANUP] = ProcessCleanup;
    driver->MajorFunction[IRP_MJ_POWER] = ProcessPower;
    driver->MajorFunction[IRP_MJ_PNP] = ProcessPnp;
    driver->DriverUnload = ProcessDriverUnload;
    return STATUS_SUCCESS;
}
