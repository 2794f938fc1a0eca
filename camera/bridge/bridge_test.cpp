// The bridge's exports on simulated camera filters (binding codes, bounds,
// request bytes, failures, apartments), by name from the built library,
// and through the emulated stack to a minidriver.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "camera/bridge/host.h"
#include "camera/contracts/camera_driver.h"
#include "camera/contracts/rvcamif.h"
#include "platform/devices/device_sets.h"
#include "platform/filters/faults.h"
#include "platform/filters/testing/simulated_camera.h"
#include "platform/filters/testing/test_camera.h"
#include "platform/kernel/io_manager.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/testing/kernel_test.h"
#include "platform/streaming/ks.h"
#include "platform/usb/bus.h"
#include "platform/usb/simulated_camera.h"
#include "platform/win32/global_memory.h"
#include "platform/win32/registry.h"
#include "platform/win32/version.h"

namespace {

using namespace filters::testing;
namespace code = rvcamif_codes;

// Checks the bridge from three sides: linked in and talking to simulated cameras, loaded as a
// shared library, and over an emulated driver stack. Bridge opens a handle, supplies the device
// list from the cameras a test adds, and at its end compares the counts of apartments, objects and
// memory blocks with those taken at the start. Its users bind a handle, make calls, and look at
// the returned codes and at the requests a camera recorded. BridgeOnTheStack sets up a machine,
// driver and device instead. The device list and the custom set's identifier outlive a handle, so
// they are put back after use.
constexpr const char *CameraName = "Orvanta WebCam Halo";
constexpr const char *HardwareKey = "USB\\VID_F1C7&PID_401A";

// One handle on simulated cameras; the handle's apartment and the object
// ledger balance at its end.
struct Bridge {
    // The image devices are the simulated cameras, by their names.
    Bridge()
    {
        ResetTestCamera();
        rvcamif::SetDeviceList([this](char *buffer, size_t size) { return CameraList(buffer, size); });
    }
    ~Bridge()
    {
        // These checks run while cameras_ still exists, so the object count has to balance through
        // Reset alone, without the cameras being destroyed.
        if (handle_ != nullptr) {
            EXPECT_EQ(DS2WDM_Reset(handle_), code::Ok);
        }
        // The callback captured this object; left in place, it could be called later on a Bridge
        // that is gone.
        rvcamif::SetDeviceList({});
        EXPECT_EQ(com::ApartmentCount(), apartments_);
        EXPECT_EQ(com::LiveObjects(), objects_);
        EXPECT_EQ(win32::GlobalLedger::LiveCount(), blocks_) << "the record freed";
    }
    // A copy would reset the same handle twice, and the list callback would still point at the
    // first object.
    Bridge(const Bridge &) = delete;
    Bridge &operator=(const Bridge &) = delete;

    // The name goes into the list that UseCamera searches and the camera among the filters that
    // Bind walks, so both must be told. Tests keep the returned reference across later calls of
    // Add, so it has to stay valid then.
    SimulatedCamera &Add(const char *name)
    {
        names_.push_back(name);
        return cameras_.Add(registry::ToUtf16(name), TestCameraAnswer());
    }
    // Follows the contract UseCamera relies on: the needed size is returned in any case, and bytes
    // are written only when they fit. One 19-character name takes 20 bytes with its NUL, and the
    // closing NUL makes 21.
    long CameraList(char *buffer, size_t size) const
    {
        std::string list;
        for (const std::string &name : names_)
            list.append(name.c_str(), name.size() + 1);
        list.push_back('\0');
        if (buffer != nullptr && list.size() <= size)
            std::memcpy(buffer, list.data(), list.size());
        return static_cast<long>(list.size());
    }
    LONG Bind(const char *name = CameraName) { return DS2WDM_UseCamera2(handle_, name, HardwareKey, 0); }

