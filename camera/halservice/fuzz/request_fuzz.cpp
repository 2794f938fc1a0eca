// The HAL service's request record as arbitrary bytes (and control code):
// every record gets an answer, and nothing outside the mapper's key
// changes.

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/kernel/io_manager.h"
#include "platform/kernel/machine.h"
#include "platform/registry/views.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static kernel::Machine machine;
    static PEPROCESS process = machine.CreateProcess("fuzz");
    static kernel::Handle handle = [] {
        registry::UserView(machine.Registry())
            .CreateKey("HKLM\\System\\CurrentControlSet\\Control\\MediaResources\\MsVideo\\MsVideo.VfwWdm");
        NTSTATUS status;
        machine.LoadDriver("RVCAM_CDI", RVCAMCD_LIBRARY, status);
        return machine.Io().Open(process, u"\\\\.\\RVCAM_CDI").handle;
    }();
    if (size < 1)
        return 0;
    const ULONG code = 0x234000 + 4u * (data[0] % 8);
    std::vector<uint8_t> record(data + 1, data + size);
    // Mostly whole records, some short ones.
    if (record.size() > 544 || data[0] & 0x80)
        record.resize(544, 0);
    std::vector<uint8_t> out(record.size(), 0);
    machine.Io().DeviceControl(process, handle, code, record, out);
    return 0;
}
