// The configuration-descriptor helpers on good and malformed descriptors.

#include <gtest/gtest.h>

#include "platform/kernel/testing/kernel_test.h"
#include "platform/kernel/wdm.h"
#include "platform/usb/testing/test_device.h"
#include "platform/usb/urb.h"

namespace {

using kernel::testing::KernelTest;
using usb::testing::Configuration;

// A view of the vector's own bytes, not a copy; growing the vector afterwards may leave it
// dangling.
PUSB_CONFIGURATION_DESCRIPTOR AsConfiguration(std::vector<uint8_t> &bytes)
{
    return reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(bytes.data());
}

TEST(UsbdParse, FindsTheInterfaceAskedFor)
{
    // Two settings of interface 0 and an interface 1.
    std::vector<uint8_t> c = Configuration({{0x81, 2, 64}});
    // Configuration gives 9 + 9 + 7 = 25 bytes, so setting 1 starts at offset 25 and interface 1
    // at 34.
    const std::vector<uint8_t> more = {9, 4, 0, 1, 0, 0xFF, 0, 0, 0, 9, 4, 1, 0, 0, 0x0B, 0, 0, 0};
    c.insert(c.end(), more.begin(), more.end());
    // The total is now 43, which fits the low byte; the high byte is already 0.
    c[2] = static_cast<uint8_t>(c.size());
    PUSB_CONFIGURATION_DESCRIPTOR d = AsConfiguration(c);
    struct Case {
        LONG number, setting, cls;
        ptrdiff_t offset; // -1: none
    };
    // Interface 1 has class 0x0B, so asking for 0xFF finds none. With any interface number and
    // setting 1, the match is the descriptor at 25.
    const Case cases[] = {
        {0, 0, -1, 9},    {0, 1, -1, 25}, {1, 0, -1, 34},  {1, 0, 0x0B, 34},
        {1, 0, 0xFF, -1}, {2, 0, -1, -1}, {-1, 1, -1, 25},
    };
    for (const auto &k : cases) {
        // The search may start at the configuration descriptor itself, which is stepped over
        // because its type differs.
        PUSB_INTERFACE_DESCRIPTOR i = USBD_ParseConfigurationDescriptorEx(d, d, k.number, k.setting, k.cls, -1, -1);
        const ptrdiff_t offset = i == nullptr ? -1 : reinterpret_cast<uint8_t *>(i) - c.data();
        EXPECT_EQ(offset, k.offset) << k.number << "/" << k.setting << "/" << k.cls;
    }
}

TEST(UsbdParse, MalformedDescriptorsEndTheSearchWithoutReadingPastTheEnd)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
    };
    // The first three fail in the walk: a length of 0, a length of 12 with 9 bytes left, and a
    // length of 9 with 5 left. The last has a length of 5 that fits its total of 14, so the walk
    // returns it and the interface size check rejects it.
    const Case cases[] = {
        {"zero length", {9, 2, 20, 0, 1, 1, 0, 0x80, 50, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"runs past the total", {9, 2, 18, 0, 1, 1, 0, 0x80, 50, 12, 4, 0, 0, 0, 0, 0, 0, 0}},
        {"total shorter than the interface", {9, 2, 14, 0, 1, 1, 0, 0x80, 50, 9, 4, 0, 0, 0, 0, 0, 0, 0}},
        {"interface too short", {9, 2, 14, 0, 1, 1, 0, 0x80, 50, 5, 4, 0, 0, 0}},
    };
    for (auto c : cases) {
        // Exactly the bytes, so that a read past them shows under the sanitizers.
        std::vector<uint8_t> exact(c.bytes.begin(), c.bytes.end());
        PUSB_CONFIGURATION_DESCRIPTOR d = AsConfiguration(exact);
        // Keeps the claimed total within the real bytes, as the parser relies on it: the first
        // case claims 20 but has 19.
        d->wTotalLength = std::min<USHORT>(d->wTotalLength, static_cast<USHORT>(exact.size()));
        EXPECT_EQ(USBD_ParseConfigurationDescriptorEx(d, d, 0, 0, -1, -1, -1), nullptr) << c.name;
    }
}

class UsbdRequest : public KernelTest {};

TEST_F(UsbdRequest, ASelectRequestHasRoomForEachInterfacesPipes)
{
    std::vector<uint8_t> c = Configuration({{0x81, 2, 64}, {0x02, 2, 64}, {0x83, 3, 8}});
    PUSB_CONFIGURATION_DESCRIPTOR d = AsConfiguration(c);
    // The entry with a null descriptor ends the list; without it the builder would run on past the
    // array.
    USBD_INTERFACE_LIST_ENTRY list[2] = {{USBD_ParseConfigurationDescriptorEx(d, d, 0, 0, -1, -1, -1), nullptr},
                                         {nullptr, nullptr}};
    PURB urb = USBD_CreateConfigurationRequestEx(d, list);
    ASSERT_NE(urb, nullptr);
    EXPECT_EQ(urb->UrbHeader.Function, URB_FUNCTION_SELECT_CONFIGURATION);
    // The information struct already holds one pipe, so three pipes add two more pipe entries.
    EXPECT_EQ(urb->UrbHeader.Length, offsetof(URB_SELECT_CONFIGURATION, Interface) + GET_USBD_INTERFACE_SIZE(3));
    EXPECT_EQ(list[0].Interface, &urb->UrbSelectConfiguration.Interface);
    EXPECT_EQ(list[0].Interface->NumberOfPipes, 3u);
    // Checking the last pipe shows that the fill loop reaches beyond the one declared array
    // element.
    EXPECT_EQ(list[0].Interface->Pipes[2].MaximumTransferSize, USBD_DEFAULT_MAXIMUM_TRANSFER_SIZE);
    ExFreePool(urb);

    // A local variable lies outside the vector's bytes, either before or after them, and the
    // builder's range check covers both.
    USB_INTERFACE_DESCRIPTOR outside{};
    USBD_INTERFACE_LIST_ENTRY bad[2] = {{&outside, nullptr}, {nullptr, nullptr}};
    EXPECT_EQ(USBD_CreateConfigurationRequestEx(d, bad), nullptr) << "a descriptor outside the configuration";
    // The same list succeeded above, so null here comes from the failed allocation. The stale
    // Interface pointer from the freed URB does no harm, because the builder reads only
    // InterfaceDescriptor.
    machine().pool().FailAllocation(1, kernel::PoolTag("USBD"));
    EXPECT_EQ(USBD_CreateConfigurationRequestEx(d, list), nullptr);
}

} // namespace
