// The capture classes over the emulated machine: the video input category
// from the stream class's interfaces, the proxy's property requests to a
// minidriver through the I/O manager (the class's table checks, basic
// support and defaults, removal), the creation faults; and the simulated
// camera filter with its switches.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/com/apartment.h"
#include "platform/filters/faults.h"
#include "platform/filters/proxy.h"
#include "platform/filters/testing/simulated_camera.h"
#include "platform/filters/testing/test_camera.h"
#include "platform/kernel/interfaces.h"
#include "platform/kernel/io_manager.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/testing/kernel_test.h"
#include "platform/registry/value.h"
#include "platform/streaming/ks.h"
#include "platform/streaming/ks_filter.h"
#include "platform/usb/bus.h"
#include "platform/usb/simulated_camera.h"

namespace {

using namespace filters;
using namespace filters::testing;
using com::Ptr;

// Inside an apartment for the test's life; the object ledger balances.
struct Apartment {
    Apartment() { EXPECT_EQ(com::CoInitialize(nullptr), com::S_OK); }
    ~Apartment()
    {
        // Tests declare their Apartment before any pointer, so it is destroyed after them and what
        // they held is released by now. The counts are compared after CoUninitialize, so that
        // objects the apartment itself kept do not count as leaks.
        com::CoUninitialize();
        EXPECT_EQ(com::LiveObjects(), before) << "every object released";
        EXPECT_EQ(com::LiveStrings(), strings);
    }
    // Member initializers run before the constructor's body, so both counts are taken before
    // CoInitialize.
    size_t before = com::LiveObjects();
    size_t strings = com::LiveStrings();
};

// One device of the category. It keeps the moniker and no filter, so a test can list devices
// first, change a switch, and then create the filter with Bind.
struct Found {
    std::u16string name; // empty when it cannot be read
    Ptr<IMoniker> moniker;
};

// The video input category, or the result that ended it.
std::vector<Found> Category(HRESULT &hr)
{
    std::vector<Found> found;
    Ptr<ICreateDevEnum> devices;
    hr = com::CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, com::CLSCTX_INPROC_SERVER, ICreateDevEnum::Iid,
                               devices.PutVoid());
    if (com::FAILED(hr))
        return found;
    Ptr<IEnumMoniker> list;
    // An empty category answers S_FALSE, which is a success code that FAILED would let through to
    // the loop. Comparing with S_OK returns early and leaves S_FALSE in hr for the caller to
    // check.
    hr = devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, list.Put(), 0);
    if (hr != com::S_OK)
        return found;
    Ptr<IMoniker> moniker;
    // The result that ends the loop is not stored, so hr is still S_OK after a full listing.
    while (list->Next(1, moniker.Put(), nullptr) == com::S_OK) {
        Found entry{{}, moniker};
        Ptr<IPropertyBag> bag;
        // A device whose bag or name cannot be read is still listed, with an empty name, so the
        // count of entries stays the count of devices.
        if (com::SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IPropertyBag::Iid, bag.PutVoid()))) {
            com::VARIANT name;
            com::VariantInit(&name);
            if (com::SUCCEEDED(bag->Read(u"FriendlyName", &name, nullptr)) && name.vt == com::VT_BSTR)
                entry.name = name.bstrVal;
            // The name was copied into the entry's own string above, so the BSTR can be freed
            // here; left alone, it would fail the string count in ~Apartment.
            com::VariantClear(&name);
        }
        found.push_back(entry);
    }
    return found;
}

// The bind's result is dropped: callers see a failure as an empty pointer.
Ptr<IBaseFilter> Bind(const Found &found)
{
    Ptr<IBaseFilter> filter;
    found.moniker->BindToObject(nullptr, nullptr, IBaseFilter::Iid, filter.PutVoid());
    return filter;
}

// A zeroed request of TestCustomBytes bytes with a KSPROPERTY in front and the value at offset 28.
// The KSPROPERTY fills bytes 0 to 23 (16 for the set, 4 for the id, 4 for the flags), bytes 24 to
// 27 stay zero, and the value takes 28 to 31.
std::vector<uint8_t> CustomRequest(ULONG id, ULONG flags, LONG value)
{
    std::vector<uint8_t> bytes(TestCustomBytes, 0);
    const KSPROPERTY property{TestCustomSet, id, flags};
    std::memcpy(bytes.data(), &property, sizeof property);
    std::memcpy(bytes.data() + 28, &value, sizeof value);
    return bytes;
}

