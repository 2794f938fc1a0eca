// The minidriver's adapter side: start on the emulated stack, the driver
// status, the pin's formats, the data intersection and the format rules
// of opens and format changes.

#include <cstring>

#include "camera/driver/minidriver/testing/driver_fixture.h"
#include "platform/kernel/pnp_manager.h"

namespace rvcamvd::testing {
namespace {

class AdapterTest : public DriverTest {
protected:
    // A data intersection with a buffer of the given size: status, bytes
    // the driver reports and the format it wrote.
    NTSTATUS Intersect(const std::vector<uint8_t> &range, ULONG stream, ULONG size, ULONG &transferred,
                       std::vector<uint8_t> &format)
    {
        // A size of 0 hands the driver a null buffer with length 0, the usual way to ask how long
        // the answer will be.
        format.assign(size, 0);
        // The request block only points at this structure and the vector's bytes, so both have to
        // live until the request has completed.
        STREAM_DATA_INTERSECT_INFO info{stream, reinterpret_cast<const KSDATARANGE *>(range.data()),
                                        size == 0 ? nullptr : format.data(), size};
        return adapter_->AdapterRequest(
            SRB_GET_DATA_INTERSECTION, [&](HW_STREAM_REQUEST_BLOCK &srb) { srb.CommandData.IntersectInfo = &info; },
            &transferred);
    }
};

// Checks what the fixture's start leaves behind before any pin is opened; a stored status of 3 is
// the baseline the other tests build on.
TEST_F(AdapterTest, StartsAsTheCamerasFilterAndPublishesItsStatus)
{
    ASSERT_EQ(installStatus_, STATUS_SUCCESS);
    ASSERT_NE(adapter_, nullptr);
    const auto filters = host_.Filters(ks::CategoryCapture);
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0].friendlyName, DeviceName);
    EXPECT_EQ(StoredSetting("DriverStatus"), 3u);
    const HW_STREAM_DESCRIPTOR *d = adapter_->Descriptor();
    EXPECT_EQ(d->StreamHeader.NumberOfStreams, 1u) << "only the capture pin";
    // The same 8 as FormatCount in camera_context.h, just as the 5 property sets below match
    // DevicePropertySetCount; the counts change together.
    EXPECT_EQ(d->StreamInfo[0].NumberOfFormatArrayEntries, 8u);
    EXPECT_EQ(*d->StreamInfo[0].Category, ks::PinVideoCapture);
    EXPECT_EQ(d->StreamHeader.NumDevPropArrayEntries, 5u);
}

TEST_F(AdapterTest, OpenAndCloseWriteTheStatusUntilTheDeviceGoes)
{
    // The second round shows that a closed pin can be opened again and that the status goes back
    // from 7 to 5.
    for (int round = 0; round < 2; ++round) {
        auto pin = OpenCapturePin(4);
        ASSERT_TRUE(pin);
        EXPECT_EQ(StoredSetting("DriverStatus"), 5u);
        EXPECT_EQ(pin->Close(), STATUS_SUCCESS);
        EXPECT_EQ(StoredSetting("DriverStatus"), 7u);
    }
    // This pin stays open across the uninitialisation, so its close comes last and must not
    // replace the 8 with the 7 of an ordinary close.
    auto pin = OpenCapturePin(0);
    ASSERT_TRUE(pin);
    EXPECT_EQ(adapter_->AdapterRequest(SRB_UNINITIALIZE_DEVICE), STATUS_SUCCESS);
    EXPECT_EQ(StoredSetting("DriverStatus"), 8u) << "uninitialised";
    EXPECT_EQ(pin->Close(), STATUS_SUCCESS);
    EXPECT_EQ(StoredSetting("DriverStatus"), 8u) << "a close after it keeps 8";
}

TEST_F(AdapterTest, TheEntryWritesLoaded)
{
    NTSTATUS status;
    // Clears the 3 left by the fixture's start, so the 1 read below can only come from this second
    // load. No device is started for it, which is why the status goes no further.
    SetSetting("DriverStatus", 0);
    machine().LoadDriver("RvcamVdAgain", DriverEntry, status);
    EXPECT_EQ(status, STATUS_SUCCESS);
    EXPECT_EQ(StoredSetting("DriverStatus"), 1u);
}

TEST_F(AdapterTest, OpensOnlyTheRangesFormats)
{
    std::vector<uint8_t> odd = CaptureFormat(0);
    // 352 x 288 x 12 / 8 is 152064, so the image size is one byte too large while the rest of the
    // format still fits the range.
    reinterpret_cast<KS_VIDEOINFOHEADER *>(odd.data() + sizeof(KSDATAFORMAT))->bmiHeader.biSizeImage = 152065;
    NTSTATUS status;
    EXPECT_FALSE(host_.OpenPin(adapter_, 0, odd, status));
    EXPECT_EQ(status, STATUS_INVALID_PARAMETER);
    EXPECT_EQ(StoredSetting("DriverStatus"), 3u) << "a refused open changes no status";
    std::vector<uint8_t> interval = CaptureFormat(5, 666666);
    auto pin = host_.OpenPin(adapter_, 0, interval, status);
    EXPECT_EQ(status, STATUS_SUCCESS) << "the interval is not compared";
}

