// RvcamCd as user mode meets it: the device by its link, the five control
// functions through one record, and the mapper key's values read back
// through the registry's user view.

#include <gtest/gtest.h>

#include <cstring>

#include "camera/contracts/hal_request.h"
#include "platform/kernel/io_manager.h"
#include "platform/kernel/testing/kernel_test.h"
#include "platform/kernel/wdm.h"
#include "platform/registry/value.h"
#include "platform/registry/views.h"

namespace {

using namespace halservice;

// One key under two names: this one goes into requests to the driver, the one below into the
// registry's user view.
constexpr const char *MapperPath =
    "\\Registry\\Machine\\System\\CurrentControlSet\\Control\\MediaResources\\MsVideo\\MsVideo.VfwWdm";
constexpr const char *MapperUserPath =
    "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\MediaResources\\MsVideo\\MsVideo.VfwWdm";

// Loads the driver and opens one handle for each test. The helpers build a record, send it and
// return the answer, and MapperValue looks past the driver at what the registry really holds.
class HalService : public kernel::testing::KernelTest {
protected:
    HalService()
    {
        // The driver opens keys but does not create them, so without this each open would come
        // back with token 0.
        registry::UserView(machine().Registry()).CreateKey(MapperUserPath);
        NTSTATUS status;
        driver_ = machine().LoadDriver("RVCAM_CDI", RVCAMCD_LIBRARY, status);
        EXPECT_EQ(status, STATUS_SUCCESS);
        process_ = machine().CreateProcess("rvcamvf");
        handle_ = OpenService();
    }
    ~HalService() override
    {
        // The handle goes before the driver, so its cleanup still reaches the driver. A test that
        // has already unloaded the driver sets driver_ to null to prevent a second unload.
        machine().Io().Close(process_, handle_);
        if (driver_ != nullptr)
            machine().UnloadDriver(driver_);
    }

    kernel::Handle OpenService()
    {
        const auto opened = machine().Io().Open(process_, u"\\\\.\\RVCAM_CDI");
        EXPECT_EQ(opened.status, STATUS_SUCCESS);
        return opened.handle;
    }

    static HalServiceRequest Record(const char *text = "")
    {
        HalServiceRequest r{};
        // strncpy fills the rest of Text with zeros, which gives the driver the terminator it
        // looks for; the driver goes by that and not by TextLength.
        std::strncpy(r.Text, text, sizeof r.Text);
        r.TextLength = static_cast<uint32_t>(std::strlen(text));
        return r;
    }

    // Sends the record through handle_ unless another handle is given. The call must succeed for
    // the I/O manager even when the driver refuses the function, because the refusal is in Result.
    HalServiceRequest Call(uint32_t code, HalServiceRequest r, kernel::Handle handle = 0)
    {
        std::vector<uint8_t> in(sizeof r);
        std::memcpy(in.data(), &r, sizeof r);
        // The filler makes an answer the driver did not write stand out: its fields would read
        // 0xCCCCCCCC.
        std::vector<uint8_t> out(sizeof r, 0xCC);
        const auto result = machine().Io().DeviceControl(process_, handle != 0 ? handle : handle_, code, in, out);
        EXPECT_EQ(result.status, STATUS_SUCCESS);
        EXPECT_EQ(result.information, sizeof r);
        std::memcpy(&r, out.data(), sizeof r);
        return r;
    }

    // May return 0, because the driver reports HalResultDone for an open that found no key; tests
    // that go on to use the token check it first.
    uint32_t OpenMapperKey(kernel::Handle handle = 0)
    {
        const HalServiceRequest r = Call(IOCTL_HALSVC_OPEN_KEY, Record(MapperPath), handle);
        EXPECT_EQ(r.Result, HalResultDone);
        return r.KeyOut;
    }

    uint32_t SetValue(uint32_t token, const char *name, std::span<const uint8_t> data, uint32_t type,
                      std::optional<uint32_t> size = std::nullopt)
    {
        // Has to live until Call returns, since the driver reads the data through this address
        // during the request.
        const kernel::MappedUserBuffer mapped(process_, data);
        HalServiceRequest r = Record(name);
        r.KeyHandle = token;
        r.DataAddress = mapped.Address();
        // A given size replaces the true one, so that a test can claim more bytes than the buffer
        // has.
        r.DataSize = size.value_or(static_cast<uint32_t>(data.size()));
        r.ValueType = type;
        return Call(IOCTL_HALSVC_SET_VALUE, r).Result;
    }

    std::optional<registry::Value> MapperValue(const char *name)
    {
        return registry::UserView(machine().Registry()).value(MapperUserPath, name);
    }