// Loads the test minidriver into the emulated machine and gives each test a USB bus to plug
// cameras into. No device is started until the test calls StartDevice, so a test can also look at
// the empty machine.
class ProxyTest : public kernel::testing::KernelTest {
protected:
    ProxyTest()
    {
        // The test camera's state outlives a single test, so values and counts left by an earlier
        // one are cleared before the driver loads.
        ResetTestCamera();
        NTSTATUS status;
        driver_ = machine().LoadDriver("TestCam", TestCameraDriverEntry, status);
        EXPECT_EQ(status, STATUS_SUCCESS);
    }
    ~ProxyTest() override
    {
        // Removal needs both the PnP manager and the bus that supplied the device objects, so it
        // comes first and EndMachine last. A device that a test has surprise-removed is still in
        // the list and gets its final Remove here.
        for (PDEVICE_OBJECT pdo : started_)
            machine().Pnp().SendRequest(pdo, kernel::PnpRequest::Remove);
        bus_.reset();
        EndMachine();
    }

    // Takes a camera through plug-in, AddDevice and Start. An empty name means that none is
    // installed, and the category then falls back to the hardware id. The returned object stays
    // owned by the fixture's machinery: a test may send it requests, but the destructor removes
    // it.
    PDEVICE_OBJECT StartDevice(const std::string &name = {})
    {
        usb::PortOptions options;
        options.friendlyName = name;
        PDEVICE_OBJECT pdo = bus_->PlugIn(std::make_unique<usb::SimulatedCamera>(), options);
        EXPECT_EQ(machine().Pnp().AddDevice(driver_, pdo), STATUS_SUCCESS);
        EXPECT_EQ(machine().Pnp().SendRequest(pdo, kernel::PnpRequest::Start), STATUS_SUCCESS);
        started_.push_back(pdo);
        return pdo;
    }

    std::unique_ptr<usb::Bus> bus_ = std::make_unique<usb::Bus>();
    PDRIVER_OBJECT driver_ = nullptr;
    std::vector<PDEVICE_OBJECT> started_;
};

// Lists the category with no device and then with two, of which the first has no name. The checks
// count on the order of starting: found[0] is the unnamed camera, and found[1] and paths[1] are
// both the named one.
TEST_F(ProxyTest, TheCategoryListsEachStartedCaptureFilterByItsInterfaceKeysName)
{
    const Apartment apartment;
    HRESULT hr;
    EXPECT_TRUE(Category(hr).empty());
    EXPECT_EQ(hr, com::S_FALSE) << "no device: the empty answer";
    StartDevice();
    StartDevice("Gate camera");
    auto found = Category(hr);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, u"USB\\VID_F1C7&PID_401A") << "no name installed: the hardware id";
    EXPECT_EQ(found[1].name, u"Gate camera");
    // The name lives in the interface key, where an installation may
    // write its own before the start.
    const auto paths = machine().Interfaces().Paths(ks::CategoryCapture);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_TRUE(paths[1].ends_with("\\GLOBAL")) << paths[1];
    const auto value = machine().Registry().value(streaming::FilterInterfaceKey(paths[1]), "FriendlyName");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->AsString(), u"Gate camera");
}

