// The driver's library as the emulated machine loads it by its service
// name: its one export is the entry.

#include "camera/driver/minidriver/rvcamvd.h"

extern "C" __attribute__((visibility("default"))) NTSTATUS DriverEntry(PDRIVER_OBJECT driver,
                                                                       PUNICODE_STRING registryPath)
{
    return rvcamvd::DriverEntry(driver, registryPath);
}