TEST_F(AdapterTest, IntersectionAnswersTheRangesFormatWithItsImageSize)
{
    struct Case {
        unsigned range;
        ULONG size;
        NTSTATUS status;
        ULONG transferred;
        ULONG image;
    };
    // The answer is a KSDATAFORMAT of 64 bytes and a KS_VIDEOINFOHEADER of 88, 152 together. Size
    // 0 and the short 151 fail with different statuses but both report 152, and a buffer of 200
    // still gets 152. The image sizes follow from the format: range 4 is 352 x 288 x 3 = 304128,
    // range 2 is 176 x 144 x 12 / 8 = 38016.
    const Case cases[] = {
        {4, 0, STATUS_BUFFER_OVERFLOW, 152, 0},       {4, 151, STATUS_BUFFER_TOO_SMALL, 152, 0},
        {4, 152, STATUS_SUCCESS, 152, 304128},        {2, 200, STATUS_SUCCESS, 152, 38016},
        {7, 152, STATUS_SUCCESS, 152, 160 * 120 * 3}, {1, 152, STATUS_SUCCESS, 152, 115200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "range " << c.range << " buffer " << c.size);
        ULONG transferred = 0;
        std::vector<uint8_t> format;
        EXPECT_EQ(Intersect(CaptureRange(c.range), 0, c.size, transferred, format), c.status);
        EXPECT_EQ(transferred, c.transferred);
        // A refused request has no format to look at; with size 0 the vector is even empty.
        if (c.status == STATUS_SUCCESS) {
            const auto *f = reinterpret_cast<const KSDATAFORMAT *>(format.data());
            const auto *v = reinterpret_cast<const KS_VIDEOINFOHEADER *>(f + 1);
            EXPECT_EQ(f->FormatSize, 152u);
            EXPECT_EQ(v->bmiHeader.biSizeImage, c.image);
            EXPECT_EQ(f->SampleSize, c.image);
        }
    }
    // No match: another stream, another size in the default header, other
    // stream capabilities.
    std::vector<uint8_t> wrongSize = CaptureRange(0);
    // The video header is the last part of the range, so it is found by counting back from the
    // end.
    reinterpret_cast<KS_VIDEOINFOHEADER *>(wrongSize.data() + wrongSize.size() - sizeof(KS_VIDEOINFOHEADER))
        ->bmiHeader.biWidth = 300;
    std::vector<uint8_t> wrongCaps = CaptureRange(0);
    // In KS_DATARANGE_VIDEO the stream capabilities begin at byte 80; 20 bytes further, past a
    // GUID and the video standard, lies the input size. Flipping one bit there is enough to lose
    // the match.
    wrongCaps[80 + 20] ^= 1;
    // The buffer of 152 bytes would hold the answer, so the refusal comes from the range or the
    // stream and not from the size.
    for (const auto &[range, stream] : {std::pair{CaptureRange(0), 1u}, {wrongSize, 0u}, {wrongCaps, 0u}}) {
        ULONG transferred = 0;
        std::vector<uint8_t> format;
        EXPECT_EQ(Intersect(range, stream, 152, transferred, format), STATUS_NO_MATCH);
    }
}

TEST_F(AdapterTest, FormatRequestsOnThePin)
{
    auto pin = OpenCapturePin(4);
    ASSERT_TRUE(pin);
    std::vector<uint8_t> foreign = CaptureFormat(4);
    reinterpret_cast<KS_VIDEOINFOHEADER *>(foreign.data() + sizeof(KSDATAFORMAT))->bmiHeader.biWidth = 300;
    const auto propose = static_cast<SRB_COMMAND>(10), change = static_cast<SRB_COMMAND>(13),
               get = static_cast<SRB_COMMAND>(14);
    EXPECT_EQ(pin->SendFormat(propose, foreign), STATUS_NO_MATCH);
    EXPECT_EQ(pin->SendFormat(change, foreign), STATUS_NO_MATCH);
    // The pin was opened with format 4 and still accepts 5: a proposal is held against the
    // stream's ranges, not against the open format.
    EXPECT_EQ(pin->SendFormat(propose, CaptureFormat(5)), STATUS_SUCCESS);
    EXPECT_EQ(pin->SendControl(get), STATUS_NOT_IMPLEMENTED);
    // A matching change reaches the framework through the queried
    // interface.
    EXPECT_EQ(pin->SendFormat(change, CaptureFormat(5)), STATUS_SUCCESS);
}

// Stands on the bare kernel fixture because the failure has to be arranged before the driver is
// installed.
class FailedStartTest : public kernel::testing::KernelTest {};

TEST_F(FailedStartTest, ACameraThatDoesNotStartIsNotListedAndSaysWhy)
{
    usb::Bus bus;
    Installation installed;
    // The framework's first buffer of the start is refused.
    machine().pool().FailAllocation(1, WdmPoolTag);
    EXPECT_FALSE(NT_SUCCESS(Install(machine(), bus, MakeSimulatedCamera(), installed)));
    streaming::CaptureHost host;
    EXPECT_TRUE(host.Filters(ks::CategoryCapture).empty());
    EXPECT_TRUE(machine().Trace().contains("did not start"));
    // The physical device exists although its start failed, and it has to be removed while the bus
    // it sits on is still alive.
    machine().Pnp().SendRequest(installed.physicalDevice, kernel::PnpRequest::Remove);
}

} // namespace
} // namespace rvcamvd::testing