TEST_F(ProxyTest, ProcAmpAndCameraControlWithRangesFromBasicSupportAndDefaults)
{
    const Apartment apartment;
    StartDevice();
    HRESULT hr;
    const auto found = Category(hr);
    ASSERT_EQ(found.size(), 1u);
    Ptr<IBaseFilter> filter = Bind(found[0]);
    ASSERT_TRUE(filter);
    auto procAmp = filter.Query<IAMVideoProcAmp>();
    auto camera = filter.Query<IAMCameraControl>();
    ASSERT_TRUE(procAmp && camera);
    struct Range {
        IRangedProperties *face;
        LONG property, minimum, maximum, step, fallback, caps;
    };
    // Each row holds a property and the five numbers GetRange should give for it, in the order of
    // its output arguments. The first row expects property 0 of the proc amp to run from 0 to 255
    // in steps of 1, with 128 as its default and 2 as its flags.
    for (const Range &r : {Range{procAmp.get(), 0, 0, 255, 1, 128, 2}, Range{procAmp.get(), 7, 0, 20, 1, 10, 3},
                           Range{camera.get(), 4, 0, 1, 1, 0, 2}}) {
        // No row expects -1, so an output that GetRange leaves unwritten fails the comparison.
        LONG range[5] = {-1, -1, -1, -1, -1};
        ASSERT_EQ(r.face->GetRange(r.property, &range[0], &range[1], &range[2], &range[3], &range[4]), com::S_OK)
            << r.property;
        EXPECT_EQ(std::vector<LONG>(range, range + 5),
                  (std::vector<LONG>{r.minimum, r.maximum, r.step, r.fallback, r.caps}))
            << r.property;
    }
    EXPECT_EQ(procAmp->Set(0, 200, 2), com::S_OK);
    LONG value = 0, flags = 0;
    EXPECT_EQ(procAmp->Get(0, &value, &flags), com::S_OK);
    EXPECT_EQ(value, 200);
    EXPECT_EQ(flags, 2);
    // 256 is one above the maximum of 255. The refused call must also leave the 200 set earlier in
    // place, which the next check reads from the camera's own state.
    EXPECT_TRUE(com::FAILED(procAmp->Set(0, 256, 2))) << "the driver's range";
    EXPECT_EQ(testCameraState().brightness, 200);
    LONG range[5];
    EXPECT_EQ(procAmp->GetRange(3, &range[0], &range[1], &range[2], &range[3], &range[4]), com::E_PROP_ID_UNSUPPORTED)
        << "an item the table lacks";
    // The proc amp answered for id 0 above, but camera control has no such item: an id counts only
    // within its own property set.
    EXPECT_EQ(camera->Get(0, &value, &flags), com::E_PROP_ID_UNSUPPORTED);
}

TEST_F(ProxyTest, PropertySetRequestsReachTheMinidriverByteForByte)
{
    const Apartment apartment;
    StartDevice();
    HRESULT hr;
    Ptr<IKsPropertySet> set = Bind(Category(hr).at(0)).Query<IKsPropertySet>();
    ASSERT_TRUE(set);
    // The same buffer is passed as the instance data and as the property data, so both copies that
    // reach the minidriver carry the value.
    auto request = CustomRequest(5, KSPROPERTY_TYPE_SET, 2);
    EXPECT_EQ(set->Set(TestCustomSet, 5, request.data(), TestCustomBytes, request.data(), TestCustomBytes), com::S_OK);
    EXPECT_EQ(testCameraState().custom, 2);
    // The request goes out with 0 as its value, so the 2 found afterwards must come from the
    // minidriver and not from what the buffer held before.
    auto answer = CustomRequest(5, KSPROPERTY_TYPE_GET, 0);
    ULONG returned = 0;
    EXPECT_EQ(set->Get(TestCustomSet, 5, answer.data(), TestCustomBytes, answer.data(), TestCustomBytes, &returned),
              com::S_OK);
    EXPECT_EQ(returned, TestCustomBytes);
    LONG value = 0;
    // Offset 28 is where CustomRequest puts the value, and the answer carries it in the same
    // place.
    std::memcpy(&value, answer.data() + 28, sizeof value);
    EXPECT_EQ(value, 2);
    ULONG support = 0;
    EXPECT_EQ(set->QuerySupported(PROPSETID_VIDCAP_VIDEOPROCAMP, 0, &support), com::S_OK);
    EXPECT_EQ(support, KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET);
}

