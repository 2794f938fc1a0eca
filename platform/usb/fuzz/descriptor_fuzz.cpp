// A device's configuration descriptor, as arbitrary bytes: parsing every
// interface and building the select request must stay inside the bytes.

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/kernel/machine.h"
#include "platform/kernel/pool.h"
#include "platform/usb/urb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < sizeof(USB_CONFIGURATION_DESCRIPTOR) || size > 0xFFFF)
        return 0;
    static kernel::Machine machine;
    std::vector<uint8_t> bytes(data, data + size);
    auto *c = reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(bytes.data());
    // As the driver does: the total is what was read.
    c->wTotalLength = static_cast<USHORT>(size);
    for (LONG number = 0; number < 4; ++number) {
        PUSB_INTERFACE_DESCRIPTOR i = USBD_ParseConfigurationDescriptorEx(c, c, number, -1, -1, -1, -1);
        if (i == nullptr)
            continue;
        USBD_INTERFACE_LIST_ENTRY list[2] = {{i, nullptr}, {nullptr, nullptr}};
        if (PURB urb = USBD_CreateConfigurationRequestEx(c, list))
            ExFreePool(urb);
    }
    return 0;
}
