// The device property sets through a capture host: every id of the five
// sets, their ranges, and what they change in the registry, the chips
// and the pictures.

#include <numeric>

#include "camera/driver/minidriver/testing/driver_fixture.h"

namespace rvcamvd::testing {
namespace {

// Sends get and set requests through the capture host and compares the statuses, the returned
// records, the stored registry values, the simulated camera's register writes and the pixels. The
// templated helpers pass one record as both the instance and the data, so a request's input fields
// and its answer share memory. SetControl and Control build on them for the two control sets.
// Tests that look for chip writes note the length of the camera's write log first, then examine
// what WritesSince returns after the request.
class PropertyTest : public DriverTest {
protected:
    template <typename T>
    NTSTATUS get(const GUID &set, ULONG id, T &record, ULONG &returned)
    {
        std::span<uint8_t> bytes(reinterpret_cast<uint8_t *>(&record), sizeof record);
        return host_.GetDeviceProperty(adapter_, set, id, bytes, bytes, returned);
    }
    template <typename T>
    NTSTATUS Put(const GUID &set, ULONG id, T &record)
    {
        ULONG returned = 0;
        std::span<uint8_t> bytes(reinterpret_cast<uint8_t *>(&record), sizeof record);
        return host_.SetDeviceProperty(adapter_, set, id, bytes, bytes, returned);
    }
    // Flags 2 marks a value as manual and 1 as automatic, so a caller that names no flags makes a
    // manual setting.
    NTSTATUS SetControl(const GUID &set, ULONG id, LONG value, ULONG flags = 2)
    {
        ControlProperty p{};
        p.Value = value;
        p.Flags = flags;
        return Put(set, id, p);
    }
    // Expects a full record back. A failed expectation doesn't stop the test, so the caller may
    // then compare a record that is still zero.
    ControlProperty Control(const GUID &set, ULONG id)
    {
        ControlProperty p{};
        ULONG returned = 0;
        EXPECT_EQ(get(set, id, p, returned), STATUS_SUCCESS);
        EXPECT_EQ(returned, sizeof p);
        return p;
    }
    std::vector<usb::SimulatedCamera::Write> WritesSince(size_t from) const
    {
        auto all = camera_->Writes();
        // The clamp keeps the start inside the log: a position past its end gives an empty list
        // instead of an invalid range.
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
    }
};

TEST_F(PropertyTest, ProcAmpValuesAndTheirRanges)
{
    struct Case {
        ULONG id;
        LONG inRange, tooHigh, initial;
        ULONG caps;
    };
    // Columns follow Case: id, accepted value, first refused value, initial value, capabilities.
    // Id 7 alone reports 3, automatic and manual; the others report 2, manual only.
    const Case cases[] = {{0, 200, 256, 128, 2}, {1, 3000, 3001, 0, 2}, {2, 719, 720, 0, 2}, {3, 63, 64, 32, 2},
                          {4, 5, 6, 0, 2},       {5, 9, 10, 0, 2},      {7, 20, 21, 10, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Control(VideoProcAmpSet, c.id).Value, c.initial);
        EXPECT_EQ(Control(VideoProcAmpSet, c.id).Capabilities, c.caps);
        EXPECT_EQ(SetControl(VideoProcAmpSet, c.id, c.tooHigh), STATUS_INVALID_PARAMETER);
        // As an unsigned number -1 is 0xFFFFFFFF, above each maximum, so the upper limit alone is
        // enough to refuse it.
        EXPECT_EQ(SetControl(VideoProcAmpSet, c.id, -1), STATUS_INVALID_PARAMETER) << "compared unsigned";
        EXPECT_EQ(Control(VideoProcAmpSet, c.id).Value, c.initial) << "nothing changed";
        EXPECT_EQ(SetControl(VideoProcAmpSet, c.id, c.inRange), STATUS_SUCCESS);
        EXPECT_EQ(Control(VideoProcAmpSet, c.id).Value, c.inRange);
    }
    EXPECT_EQ(SetControl(VideoProcAmpSet, 6, 1), STATUS_NOT_FOUND) << "not in the table";
}

TEST_F(PropertyTest, ManualWhiteBalanceWritesFixedGains)
{
    struct Case {
        LONG value;
        ULONG flags;
        int red, blue; // -1: not written
    };
    // The middle value 10 gives the base gains 79 and 91. Below it red rises, by 32 at 5 (111) and
    // by 64 at 0 (143); above it blue rises, by 64 at 20 (155). The last row asks for automatic,
    // which must write neither gain.
    const Case cases[] = {{10, 2, 79, 91}, {0, 2, 143, 91}, {5, 2, 111, 91}, {20, 2, 79, 155}, {4, 1, -1, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const size_t before = camera_->Writes().size();
        EXPECT_EQ(SetControl(VideoProcAmpSet, 7, c.value, c.flags), STATUS_SUCCESS);
        // The loop keeps the last value written to each address, and -1 survives only if the
        // address was not written, which matches the marker in the table.
        int red = -1, blue = -1;
        for (const auto &w : WritesSince(before)) {
            red = w.address == 0x8651 ? w.value : red;
            blue = w.address == 0x8653 ? w.value : blue;
        }
        EXPECT_EQ(red, c.red);
        EXPECT_EQ(blue, c.blue);
        EXPECT_EQ(Control(VideoProcAmpSet, 7).Flags, c.flags);
    }
}

TEST_F(PropertyTest, CameraControlExposure)
{
    // An exposure value out of range is refused as not supported, where the picture controls above
    // answer with an invalid parameter.
    EXPECT_EQ(SetControl(CameraControlSet, 4, 2), STATUS_NOT_SUPPORTED);
    EXPECT_EQ(SetControl(CameraControlSet, 4, 1, 2), STATUS_SUCCESS);
    ControlProperty p = Control(CameraControlSet, 4);
    EXPECT_EQ(p.Value, 1);
    EXPECT_EQ(p.Flags, 2u) << "manual: auto exposure off";
    EXPECT_EQ(p.Capabilities, 3u);
    EXPECT_EQ(SetControl(CameraControlSet, 4, 0, 1), STATUS_SUCCESS);
    EXPECT_EQ(Control(CameraControlSet, 4).Flags, 1u);
    // The custom set must report the switch just made through the camera control set: both show
    // the same automatic exposure state.
    CustomCameraProperty q{};
    EXPECT_EQ(Custom(false, CustomAutoExposure, q), STATUS_SUCCESS);
    EXPECT_EQ(q.Value, 1);
}

TEST_F(PropertyTest, CustomGetsAndSwitches)
{
    CustomCameraProperty p{};
    // A marker value: if the request wrote to the buffer, even a zero, the comparison below would
    // fail.
    p.Value = 77;
    EXPECT_EQ(Custom(false, 14, p), STATUS_SUCCESS);
    EXPECT_EQ(p.Value, 77) << "id 14 leaves the buffer as sent";
    for (ULONG id : {11u, 12u, 15u, 10004u, 10009u})
        EXPECT_EQ(Custom(false, id, p), STATUS_NOT_SUPPORTED) << id;
    EXPECT_EQ(Custom(false, 0, p), STATUS_NOT_FOUND) << "not in the table";
    EXPECT_EQ(Custom(true, 16394, p), STATUS_INVALID_DEVICE_REQUEST);
    for (ULONG id : {9u, 11u, 12u, 14u})
        EXPECT_EQ(CustomSet(id, 1), STATUS_NOT_SUPPORTED) << id;

    // The set does no range check. LoadSettings accepts only 0 to 2 for this value, so a stored 7
    // would become the default 1 when the settings are next loaded.
    EXPECT_EQ(CustomSet(CustomFlicker, 7), STATUS_SUCCESS);
    EXPECT_EQ(StoredSetting("Flicker60"), 7u) << "stored as sent";
    EXPECT_EQ(Custom(false, CustomFlicker, p), STATUS_SUCCESS);
    EXPECT_EQ(p.Value, 7);
    EXPECT_EQ(CustomSet(CustomAutoWhiteBalance, 0), STATUS_SUCCESS);
    EXPECT_EQ(StoredSetting("EnableAWB"), 0u);
    EXPECT_EQ(Custom(false, CustomAutoWhiteBalance, p), STATUS_SUCCESS);
    EXPECT_EQ(p.Value, 0);
    // Taken just before the request, so that earlier writes to the same register can't satisfy the
    // check.
    const size_t before = camera_->Writes().size();
    EXPECT_EQ(CustomSet(CustomAutoExposure, 0), STATUS_SUCCESS);
    const auto w = WritesSince(before);
    EXPECT_TRUE(std::any_of(w.begin(), w.end(), [](auto x) { return x.address == 0x8602 && x.value == 0; }))
        << "auto exposure off clears the bridge's";
}

TEST_F(PropertyTest, TheRegistryWriteTakesOnlyItsNames)
{
    struct Case {
        const char *name;
        NTSTATUS status;
    };
    const Case cases[] = {{"SnapShoot", STATUS_SUCCESS},          {"snapshot", STATUS_SUCCESS},
                          {"TimerTrigger", STATUS_SUCCESS},       {"Brightness", STATUS_SUCCESS},
                          {"DriverStatus", STATUS_ACCESS_DENIED}, {"Anything", STATUS_ACCESS_DENIED}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A refused name may already hold a value, as the driver status does once SetStatus has
        // stored it, so a refusal is checked against the earlier content and not against an absent
        // value.
        const auto before = StoredSetting(c.name);
        EXPECT_EQ(CustomSet(CustomRegistry, 42, c.name), c.status);
        EXPECT_EQ(StoredSetting(c.name), c.status == STATUS_SUCCESS ? std::optional<uint32_t>(42) : before);
    }
    CustomCameraProperty p{};
    p.Value = 1;
    // Fills the whole array and leaves no terminating zero, so a driver that looked for the end
    // without a limit would read past the name.
    std::memset(p.Name, 'A', sizeof p.Name);
    EXPECT_EQ(Custom(true, CustomRegistry, p), STATUS_INVALID_PARAMETER) << "a name without its end";
}

TEST_F(PropertyTest, RegistersSensorAndEeprom)
{
    CustomCameraProperty p{};
    // A vendor read of eight bytes comes back as four.
    p.Request = 0;
    p.Index = 0x8101;
    p.Length = 8;
    camera_->SetRegister(0x8102, 0x22);
    camera_->SetRegister(0x8103, 0x33);
    camera_->SetRegister(0x8104, 0x44);
    camera_->SetRegister(0x8105, 0x55);
    EXPECT_EQ(Custom(true, CustomVendorRead, p), STATUS_SUCCESS);
    // The lowest address gives the lowest byte: 0x22 from 0x8102 is the second byte and 0x44 from
    // 0x8104 the highest. The 0x21 was already in 0x8101, and the 0x55 from 0x8105 is the fifth
    // byte and does not appear.
    EXPECT_EQ(StoredSetting("VCR"), 0x44332221u);

    p = {};
    p.Index = 0x8650;
    p.ValueWord = 0x7E;
    EXPECT_EQ(Custom(true, CustomVendorWrite, p), STATUS_SUCCESS);
    EXPECT_EQ(camera_->Reg(0x8650), 0x7E);

    p = {};
    p.Index = 0x20;
    p.ValueWord = 0x1234;
    EXPECT_EQ(Custom(true, CustomSensorWrite, p), STATUS_SUCCESS);
    EXPECT_EQ(camera_->Sensor(0x20), 0x1234);
    p.ValueWord = 0;
    EXPECT_EQ(Custom(true, CustomSensorRead, p), STATUS_SUCCESS);
    // The sensor's word is checked through the registry value, not through the record.
    EXPECT_EQ(StoredSetting("I2CR"), 0x1234u);

    p = {};
    p.Index = 30;
    p.ValueWord = 0xBEEF;
    EXPECT_EQ(Custom(true, CustomEepromWrite, p), STATUS_SUCCESS);
    EXPECT_EQ(camera_->EepromWord(30), 0xBEEF);
    // Cleared so that the word expected in the record below must come from the read and not from
    // the preceding write.
    p.ValueWord = 0;
    EXPECT_EQ(Custom(true, CustomEepromRead, p), STATUS_SUCCESS);
    EXPECT_EQ(p.ValueWord, 0xBEEF);
    EXPECT_EQ(StoredSetting("EEPROMR"), 0xBEEFu);
}

TEST_F(PropertyTest, VideoControl)
{
    VideoControlCaps caps{};
    ULONG returned = 0;
    // The stream index is an input in the same record that receives the capabilities. Stream 1 has
    // them, stream 0 is refused.
    caps.StreamIndex = 1;
    EXPECT_EQ(get(VideoControlSet, 0, caps, returned), STATUS_SUCCESS);
    EXPECT_EQ(caps.Capabilities, 12u);
    caps.StreamIndex = 0;
    EXPECT_EQ(get(VideoControlSet, 0, caps, returned), STATUS_NOT_SUPPORTED);

    VideoControlActualFrameRate rate{};
    EXPECT_EQ(get(VideoControlSet, 1, rate, returned), STATUS_NOT_SUPPORTED) << "no pin opened yet";
    // The interval is in units of 100 ns, so 666666 is about 15 pictures a second. It differs from
    // the 333333 expected as the maximum below, which keeps the two answers apart.
    auto pin = OpenCapturePin(6, STATUS_SUCCESS, 666666);
    ASSERT_TRUE(pin);
    EXPECT_EQ(get(VideoControlSet, 1, rate, returned), STATUS_SUCCESS);
    EXPECT_EQ(rate.CurrentActualFrameRate, 666666) << "the open format's interval";
    EXPECT_EQ(rate.CurrentMaxAvailableFrameRate, 333333);

    struct Case {
        LONG width;
        size_t bytes;
        NTSTATUS status;
        ULONG count;
    };
    // A list takes 8 bytes of header and 8 for each interval: 8 + 8 * 8 = 72 at width 176, 8 + 6 *
    // 8 = 56 at 352. One entry short is too small, an empty buffer gets the overflow status of a
    // size query, and a buffer with room to spare still gets six entries.
    const Case cases[] = {{176, 72, STATUS_SUCCESS, 8},
                          {176, 64, STATUS_BUFFER_TOO_SMALL, 0},
                          {176, 0, STATUS_BUFFER_OVERFLOW, 0},
                          {352, 56, STATUS_SUCCESS, 6},
                          {320, 80, STATUS_SUCCESS, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " " << c.bytes);
        VideoControlFrameRates request{};
        request.Width = c.width;
        std::vector<uint8_t> list(c.bytes, 0);
        // Here the request and the answer are separate buffers, because the list is longer than
        // the record that asks for it.
        std::span<uint8_t> instance(reinterpret_cast<uint8_t *>(&request), sizeof request);
        EXPECT_EQ(host_.GetDeviceProperty(adapter_, VideoControlSet, 2, instance, list, returned), c.status);
        if (c.status == STATUS_SUCCESS) {
            ULONG count = 0;
            LONGLONG last = 0;
            std::memcpy(&count, list.data() + 4, 4);
            // With eight intervals the last one starts at 8 + 8 * 7 = 64, the final eight bytes of
            // the 72.
            std::memcpy(&last, list.data() + 8 + 8 * (count - 1), 8);
            EXPECT_EQ(count, c.count);
            EXPECT_EQ(last, c.count == 8 ? 333333 : 500000);
        }
    }
    VideoControlMode mode{};
    EXPECT_EQ(get(VideoControlSet, 3, mode, returned), STATUS_SUCCESS);
    EXPECT_EQ(mode.Mode, 12);
}

TEST_F(PropertyTest, PictureSettingsChangeThePixels)
{
    // Mean luma of the third picture of a fresh capture. The buffers hold I420 at 176 by 144,
    // 38016 bytes, of which the first 25344 are the luma plane. The reads are declared after the
    // pin and so are destroyed before it.
    auto mean = [&](unsigned format) {
        auto pin = OpenCapturePin(format);
        EXPECT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
        std::vector<std::unique_ptr<streaming::Read>> reads;
        for (int i = 0; i < 3; ++i)
            reads.push_back(pin->StartRead(176 * 144 * 3 / 2));
        for (auto &r : reads)
            r->Wait();
        const auto y = reads.back()->data().first(176 * 144);
        return std::accumulate(y.begin(), y.end(), 0.0) / static_cast<double>(y.size());
    };
    // With automatic exposure on, the driver could offset the brightness change that this test
    // measures.
    SetSetting("EnableAE", 0);
    const double plain = mean(2);
    // A setting made while no capture runs is replaced at the next start:
    // this one is made while it runs, and saved at its stop.
    {
        // The pin lives only in this block, so its closing brings the stop that the check after
        // the block relies on.
        auto pin = OpenCapturePin(2);
        EXPECT_EQ(SetControl(VideoProcAmpSet, 0, 220), STATUS_SUCCESS);
    }
    EXPECT_EQ(StoredSetting("Brightness"), 220u) << "saved at the stop";
    // The new capture loads 220 in place of the default 128; the margin of 20 keeps small
    // differences between pictures from passing as an effect.
    EXPECT_GT(mean(2), plain + 20) << "brighter pictures";
}

TEST_F(PropertyTest, TheMapperKeyTakesOnlyItsOwnToken)
{
    struct MapperRecord {
        KSPROPERTY Property;
        ULONG Operation, KeyIn, KeyOut;
        UCHAR Unused[8];
        char16_t Name[260];
        ULONG Size;
        UCHAR Data[520];
        ULONG Type, Unused2;
    };
    // The sum is 24 + 12 + 8 + 520 + 4 + 520 + 8 = 1096, without padding. A changed field would
    // shift the offsets at which the driver finds the rest.
    static_assert(sizeof(MapperRecord) == 1096);
    MapperRecord r{};
    ULONG returned = 0;
    EXPECT_NE(get(VfwWdmKeySet, 0, r, returned), STATUS_SUCCESS) << "no key yet";
    // Created only after the first request failed, so the success below shows that the driver
    // looks for the key at each request.
    machine().Registry().CreateKey(
        "Machine\\System\\CurrentControlSet\\Control\\MediaResources\\MsVideo\\MsVideo.VfwWdm");
    EXPECT_EQ(get(VfwWdmKeySet, 0, r, returned), STATUS_SUCCESS);
    // Saved before the record is cleared, since the later operations must hand this token back: 3
    // writes a value and 1 closes the key.
    const ULONG token = r.KeyOut;
    r = {};
    r.Operation = 3;
    r.KeyIn = token + 1;
    std::u16string name = u"DevicePath";
    std::copy(name.begin(), name.end(), r.Name);
    r.Type = REG_DWORD;
    r.Size = 4;
    r.Data[0] = 9;
    EXPECT_EQ(Put(VfwWdmKeySet, 0, r), STATUS_INVALID_HANDLE) << "a token the driver did not give";
    r.KeyIn = token;
    // One byte more than Data can hold.
    r.Size = 521;
    EXPECT_EQ(Put(VfwWdmKeySet, 0, r), STATUS_INVALID_PARAMETER);
    r.Size = 4;
    // The same token still works, so the two refusals before did not close the key.
    EXPECT_EQ(Put(VfwWdmKeySet, 0, r), STATUS_SUCCESS);
    r.Operation = 1;
    EXPECT_EQ(Put(VfwWdmKeySet, 0, r), STATUS_SUCCESS);
    r.Operation = 3;
    EXPECT_EQ(Put(VfwWdmKeySet, 0, r), STATUS_INVALID_HANDLE) << "closed";
}

} // namespace
} // namespace rvcamvd::testing