// The stream class's checks, on the raw control request of an open handle.
TEST_F(ProxyTest, TheClassChecksRequestsAgainstTheTableBeforeTheMinidriverSeesThem)
{
    // This test works below COM, with a handle opened straight through the I/O manager, so it
    // needs no Apartment.
    StartDevice();
    const std::string path = machine().Interfaces().Paths(ks::CategoryCapture).at(0);
    PEPROCESS process = machine().CreateProcess("client");
    const auto opened = machine().Io().Open(process, registry::ToUtf16(path));
    ASSERT_EQ(opened.status, STATUS_SUCCESS);
    // One raw request: the sizes of its two buffers, then the status and the byte count that
    // should come back.
    struct Case {
        const char *what;
        GUID set;
        ULONG id, flags, requestBytes, dataBytes;
        NTSTATUS status;
        ULONG returned;
    };
    const GUID unknownSet{1, 2, 3, {}};
    // For a get, basic support or defaults, an empty value buffer asks for the size: the answer is
    // STATUS_BUFFER_OVERFLOW with the bytes needed. A buffer that is too short but not empty gets
    // STATUS_BUFFER_TOO_SMALL and 0. So a get of property 0 reports 40 for 0 bytes and refuses 39.
    // A set has no such size query, and its empty buffer is simply too small. Full basic support
    // needs 92 bytes, though 4 or 40 also succeed with a shorter answer; the defaults need 60.
    const Case cases[] = {
        {"unknown set", unknownSet, 0, KSPROPERTY_TYPE_GET, 40, 40, STATUS_NOT_FOUND, 0},
        {"unknown id", PROPSETID_VIDCAP_VIDEOPROCAMP, 9, KSPROPERTY_TYPE_GET, 40, 40, STATUS_NOT_FOUND, 0},
        {"neither direction", TestCustomSet, 14, KSPROPERTY_TYPE_GET, 1136, 1136, STATUS_INVALID_DEVICE_REQUEST, 0},
        {"short request", PROPSETID_VIDCAP_VIDEOPROCAMP, 0, KSPROPERTY_TYPE_GET, 24, 40, STATUS_BUFFER_TOO_SMALL, 0},
        {"no value buffer", PROPSETID_VIDCAP_VIDEOPROCAMP, 0, KSPROPERTY_TYPE_GET, 40, 0, STATUS_BUFFER_OVERFLOW, 40},
        {"short value", PROPSETID_VIDCAP_VIDEOPROCAMP, 0, KSPROPERTY_TYPE_GET, 40, 39, STATUS_BUFFER_TOO_SMALL, 0},
        {"short set", PROPSETID_VIDCAP_VIDEOPROCAMP, 0, KSPROPERTY_TYPE_SET, 40, 0, STATUS_BUFFER_TOO_SMALL, 0},
        {"support size", PROPSETID_VIDCAP_VIDEOPROCAMP, 0, KSPROPERTY_TYPE_BASICSUPPORT, 40, 0, STATUS_BUFFER_OVERFLOW,
         40 + 16 + 16 + 16 + 4},
        {"access flags", PROPSETID_VIDCAP_VIDEOPROCAMP, 0, KSPROPERTY_TYPE_BASICSUPPORT, 40, 4, STATUS_SUCCESS, 4},
        {"description only", PROPSETID_VIDCAP_VIDEOPROCAMP, 0, KSPROPERTY_TYPE_BASICSUPPORT, 40, 40, STATUS_SUCCESS,
         40},
        {"defaults size", PROPSETID_VIDCAP_VIDEOPROCAMP, 0, KSPROPERTY_TYPE_DEFAULTVALUES, 40, 0,
         STATUS_BUFFER_OVERFLOW, 40 + 16 + 4},
        {"no values", TestCustomSet, 5, KSPROPERTY_TYPE_BASICSUPPORT, 1136, 1136, STATUS_NOT_SUPPORTED, 0},
    };
    for (const Case &c : cases) {
        // Clears the request counter, so the zero expected below is about this row alone.
        ResetTestCamera();
        std::vector<uint8_t> request(c.requestBytes, 0), data(c.dataBytes, 0);
        const KSPROPERTY property{c.set, c.id, c.flags};
        // The smaller size bounds the copy, so a row may give a request shorter than a KSPROPERTY
        // without writing past its buffer.
        std::memcpy(request.data(), &property, std::min<size_t>(sizeof property, request.size()));
        const auto result = machine().Io().DeviceControl(process, opened.handle, IOCTL_KS_PROPERTY, request, data);
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(result.information, c.returned) << c.what;
        // This holds for the rows that succeed as well: their basic-support answers come from the
        // class's table, without a call to the minidriver.
        EXPECT_EQ(testCameraState().requests, 0) << c.what << ": answered by the class";
    }
    // The row with 4 bytes checked just the count; here the bits themselves are read. The raw
    // answer includes the basic-support bit, which QuerySupported's answer for the same property
    // in the test above does not.
    ULONG flags = 0;
    std::vector<uint8_t> request(40, 0);
    const KSPROPERTY property{PROPSETID_VIDCAP_VIDEOPROCAMP, 0, KSPROPERTY_TYPE_BASICSUPPORT};
    std::memcpy(request.data(), &property, sizeof property);
    machine().Io().DeviceControl(process, opened.handle, IOCTL_KS_PROPERTY, request,
                                 std::span(reinterpret_cast<uint8_t *>(&flags), sizeof flags));
    EXPECT_EQ(flags, KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_BASICSUPPORT);
    EXPECT_EQ(machine().Io().DeviceControl(process, opened.handle, 0x2F0007, request, {}).status,
              STATUS_INVALID_DEVICE_REQUEST)
        << "another control code";
    EXPECT_EQ(machine().Io().Close(process, opened.handle), STATUS_SUCCESS);
}

