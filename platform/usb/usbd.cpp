// The configuration-descriptor helpers of the USB driver interface. Every
// descriptor is checked against the configuration's wTotalLength before it
// is read, so that a device's malformed answer is refused, not read past.

#include "platform/usb/urb.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/pool.h"

namespace {

constexpr ULONG UsbdTag = kernel::PoolTag("USBD");

// The wanted value is a LONG so that -1 stays distinct from 0xFF, which widens to 255.
bool Matches(LONG wanted, UCHAR value) { return wanted == -1 || wanted == value; }

} // namespace

PUSB_COMMON_DESCRIPTOR USBD_ParseDescriptors(PVOID buffer, ULONG totalLength, PVOID start, LONG descriptorType)
{
    auto *p = static_cast<UCHAR *>(start);
    UCHAR *const begin = static_cast<UCHAR *>(buffer);
    UCHAR *const end = begin + totalLength;
    // A start exactly at the end is allowed and finds nothing, so a caller can resume after the
    // last descriptor.
    if (p < begin || p > end)
        return nullptr;
    // Compares the bytes left instead of advancing the pointer first, so the two header bytes are
    // known to be there before they are read.
    while (end - p >= static_cast<ptrdiff_t>(sizeof(USB_COMMON_DESCRIPTOR))) {
        auto *d = reinterpret_cast<PUSB_COMMON_DESCRIPTOR>(p);
        // A length of 0 would keep the loop in place forever, and one beyond the bytes left would
        // carry p past the end. With 9 bytes left, a length of 12 ends the search.
        if (d->bLength < sizeof(USB_COMMON_DESCRIPTOR) || d->bLength > end - p)
            return nullptr;
        if (descriptorType == -1 || d->bDescriptorType == descriptorType)
            return d;
        p += d->bLength;
    }
    return nullptr;
}

PUSB_INTERFACE_DESCRIPTOR USBD_ParseConfigurationDescriptorEx(PUSB_CONFIGURATION_DESCRIPTOR configuration, PVOID start,
                                                              LONG interfaceNumber, LONG alternateSetting,
                                                              LONG interfaceClass, LONG interfaceSubClass,
                                                              LONG interfaceProtocol)
{
    // The walk is bounded by the descriptor's own total, so the caller must have that many bytes
    // readable.
    const ULONG total = configuration->wTotalLength;
    PVOID at = start;
    while (PUSB_COMMON_DESCRIPTOR d = USBD_ParseDescriptors(configuration, total, at, USB_INTERFACE_DESCRIPTOR_TYPE)) {
        auto *i = reinterpret_cast<PUSB_INTERFACE_DESCRIPTOR>(d);
        // The walk guarantees only bLength bytes, so the size is tested before the interface
        // fields are read. An interface that is too short is skipped and the search goes on.
        if (d->bLength >= sizeof(USB_INTERFACE_DESCRIPTOR) && Matches(interfaceNumber, i->bInterfaceNumber) &&
            Matches(alternateSetting, i->bAlternateSetting) && Matches(interfaceClass, i->bInterfaceClass) &&
            Matches(interfaceSubClass, i->bInterfaceSubClass) && Matches(interfaceProtocol, i->bInterfaceProtocol))
            return i;
        at = reinterpret_cast<UCHAR *>(d) + d->bLength;
    }
    return nullptr;
}

PURB USBD_CreateConfigurationRequestEx(PUSB_CONFIGURATION_DESCRIPTOR configuration,
                                       PUSBD_INTERFACE_LIST_ENTRY interfaceList)
{
    const auto *begin = reinterpret_cast<const UCHAR *>(configuration);
    const auto *end = begin + configuration->wTotalLength;
    // Starts from the offset of Interface, not the struct's size, because the loop adds a block
    // for each interface, the first included.
    size_t bytes = offsetof(URB_SELECT_CONFIGURATION, Interface);
    size_t count = 0;
    for (PUSBD_INTERFACE_LIST_ENTRY e = interfaceList; e->InterfaceDescriptor != nullptr; ++e, ++count) {
        const auto *d = reinterpret_cast<const UCHAR *>(e->InterfaceDescriptor);
        // The signed cast matters: a descriptor past the end makes the difference negative, which
        // an unsigned comparison would take for a huge value.
        if (d < begin || end - d < static_cast<ptrdiff_t>(sizeof(USB_INTERFACE_DESCRIPTOR)))
            return nullptr;
        bytes += GET_USBD_INTERFACE_SIZE(e->InterfaceDescriptor->bNumEndpoints);
    }
    // The header's Length is a USHORT and could not hold a larger size.
    if (bytes > 0xFFFF)
        return nullptr;
    // URB is a union whose largest member may exceed the bytes in use, so at least a whole URB is
    // allocated, while Length still reports only the bytes in use.
    auto *urb = static_cast<PURB>(ExAllocatePoolWithTag(NonPagedPool, std::max(bytes, sizeof(URB)), UsbdTag));
    if (urb == nullptr)
        return nullptr;
    std::memset(urb, 0, std::max(bytes, sizeof(URB)));
    URB_SELECT_CONFIGURATION &select = urb->UrbSelectConfiguration;
    select.Hdr.Function = URB_FUNCTION_SELECT_CONFIGURATION;
    select.Hdr.Length = static_cast<USHORT>(bytes);
    select.ConfigurationDescriptor = configuration;
    auto *info = reinterpret_cast<UCHAR *>(&select.Interface);
    // The second pass must size blocks just as the first did, since info advances by each Length
    // through the memory counted there. The list is written only here, so a refused request leaves
    // its entries unchanged.
    for (size_t n = 0; n < count; ++n) {
        PUSB_INTERFACE_DESCRIPTOR d = interfaceList[n].InterfaceDescriptor;
        auto *i = reinterpret_cast<PUSBD_INTERFACE_INFORMATION>(info);
        i->Length = static_cast<USHORT>(GET_USBD_INTERFACE_SIZE(d->bNumEndpoints));
        i->InterfaceNumber = d->bInterfaceNumber;
        i->AlternateSetting = d->bAlternateSetting;
        i->NumberOfPipes = d->bNumEndpoints;
        for (ULONG p = 0; p < i->NumberOfPipes; ++p)
            i->Pipes[p].MaximumTransferSize = USBD_DEFAULT_MAXIMUM_TRANSFER_SIZE;
        // This pointer is valid only until the URB is freed.
        interfaceList[n].Interface = i;
        info += i->Length;
    }
    return urb;
}