    // Declaration order matters: the three counts are read before handle_, the last member, calls
    // Init. Its record and apartment therefore show as a difference until Reset.
    size_t objects_ = com::LiveObjects();
    size_t blocks_ = win32::GlobalLedger::LiveCount();
    int apartments_ = com::ApartmentCount();
    std::vector<std::string> names_;
    SimulatedCameras cameras_;
    DS2WDM_HANDLE handle_ = DS2WDM_Init();
};

// Bridge is a type of its own so that a test can also make one locally, as BindingCodes does for
// each case.
class BridgeTest : public ::testing::Test, public Bridge {};

TEST_F(BridgeTest, BindingCodes)
{
    struct Case {
        const char *what;
        std::function<void(Bridge &)> setUp;
        const char *description;
        LONG result;
    };
    // The fault cases hit Bind's steps one at a time: builder, enumerator, category. A camera with
    // the right name is present in each of them, so the code cannot come from a missing device.
    const Case cases[] = {
        {"no capture device", [](Bridge &) {}, CameraName, code::NoDevices},
        {"the graph builder fails",
         [](Bridge &t) {
             t.Add(CameraName);
             filters::faults().graphBuilder = true;
         },
         CameraName, code::NoGraphBuilder},
        {"the device enumerator fails",
         [](Bridge &t) {
             t.Add(CameraName);
             filters::faults().deviceEnumerator = true;
         },
         CameraName, code::NoDeviceEnumerator},
        {"the category fails",
         [](Bridge &t) {
             t.Add(CameraName);
             filters::faults().category = true;
         },
         CameraName, code::NoDevices},
        {"another name", [](Bridge &t) { t.Add("Gate camera"); }, CameraName, code::NoSuchDevice},
        {"the name in another case", [](Bridge &t) { t.Add(CameraName); }, "orvanta webcam halo", code::NoSuchDevice},
        {"a part of the name", [](Bridge &t) { t.Add(CameraName); }, "Orvanta WebCam", code::NoSuchDevice},
        {"the bind fails", [](Bridge &t) { t.Add(CameraName).bindFails = true; }, CameraName, code::NoSuchDevice},
        {"an unreadable name is passed over",
         [](Bridge &t) {
             // Two devices share the name: the first cannot be read and is skipped, so Ok shows
             // that the walk reached the second.
             t.Add(CameraName).nameUnreadable = true;
             t.Add(CameraName);
         },
         CameraName, code::Ok},
        {"the exact name", [](Bridge &t) { t.Add(CameraName); }, CameraName, code::Ok},
    };
    for (const Case &c : cases) {
        // Each case gets a new handle, since a success would leave it bound and hide a later
        // failure. The fixture's own Bridge adds no camera, so the first case finds none.
        Bridge t;
        {
            // Made before setUp, so that the faults a case switches on fall inside its scope. The
            // read that follows comes after the scope has ended.
            const filters::FaultScope clear(false, false, false);
            c.setUp(t);
            EXPECT_EQ(DS2WDM_UseCamera2(t.handle_, c.description, HardwareKey, 0), c.result) << c.what;
        }
        // Index 0 and two good pointers leave an unbound handle as the cause of BadArgument, so
        // this read shows whether a filter was kept.
        LONG value = 0, flags = 0;
        EXPECT_EQ(DS2WDM_GetVideoProcAmp(t.handle_, 0, &value, &flags),
                  c.result == code::Ok ? code::Ok : code::BadArgument)
            << c.what << ": bound only on success";
    }
}

TEST_F(BridgeTest, UseCameraTakesTheFirstDescriptionHoldingTheText)
{
    SimulatedCamera &first = Add(CameraName);
    SimulatedCamera &second = Add("Orvanta WebCam Halo #2");
    // The text is in both descriptions and the list has first ahead of second, so the request must
    // be counted by first alone.
    EXPECT_EQ(DS2WDM_UseCamera(handle_, "WebCam", HardwareKey, 0), code::Ok);
    EXPECT_EQ(DS2WDM_SetVideoProcAmp(handle_, 0, 10, 2), code::Ok);
    EXPECT_EQ(first.Sent().size(), 1u);
    EXPECT_EQ(second.Sent().size(), 0u);
    // Each by its exact name.
    for (SimulatedCamera *camera : {&first, &second}) {
        DS2WDM_HANDLE other = DS2WDM_Init();
        const std::string name = registry::ToUtf8(camera->FriendlyName());
        EXPECT_EQ(DS2WDM_UseCamera2(other, name.c_str(), HardwareKey, 0), code::Ok);
        // Counted against the state before, since first already has the request sent through
        // handle_.
        const size_t before = camera->Sent().size();
        EXPECT_EQ(DS2WDM_SetVideoProcAmp(other, 0, 20, 2), code::Ok);
        EXPECT_EQ(camera->Sent().size(), before + 1) << name;
        EXPECT_EQ(DS2WDM_Reset(other), code::Ok);
    }
    // Without a match Bind is not reached, so handle_ keeps the filter it had.
    EXPECT_EQ(DS2WDM_UseCamera(handle_, "webcam", HardwareKey, 0), code::NoMatch) << "case-sensitive";
    // Bind now fails for first's exact name, and UseCamera's walk goes on to the second entry,
    // which also holds the text.
    first.bindFails = true;
    EXPECT_EQ(DS2WDM_UseCamera(handle_, "WebCam", HardwareKey, 0), code::Ok) << "a failed binding moves on";
    EXPECT_EQ(DS2WDM_SetVideoProcAmp(handle_, 0, 30, 2), code::Ok);
    // One request came from the loop above with the value 20, the other from the line before with
    // 30.
    EXPECT_EQ(second.Sent().size(), 2u);
}

TEST_F(BridgeTest, UseCameraWithoutAMatchOrAListStaysUnbound)
{
    Add(CameraName);
    // A list that grows by an entry the first n times it is asked.
    const auto growing = [this](int n) {
        // The counter is shared because std::function may copy the closure, and all copies must
        // count together.
        auto asked = std::make_shared<int>(0);
        // Size queries pass a null buffer and are not counted. With 21 bytes needed, a grown
        // answer is 31, more than the 21 offered, so UseCamera asks again.
        return [this, n, asked](char *buffer, size_t size) {
            // A device came between the size and the list.
            if (buffer != nullptr && (*asked)++ < n)
                return CameraList(nullptr, 0) + 10;
            return CameraList(buffer, size);
        };
    };
    struct Case {
        const char *what;
        const char *text;
        rvcamif::DeviceList list;
        LONG result;
    };
    // The order matters twice. The first case has no list of its own and uses the fixture's, which
    // the next case replaces. The case that binds stands last, because a handle left bound would
    // make the read after a later failure answer Ok.
    const Case cases[] = {
        {"no description holds the text", "Nothing", {}, code::NoMatch},
        {"an empty list", "Halo", [](char *buffer, size_t) { return buffer ? (*buffer = 0, 1L) : 1L; }, code::NoMatch},
        {"the list cannot be made", "Halo", [](char *, size_t) { return -1L; }, code::NoDevices},
        {"the list fails the second time", "Halo", [](char *buffer, size_t) { return buffer ? -1L : 40L; },
         code::NoDevices},
        {"the list grows for ever", "Halo", growing(1000), code::NoDevices},
        {"the list grew once", "Halo", growing(1), code::Ok},
    };
    // UseCamera makes at most three rounds, so growing(1000) outlasts them and gives NoDevices,
    // while growing(1) costs one round and succeeds in the second.
    for (const Case &c : cases) {
        if (c.list)
            rvcamif::SetDeviceList(c.list);
        EXPECT_EQ(DS2WDM_UseCamera(handle_, c.text, HardwareKey, 0), c.result) << c.what;
        LONG value;
        EXPECT_EQ(DS2WDM_Get_FLICKER(handle_, &value), c.result == code::Ok ? code::Ok : code::BadArgument) << c.what;
    }
}

TEST_F(BridgeTest, ArgumentsAreRefusedBeforeAnyRequest)
{
    SimulatedCamera &camera = Add(CameraName);
    LONG value = 0, flags = 0, range[5];
    // A second handle stays unbound, so that the calls on the bound handle_ fail by their
    // arguments and not for want of a filter.
    DS2WDM_HANDLE unbound = DS2WDM_Init();
    // Each text is one character too long: 64 fill the name field and 256 the description, with no
    // room for the NUL.
    const std::string longName(64, 'n');
    const std::string longDescription(256, 'd');
    // The calls run later, after Bind, and see the locals by reference. Indexes 7 and 9 are the
    // first past the camera controls' 6 and the proc-amp's 8.
    const std::function<LONG()> calls[] = {
        [&] { return DS2WDM_GetVideoProcAmp(unbound, 0, &value, &flags); },
        [&] { return DS2WDM_Set_FLICKER(unbound, 1); },
        [&] { return DS2WDM_GetCameraControlRange(unbound, 4, range); },
        [&] { return DS2WDM_GetCameraControl(handle_, 7, &value, &flags); },
        [&] { return DS2WDM_SetCameraControl(handle_, 7, 0, 2); },
        [&] { return DS2WDM_GetVideoProcAmp(handle_, 9, &value, &flags); },
        [&] { return DS2WDM_SetVideoProcAmp(handle_, 9, 0, 2); },
        [&] { return DS2WDM_GetVideoProcAmpRange(handle_, 9, range); },
        [&] { return DS2WDM_GetCameraControlRange(handle_, 7, range); },
        [&] { return DS2WDM_GetVideoProcAmpRange(handle_, 0, nullptr); },
        [&] { return DS2WDM_GetVideoProcAmp(handle_, 0, nullptr, &flags); },
        [&] { return DS2WDM_GetCameraControl(handle_, 0, &value, nullptr); },
        [&] { return DS2WDM_Get_DEBUG(handle_, nullptr); },
        [&] { return DS2WDM_Get_Registry(handle_, "Flicker60", nullptr); },
        [&] { return DS2WDM_Set_Registry(handle_, nullptr, 1); },
        [&] { return DS2WDM_Set_Registry(handle_, "", 1); },
        [&] { return DS2WDM_Set_Registry(handle_, longName.c_str(), 1); },
        [&] { return DS2WDM_Set_Registry(handle_, "Snap\nShot", 1); },
        [&] { return DS2WDM_GetVideoProcAmp(nullptr, 0, &value, &flags); },
        [&] { return DS2WDM_Reset(nullptr); },
        [&] { return DS2WDM_UseCamera(nullptr, "Halo", HardwareKey, 0); },
        [&] { return DS2WDM_UseCamera(handle_, nullptr, HardwareKey, 0); },
        [&] { return DS2WDM_UseCamera2(handle_, CameraName, nullptr, 0); },
        [&] { return DS2WDM_UseCamera2(handle_, longDescription.c_str(), HardwareKey, 0); },
        [&] { return DS2WDM_GetCustomControlGUID(nullptr); },
        [&] { return DS2WDM_SetCustomControlGUID(nullptr); },
    };
    ASSERT_EQ(Bind(), code::Ok);
    for (size_t i = 0; i < std::size(calls); ++i)
        EXPECT_EQ(calls[i](), code::BadArgument) << "call " << i;
    EXPECT_TRUE(camera.Sent().empty()) << "no request reached the filter";
    // This is the longest name that fits. It passes NameFits and is refused by the camera, which
    // the different code proves.
    EXPECT_EQ(DS2WDM_Set_Registry(handle_, std::string(63, 'n').c_str(), 1), code::CustomSetFailed)
        << "63 characters go out (our test camera has no registry item)";
    // The presence table is the 9x family's; on either family here it
    // cannot be opened.
    for (const auto version : {win32::OsVersion::Nt(5, 1, 2600), win32::OsVersion::Windows9x(4, 10, 2222)}) {
        // A last argument other than 0 asks for the presence check, which comes before the list
        // and the binding, so NotPresent is returned although the camera could be bound.
        win32::SetOsVersion(version);
        EXPECT_EQ(DS2WDM_UseCamera2(handle_, CameraName, HardwareKey, 1), code::NotPresent);
        EXPECT_EQ(DS2WDM_UseCamera(handle_, "Halo", HardwareKey, 1), code::NotPresent);
    }
    win32::SetOsVersion({});
    EXPECT_EQ(win32::RegistryLedger::OpenKeys(), 0u);
    // The fixture resets handle_ alone; left alive, this handle would upset the counts in the
    // destructor.
    EXPECT_EQ(DS2WDM_Reset(unbound), code::Ok);
}

// The sent request behind the property identifier the proxy puts first.
std::vector<uint8_t> InstanceOf(const SentRequest &sent)
{
    // The record passed as instance starts with a KSPROPERTY of its own. Only the one in front is
    // cut off, so the rest can be compared with the whole record. The request must be at least
    // that long.
    return {sent.request.begin() + sizeof(KSPROPERTY), sent.request.end()};
}

TEST_F(BridgeTest, RequestsGoOutByteForByte)
{
    SimulatedCamera &camera = Add(CameraName);
    ASSERT_EQ(Bind(), code::Ok);
    EXPECT_EQ(DS2WDM_SetVideoProcAmp(handle_, 7, 12, 1), code::Ok);
    // The expected record starts zeroed because bytesOf compares each byte, fields not set here
    // included. The 2 below is the set type, and the 1 given to Property.Flags later is the get
    // type.
    rvcamvd::ControlProperty standard{};
    standard.Property = {filters::PROPSETID_VIDCAP_VIDEOPROCAMP, 7, 2};
    standard.Value = 12;
    standard.Flags = 1;
    const auto bytesOf = [](const auto &record) {
        const auto *p = reinterpret_cast<const uint8_t *>(&record);
        return std::vector<uint8_t>(p, p + sizeof record);
    };
    EXPECT_EQ(InstanceOf(camera.Sent().back()), bytesOf(standard)) << "the request as instance";
    EXPECT_EQ(camera.Sent().back().data, bytesOf(standard)) << "and as value";
    LONG value = 0, flags = 0;
    EXPECT_EQ(DS2WDM_GetVideoProcAmp(handle_, 7, &value, &flags), code::Ok);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(flags, 1);
    // A get sends zeros in Value and Flags whatever the camera then answers, since StandardGet
    // starts from an empty record.
    standard.Property.Flags = 1;
    standard.Value = 0;
    standard.Flags = 0;
    EXPECT_EQ(camera.Sent().back().data, bytesOf(standard));

    EXPECT_EQ(DS2WDM_Set_FLICKER(handle_, 2), code::Ok);
    rvcamvd::CustomCameraProperty custom{};
    // The id and the type are plain numbers, so a change of the constants behind the export makes
    // the comparison fail.
    custom.Property = {rvcamvd::CustomCameraSet, 5, 2};
    custom.Value = 2;
    EXPECT_EQ(InstanceOf(camera.Sent().back()), bytesOf(custom));
    EXPECT_EQ(camera.Sent().back().data, bytesOf(custom));
    EXPECT_EQ(DS2WDM_Get_FLICKER(handle_, &value), code::Ok);
    EXPECT_EQ(value, 2);

    // The result is left unchecked because the camera has no registry item; what counts is the
    // request it recorded.
    DS2WDM_Set_Registry(handle_, "SnapShoot", 1);
    custom.Property.Id = 15;
    custom.Value = 1;
    std::strcpy(custom.Name, "SnapShoot");
    EXPECT_EQ(camera.Sent().back().data, bytesOf(custom)) << "the name at 40";

    // The process-wide identifier, in every later custom request.
    GUID original, other{0x11111111, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}, read;
    EXPECT_EQ(DS2WDM_GetCustomControlGUID(&original), code::Ok);
    EXPECT_EQ(original, rvcamvd::CustomCameraSet);
    EXPECT_EQ(DS2WDM_SetCustomControlGUID(&other), code::Ok);
    EXPECT_EQ(DS2WDM_GetCustomControlGUID(&read), code::Ok);
    EXPECT_EQ(read, other);
    EXPECT_EQ(DS2WDM_Get_FLICKER(handle_, &value), code::CustomGetFailed) << "a set the camera does not serve";
    KSPROPERTY sentProperty;
    // The identifier in front of the request is copied out, so the bytes are not read through a
    // pointer of another type.
    std::memcpy(&sentProperty, camera.Sent().back().request.data(), sizeof sentProperty);
    EXPECT_EQ(sentProperty.Set, other);
    // The identifier is restored for the whole process; custom requests in later tests would
    // otherwise name a set the camera does not serve.
    DS2WDM_SetCustomControlGUID(&original);
}

TEST_F(BridgeTest, FailuresGiveTheirCodesAndLeaveTheHandleBound)
{
    SimulatedCamera &camera = Add(CameraName);
    ASSERT_EQ(Bind(), code::Ok);
    LONG value = 0, flags = 0, range[5];
    struct Call {
        const char *what;
        std::function<LONG()> call;
        LONG failed;
    };
    const Call calls[] = {
        {"proc-amp get", [&] { return DS2WDM_GetVideoProcAmp(handle_, 0, &value, &flags); }, code::ProcAmpGetFailed},
        {"proc-amp set", [&] { return DS2WDM_SetVideoProcAmp(handle_, 0, 1, 2); }, code::ProcAmpSetFailed},
        {"proc-amp range", [&] { return DS2WDM_GetVideoProcAmpRange(handle_, 0, range); }, code::RangeFailed},
        {"camera get", [&] { return DS2WDM_GetCameraControl(handle_, 4, &value, &flags); }, code::CameraGetFailed},
        {"camera set", [&] { return DS2WDM_SetCameraControl(handle_, 4, 1, 2); }, code::CameraSetFailed},
        {"camera range", [&] { return DS2WDM_GetCameraControlRange(handle_, 4, range); }, code::RangeFailed},
        {"custom get", [&] { return DS2WDM_Get_FLICKER(handle_, &value); }, code::CustomGetFailed},
        {"custom set", [&] { return DS2WDM_Set_FLICKER(handle_, 1); }, code::CustomSetFailed},
    };
    // The camera fails while the handle stays bound. The second round makes no new Bind, so Ok
    // there shows that the failures cost the handle nothing.
    camera.failing = STATUS_UNSUCCESSFUL;
    for (const Call &c : calls)
        EXPECT_EQ(c.call(), c.failed) << c.what;
    camera.failing.reset();
    for (const Call &c : calls)
        EXPECT_EQ(c.call(), code::Ok) << c.what << " once the camera answers";
    // The array was last filled by the camera range call; place 3 is the default, after minimum,
    // maximum and step.
    EXPECT_EQ(range[3], 0) << "the exposure's default";

    // Missing interfaces: a fresh binding picks up the switches.
    camera.offered = {false, false, false};
    ASSERT_EQ(Bind(), code::Ok);
    for (const Call &c : calls)
        EXPECT_EQ(c.call(), code::NoInterface) << c.what;

    // The ids the camera's table lacks fail as a get.
    camera.offered = {};
    ASSERT_EQ(Bind(), code::Ok);
    // The five exports share one signature, so their addresses can be looped over. The bridge
    // passes these ids on unchecked, and the refusal comes from behind it.
    for (const auto get : {DS2WDM_Get_DRVSTATUS, DS2WDM_Get_SNAPSHOTBTN, DS2WDM_Get_DEBUG, DS2WDM_Get_VIDEOSOURCE,
                           DS2WDM_Get_LIGHTSOURCE})
        EXPECT_EQ(get(handle_, &value), code::CustomGetFailed);
    EXPECT_EQ(DS2WDM_Set_VIDEOSOURCE(handle_, 1), code::CustomSetFailed);
    EXPECT_EQ(DS2WDM_Set_LIGHTSOURCE(handle_, 1), code::CustomSetFailed);
    EXPECT_EQ(DS2WDM_Get_Registry(handle_, "Flicker60", &value), code::CustomGetFailed);

    // A request held pending: the call waits for the answer.
    camera.SetPending(true);
    // The set blocks until the camera answers, so it needs a thread of its own while this one lets
    // the answer go.
    std::thread caller([&] { EXPECT_EQ(DS2WDM_SetVideoProcAmp(handle_, 0, 77, 2), code::Ok); });
    camera.Release(1);
    caller.join();
    EXPECT_EQ(testCameraState().brightness, 77);
}

// This test does without the fixture, whose handle would already hold an apartment and spoil
// counts that start from 0.
TEST(BridgeApartments, EachHandleEntersAndLeavesOnceAndOnlyWhatItEntered)
{
    // The first allocation after this is Init's record, so Init returns null before it reaches
    // CoInitialize.
    win32::GlobalLedger::FailNthAllocation(1);
    EXPECT_EQ(DS2WDM_Init(), nullptr) << "memory short";
    EXPECT_EQ(com::ApartmentCount(), 0) << "and no apartment entered";
    const size_t blocks = win32::GlobalLedger::LiveCount();
    // Both handles are opened on one thread. The second entry gets S_FALSE, which still counts as
    // entered, so the total is 2 and each Reset takes off one.
    DS2WDM_HANDLE a = DS2WDM_Init();
    DS2WDM_HANDLE b = DS2WDM_Init();
    EXPECT_EQ(com::ApartmentCount(), 2);
    ASSERT_EQ(win32::GlobalLedger::LiveCount(), blocks + 2);
    const auto record = win32::GlobalLedger::Live().back();
    // Movable memory keeps its address only while locked, and the handle is used as that address,
    // so the lock must last until Reset.
    EXPECT_TRUE(record.movable);
    EXPECT_EQ(record.locks, 1u) << "locked for the handle's life";
    EXPECT_EQ(DS2WDM_Reset(a), code::Ok);
    EXPECT_EQ(DS2WDM_Reset(b), code::Ok);
    EXPECT_EQ(com::ApartmentCount(), 0);
    EXPECT_EQ(win32::GlobalLedger::LiveCount(), blocks);
    // Apartments belong to threads, so a new thread first enters a multithreaded one. Init's
    // CoInitialize then fails because the mode differs, the flag stays false, and Reset must leave
    // the count at 1.
    std::thread([] {
        ASSERT_EQ(com::CoInitializeEx(nullptr, com::COINIT_MULTITHREADED), com::S_OK);
        DS2WDM_HANDLE c = DS2WDM_Init();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(DS2WDM_Reset(c), code::Ok);
        EXPECT_EQ(com::ApartmentCount(), 1) << "the thread's own apartment stays";
        com::CoUninitialize();
    }).join();
}

TEST_F(BridgeTest, TheLibraryExportsThePlainNamesOnly)
{
    void *library = ::dlopen(RVCAMIF_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    for (const char *name : {"DS2WDM_Init",
                             "DS2WDM_Reset",
                             "DS2WDM_UseCamera",
                             "DS2WDM_UseCamera2",
                             "DS2WDM_GetVideoProcAmp",
                             "DS2WDM_SetVideoProcAmp",
                             "DS2WDM_GetVideoProcAmpRange",
                             "DS2WDM_GetCameraControl",
                             "DS2WDM_SetCameraControl",
                             "DS2WDM_GetCameraControlRange",
                             "DS2WDM_Get_DRVSTATUS",
                             "DS2WDM_Get_SNAPSHOTBTN",
                             "DS2WDM_Get_DEBUG",
                             "DS2WDM_Get_VIDEOSOURCE",
                             "DS2WDM_Set_VIDEOSOURCE",
                             "DS2WDM_Get_LIGHTSOURCE",
                             "DS2WDM_Set_LIGHTSOURCE",
                             "DS2WDM_Get_FLICKER",
                             "DS2WDM_Set_FLICKER",
                             "DS2WDM_Get_Registry",
                             "DS2WDM_Set_Registry",
                             "DS2WDM_GetCustomControlGUID",
                             "DS2WDM_SetCustomControlGUID"})
        EXPECT_NE(::dlsym(library, name), nullptr) << name;
    EXPECT_EQ(::dlsym(library, "_DS2WDM_Init@0"), nullptr);
    // A name found may be another library's the bridge depends on.
    const auto ownExport = [library](const char *name) {
        Dl_info info{};
        void *found = ::dlsym(library, name);
        // dladdr names the file that holds the address found, and equivalent compares files rather
        // than path texts, so another spelling of the same path still matches.
        return found != nullptr && ::dladdr(found, &info) != 0 && info.dli_fname != nullptr &&
               std::filesystem::equivalent(info.dli_fname, RVCAMIF_LIBRARY);
    };
    // Shows that ownExport can answer true; without this the false answers below would prove
    // nothing.
    EXPECT_TRUE(ownExport("DS2WDM_Reset"));
    for (const char *hidden : {"_ZN7rvcamif16listImageDevicesEPcm", "_ZN4core6ToAnsiERK7QString"})
        EXPECT_FALSE(ownExport(hidden)) << hidden << ": the rest is hidden";

    // Loaded by name, it binds and sets like the linked code.
    Add(CameraName);
    auto init = reinterpret_cast<decltype(&DS2WDM_Init)>(::dlsym(library, "DS2WDM_Init"));
    auto use = reinterpret_cast<decltype(&DS2WDM_UseCamera2)>(::dlsym(library, "DS2WDM_UseCamera2"));
    auto set = reinterpret_cast<decltype(&DS2WDM_SetVideoProcAmp)>(::dlsym(library, "DS2WDM_SetVideoProcAmp"));
    auto reset = reinterpret_cast<decltype(&DS2WDM_Reset)>(::dlsym(library, "DS2WDM_Reset"));
    DS2WDM_HANDLE loaded = init();
    EXPECT_EQ(use(loaded, CameraName, HardwareKey, 0), code::Ok);
    EXPECT_EQ(set(loaded, 0, 199, 2), code::Ok);
    // The set went through the loaded library but changed the state the test itself reads, so both
    // reach the same simulated camera.
    EXPECT_EQ(testCameraState().brightness, 199);
    // The handle is reset before the library is closed, as the function pointers are not usable
    // after that.
    EXPECT_EQ(reset(loaded), code::Ok);
    ::dlclose(library);
}

// Through the emulated stack: the proxy over the I/O manager to a
// minidriver on a simulated USB camera.
class BridgeOnTheStack : public kernel::testing::KernelTest {
protected:
    // The steps build on one another: the driver is loaded, the device plugged in, the driver
    // added to it, and the device started. No device list is set here, unlike in Bridge.
    BridgeOnTheStack()
    {
        ResetTestCamera();
        NTSTATUS status;
        PDRIVER_OBJECT driver = machine().LoadDriver("TestCam", TestCameraDriverEntry, status);
        usb::PortOptions options;
        // The friendly name and the description in the setup record are the same string, because
        // UseCamera takes its entry from the list and Bind wants a filter of exactly that name.
        options.friendlyName = CameraName;
        pdo_ = bus_->PlugIn(std::make_unique<usb::SimulatedCamera>(), options);
        EXPECT_EQ(machine().Pnp().AddDevice(driver, pdo_), STATUS_SUCCESS);
        EXPECT_EQ(machine().Pnp().SendRequest(pdo_, kernel::PnpRequest::Start), STATUS_SUCCESS);
        // Its setup's record: an imaging device of that description.
        devices::InstallDevice(machine().Registry(), {machine().Pnp().InstancePath(pdo_),
                                                      win32::GUID_DEVCLASS_IMAGE,
                                                      "Image",
                                                      {HardwareKey},
                                                      CameraName,
                                                      "Orvanta",
                                                      "TestCam",
                                                      {ks::CategoryCapture, ks::CategoryVideo}});
    }
    ~BridgeOnTheStack() override
    {
        // The device is removed while the bus still exists, then the bus goes, then the machine.
        // Left to member destruction, the bus would go only after EndMachine.
        machine().Pnp().SendRequest(pdo_, kernel::PnpRequest::Remove);
        bus_.reset();
        EndMachine();
    }
    std::unique_ptr<usb::Bus> bus_ = std::make_unique<usb::Bus>();
    PDEVICE_OBJECT pdo_;
};

TEST_F(BridgeOnTheStack, SetsReadsAndRangesReachTheDriver)
{
    DS2WDM_HANDLE handle = DS2WDM_Init();
    ASSERT_EQ(DS2WDM_UseCamera(handle, "WebCam", HardwareKey, 0), code::Ok);
    EXPECT_EQ(DS2WDM_SetVideoProcAmp(handle, 0, 200, 2), code::Ok);
    LONG value = 0, flags = 0, range[5];
    EXPECT_EQ(DS2WDM_GetVideoProcAmp(handle, 0, &value, &flags), code::Ok);
    EXPECT_EQ(value, 200);
    // 300 passes the bridge, which checks the index alone, and is refused further down, where the
    // range ends at 255.
    EXPECT_EQ(DS2WDM_SetVideoProcAmp(handle, 0, 300, 2), code::ProcAmpSetFailed) << "the driver's range";
    EXPECT_EQ(DS2WDM_GetVideoProcAmpRange(handle, 0, range), code::Ok);
    // The order is minimum, maximum, step, default and capability flags, where 2 stands for manual
    // setting.
    EXPECT_EQ(std::vector<LONG>(range, range + 5), (std::vector<LONG>{0, 255, 1, 128, 2}));
    EXPECT_EQ(DS2WDM_Set_FLICKER(handle, 1), code::Ok);
    EXPECT_EQ(DS2WDM_Get_FLICKER(handle, &value), code::Ok);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(DS2WDM_Get_DRVSTATUS(handle, &value), code::CustomGetFailed) << "not in the table";
    EXPECT_EQ(DS2WDM_Reset(handle), code::Ok);
    // Reset released the filter, and no handle to the device may stay open after that.
    EXPECT_EQ(machine().Io().OpenHandles(), 0u);
    EXPECT_EQ(com::ApartmentCount(), 0);
}

} // namespace