TEST_F(ProxyTest, AfterASurpriseRemovalTheFilterFailsAndTheCategoryIsEmpty)
{
    const Apartment apartment;
    PDEVICE_OBJECT pdo = StartDevice();
    HRESULT hr;
    // The temporary list and filter end with this statement, so procAmp holds the one reference
    // that keeps the filter, and with it the open handle, alive.
    Ptr<IAMVideoProcAmp> procAmp = Bind(Category(hr).at(0)).Query<IAMVideoProcAmp>();
    ASSERT_TRUE(procAmp);
    EXPECT_EQ(machine().Pnp().SendRequest(pdo, kernel::PnpRequest::SurpriseRemoval), STATUS_SUCCESS);
    LONG value, flags;
    // The filter outlives its device: the interface pointer can still be called, and the
    // driver-side status comes back as the HRESULT that ResultOf makes of it.
    EXPECT_EQ(procAmp->Get(0, &value, &flags), ResultOf(STATUS_DEVICE_REMOVED));
    EXPECT_TRUE(Category(hr).empty());
    EXPECT_EQ(hr, com::S_FALSE);
    // Releases the last reference to the filter, which must close its handle even though the
    // device is already gone.
    procAmp.Reset();
    EXPECT_EQ(machine().Io().OpenHandles(), 0u) << "the filter closed its handle";
}

TEST_F(ProxyTest, CreationFaults)
{
    const Apartment apartment;
    StartDevice();
    struct Case {
        bool graphBuilder, deviceEnumerator, listing;
        HRESULT builder, enumerator, list;
    };
    // Each row turns on one switch and gives the result expected from creating the graph builder,
    // creating the device enumerator and listing the category. A failed enumerator also ends the
    // listing, hence E_FAIL twice in the second row.
    for (const Case &c : {Case{true, false, false, com::E_FAIL, com::S_OK, com::S_OK},
                          Case{false, true, false, com::S_OK, com::E_FAIL, com::E_FAIL},
                          Case{false, false, true, com::S_OK, com::S_OK, com::E_FAIL}}) {
        // Lives for one pass of the loop, so the switches of one row are cleared before the next
        // row sets its own.
        const FaultScope faults(c.graphBuilder, c.deviceEnumerator, c.listing);
        Ptr<ICaptureGraphBuilder2> builder;
        EXPECT_EQ(com::CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, com::CLSCTX_INPROC_SERVER,
                                        ICaptureGraphBuilder2::Iid, builder.PutVoid()),
                  c.builder);
        HRESULT hr;
        Category(hr);
        // Category returns the first result that ended it: that of the creation when the
        // enumerator cannot be made, otherwise that of the listing.
        EXPECT_EQ(hr, c.deviceEnumerator ? c.enumerator : c.list);
    }
    HRESULT hr;
    EXPECT_EQ(Category(hr).size(), 1u) << "the switches end with their scope";
}

// Puts a simulated camera in front of a real minidriver: requests to its filter go to the started
// adapter's handlers directly. One device is started, so the last adapter in the list is its
// adapter.
TEST_F(ProxyTest, ASimulatedCameraCanBeAnsweredByAStartedMinidriver)
{
    const Apartment apartment;
    StartDevice();
    SimulatedCameras cameras;
    cameras.Add(u"Desk camera", MinidriverAnswer(streaming::Adapter::All().back()));
    HRESULT hr;
    Ptr<IAMVideoProcAmp> procAmp = Bind(Category(hr).at(0)).Query<IAMVideoProcAmp>();
    ASSERT_TRUE(procAmp);
    EXPECT_EQ(procAmp->Set(0, 42, 2), com::S_OK);
    EXPECT_EQ(testCameraState().brightness, 42) << "the minidriver's own handler";
    LONG range[5];
    EXPECT_EQ(procAmp->GetRange(7, &range[0], &range[1], &range[2], &range[3], &range[4]), com::S_OK);
    EXPECT_EQ(range[1], 20) << "from the minidriver's table";
    // Checked while procAmp is still alive. A proxy's filter would hold a handle open at this
    // point, so the zero also shows that the entry bound above was the simulated camera.
    EXPECT_EQ(machine().Io().OpenHandles(), 0u) << "no handle: past the I/O manager";
}