    PDRIVER_OBJECT driver_ = nullptr;
    PEPROCESS process_ = nullptr;
    kernel::Handle handle_ = 0;
};

TEST_F(HalService, VersionNothingAndUnknownFunctions)
{
    const HalServiceRequest version = Call(IOCTL_HALSVC_VERSION, Record());
    EXPECT_EQ(version.Result, HalResultDone);
    EXPECT_EQ(version.KeyHandle, HalVersion);
    EXPECT_EQ(Call(IOCTL_HALSVC_NOTHING, Record()).Result, HalResultDone);
    // 0x234018 carries function number 6 and 0x234000 number 0, one on each side of the known 1 to
    // 5.
    EXPECT_EQ(Call(0x234018, Record()).Result, HalResultUnknownFunction);
    EXPECT_EQ(Call(0x234000, Record()).Result, HalResultUnknownFunction);
}

TEST_F(HalService, AShortRecordIsRefusedUntouched)
{
    // The record is 544 bytes. One byte less on either side is enough to be refused, and the
    // filler in the output has to survive.
    for (const auto &[in, out] : {std::pair<size_t, size_t>{543, 544}, {544, 543}}) {
        std::vector<uint8_t> input(in, 0), output(out, 0xCC);
        const auto result = machine().Io().DeviceControl(process_, handle_, IOCTL_HALSVC_VERSION, input, output);
        EXPECT_EQ(result.status, STATUS_BUFFER_TOO_SMALL);
        EXPECT_EQ(output, std::vector<uint8_t>(out, 0xCC));
    }
}

TEST_F(HalService, OpensOnlyTheMapperKeyAndKeysBelowIt)
{
    registry::UserView(machine().Registry()).CreateKey(std::string(MapperUserPath) + "\\Sub");
    struct Case {
        const char *path;
        bool opens;
    };
    // Case does not matter, and a key below the mapper's opens. "MsVideo.VfwWdmX" shares the
    // prefix but is a sibling. "None" passes the path check and fails only because there is no
    // such key.
    const Case cases[] = {
        {MapperPath, true},
        {"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Control\\MediaResources\\msvideo\\msvideo.vfwwdm", true},
        {"\\Registry\\Machine\\System\\CurrentControlSet\\Control\\MediaResources\\MsVideo\\MsVideo.VfwWdm\\Sub", true},
        {"\\Registry\\Machine\\Software", false},
        {"\\Registry\\Machine\\System\\CurrentControlSet\\Control\\MediaResources\\MsVideo\\MsVideo.VfwWdmX", false},
        {"\\Registry\\Machine\\System\\CurrentControlSet\\Control\\MediaResources\\MsVideo\\MsVideo.VfwWdm\\None",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const HalServiceRequest r = Call(IOCTL_HALSVC_OPEN_KEY, Record(c.path));
        // The result is the same for paths that open and paths that do not; only KeyOut tells them
        // apart.
        EXPECT_EQ(r.Result, HalResultDone);
        EXPECT_EQ(r.KeyOut != 0, c.opens);
        if (r.KeyOut != 0) {
            HalServiceRequest close = Record();
            close.KeyHandle = r.KeyOut;
            EXPECT_EQ(Call(IOCTL_HALSVC_CLOSE_KEY, close).Result, HalResultDone);
        }
    }
    HalServiceRequest unterminated = Record();
    std::memcpy(unterminated.Text, MapperPath, std::strlen(MapperPath));
    // No zero byte is left in Text, so the driver gives up before it compares the path.
    std::memset(unterminated.Text + std::strlen(MapperPath), 'x', sizeof unterminated.Text - std::strlen(MapperPath));
    EXPECT_EQ(Call(IOCTL_HALSVC_OPEN_KEY, unterminated).KeyOut, 0u);
}

TEST_F(HalService, AClientWritesTheDevicePathAndTheUserViewReadsItBack)
{
    const uint32_t token = OpenMapperKey();
    ASSERT_NE(token, 0u);
    const std::string path = "\\\\?\\usb#vid_f1c7&pid_401a#1#{65e8773d-8f56-11d0-a3b9-00a0c9223196}";
    // The size the client passes is the text's length without terminator.
    EXPECT_EQ(
        SetValue(token, "DevicePath", std::span(reinterpret_cast<const uint8_t *>(path.data()), path.size()), REG_SZ),
        HalResultDone);
    // The fifth byte must not count: the first four, low byte first, make 0x12345678.
    const uint8_t number[] = {0x78, 0x56, 0x34, 0x12, 0xFF};
    EXPECT_EQ(SetValue(token, "Count", number, REG_DWORD), HalResultDone);
    HalServiceRequest close = Record();
    close.KeyHandle = token;
    EXPECT_EQ(Call(IOCTL_HALSVC_CLOSE_KEY, close).Result, HalResultDone);

    const auto devicePath = MapperValue("DevicePath");
    ASSERT_TRUE(devicePath);
    EXPECT_EQ(devicePath->type, REG_SZ);
    EXPECT_EQ(devicePath->AsString(), registry::ToUtf16(path));
    // Two bytes per character plus a terminator, which is stored although the client's size left
    // it out.
    EXPECT_EQ(devicePath->data.size(), (path.size() + 1) * 2);
    EXPECT_EQ(MapperValue("Count")->AsDword(), 0x12345678u);
}

TEST_F(HalService, BadSetValuesWriteNothingAndSayFailed)
{
    const uint32_t token = OpenMapperKey();
    ASSERT_NE(token, 0u);
    // The zero in the middle is for the "Cut" case at the end, where "d" must not be stored.
    const std::vector<uint8_t> text = {'a', 'b', 'c', 0, 'd'};
    const std::vector<uint8_t> big(HalMaximumData + 1, 'x');
    const uint8_t three[] = {1, 2, 3};
    // A REG_DWORD needs at least four bytes.
    EXPECT_EQ(SetValue(token, "Short", three, REG_DWORD), HalResultFailed);
    // One byte over the limit.
    EXPECT_EQ(SetValue(token, "Big", big, REG_SZ), HalResultFailed);
    // Claims 4096 bytes for a buffer of five, so the copy from user memory fails.
    EXPECT_EQ(SetValue(token, "Past", text, REG_SZ, 4096), HalResultFailed);
    // Adding 1 changes the slot number within the token, and no open key has that token.
    EXPECT_EQ(SetValue(token + 1, "Token", text, REG_SZ), HalResultFailed);
    {
        HalServiceRequest r = Record("Address");
        r.KeyHandle = token;
        // Nothing is mapped for the process at this address, so here too the copy fails.
        r.DataAddress = 0x1234;
        r.DataSize = 4;
        r.ValueType = REG_SZ;
        EXPECT_EQ(Call(IOCTL_HALSVC_SET_VALUE, r).Result, HalResultFailed);
    }
    for (const char *name : {"Short", "Big", "Past", "Token", "Address"})
        EXPECT_FALSE(MapperValue(name)) << name;
    // Text ends at its first zero byte.
    EXPECT_EQ(SetValue(token, "Cut", text, REG_SZ), HalResultDone);
    EXPECT_EQ(MapperValue("Cut")->AsString(), u"abc");
}

TEST_F(HalService, TokensBelongToTheHandleThatOpenedThem)
{
    const kernel::Handle other = OpenService();
    const uint32_t token = OpenMapperKey(other);
    ASSERT_NE(token, 0u);
    HalServiceRequest close = Record();
    close.KeyHandle = token;
    // Call without a handle uses handle_, which did not open this key, so the right token is
    // refused. The attempt must not close the key either, as the next line shows.
    EXPECT_EQ(Call(IOCTL_HALSVC_CLOSE_KEY, close).Result, HalResultFailed);
    EXPECT_EQ(Call(IOCTL_HALSVC_CLOSE_KEY, close, other).Result, HalResultDone);
    // The first close emptied the slot, so the token is no longer known.
    EXPECT_EQ(Call(IOCTL_HALSVC_CLOSE_KEY, close, other).Result, HalResultFailed);

    // A key the handle leaves open is closed with the handle.
    EXPECT_NE(OpenMapperKey(other), 0u);
    EXPECT_EQ(machine().Io().Close(process_, other), STATUS_SUCCESS);
    // A key object still open would be listed among the outstanding allocations under "Key ".
    EXPECT_EQ(machine().pool().DescribeOutstanding().find("Key "), std::string::npos);
}

TEST_F(HalService, UnloadTakesTheDeviceAndItsLinkAway)
{
    // Closed and zeroed by hand, as the fixture's destructor would otherwise do this only after
    // the driver is gone.
    machine().Io().Close(process_, handle_);
    handle_ = 0;
    machine().UnloadDriver(driver_);
    driver_ = nullptr;
    // The name itself is no longer found, which shows that the link went away with the device.
    EXPECT_EQ(machine().Io().Open(process_, u"\\\\.\\RVCAM_CDI").status, STATUS_OBJECT_NAME_NOT_FOUND);
}

} // namespace