// Needs neither an emulated machine nor a loaded driver: TestCameraAnswer supplies the answers,
// and the simulated cameras fill the category.
class SimulatedTest : public ::testing::Test {
protected:
    SimulatedTest() { ResetTestCamera(); }
    // Declared before the cameras so that it is destroyed after them; otherwise its count of live
    // objects could run while they still exist.
    Apartment apartment_;
    SimulatedCameras cameras_;
};

TEST_F(SimulatedTest, AnswersLikeTheProxyAndRecordsEachRequestAsSent)
{
    SimulatedCamera &camera = cameras_.Add(u"Desk camera", TestCameraAnswer());
    cameras_.Add(u"Second", TestCameraAnswer()).nameUnreadable = true;
    HRESULT hr;
    auto found = Category(hr);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, u"Desk camera");
    EXPECT_EQ(found[1].name, u"") << "a name that cannot be read";
    Ptr<IBaseFilter> filter = Bind(found[0]);
    EXPECT_EQ(camera.liveFilters, 1);
    auto procAmp = filter.Query<IAMVideoProcAmp>();
    LONG range[5];
    ASSERT_EQ(procAmp->GetRange(0, &range[0], &range[1], &range[2], &range[3], &range[4]), com::S_OK);
    // The same default that the proxy reports for this property from the driver's table.
    EXPECT_EQ(range[3], 128);
    auto set = filter.Query<IKsPropertySet>();
    auto request = CustomRequest(5, KSPROPERTY_TYPE_SET, 1);
    EXPECT_EQ(set->Set(TestCustomSet, 5, request.data(), TestCustomBytes, request.data(), TestCustomBytes), com::S_OK);
    EXPECT_EQ(testCameraState().custom, 1);
    // GetRange has sent requests of its own before this, so the Set is the last one recorded.
    const auto sent = camera.Sent().back();
    // The filter puts its own KSPROPERTY of 24 bytes before the instance data, which here begins
    // with the KSPROPERTY that CustomRequest wrote. The comparison below therefore starts at byte
    // 24 of the recorded request.
    ASSERT_EQ(sent.request.size(), sizeof(KSPROPERTY) + TestCustomBytes) << "the identifier, then the instance";
    EXPECT_TRUE(std::equal(request.begin(), request.end(), sent.request.begin() + sizeof(KSPROPERTY)));
    EXPECT_EQ(sent.data, request);
    // All three pointers refer to the same filter, so the count drops to 0 after the last of them
    // is reset. The monikers in found do not keep a filter alive.
    filter.Reset();
    procAmp.Reset();
    set.Reset();
    EXPECT_EQ(camera.liveFilters, 0);
}

TEST_F(SimulatedTest, SwitchesFailHoldOrLeaveOutWhatTheyName)
{
    SimulatedCamera &camera = cameras_.Add(u"Desk camera", TestCameraAnswer());
    HRESULT hr;
    auto found = Category(hr);
    // Changed after the listing but before Bind, so it takes effect on a moniker that is already
    // in hand.
    camera.offered.cameraControl = false;
    Ptr<IBaseFilter> filter = Bind(found.at(0));
    EXPECT_FALSE(filter.Query<IAMCameraControl>()) << "an interface left out";
    auto procAmp = filter.Query<IAMVideoProcAmp>();
    ASSERT_TRUE(procAmp);
    // While a status is set here, requests fail with it; the reset below makes the camera answer
    // again.
    camera.failing = STATUS_UNSUCCESSFUL;
    LONG value = 0, flags = 0;
    EXPECT_TRUE(com::FAILED(procAmp->Get(0, &value, &flags)));
    camera.failing.reset();
    camera.SetPending(true);
    // A held request blocks its caller, so Set runs on a thread of its own while this one releases
    // it. Release(1) lets a single request through, and without it the join would never return.
    std::thread caller([&] { EXPECT_EQ(procAmp->Set(0, 90, 2), com::S_OK); });
    camera.Release(1);
    caller.join();
    camera.SetPending(false);
    EXPECT_EQ(testCameraState().brightness, 90) << "answered once released";
    // The moniker that bound at the start of this test now fails, and Bind returns an empty
    // pointer.
    camera.bindFails = true;
    EXPECT_FALSE(Bind(found.at(0)));
}

} // namespace
