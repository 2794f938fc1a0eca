// The stream class as the system and a minidriver meet it: the adapter's
// registration, its start (initialise, stream information, the notice that
// it is ready) and the filter it then publishes, the errors of a start, Plug
// and Play removal and power changes turned into adapter requests, and the
// filter's property requests through a user-mode handle.

#include "platform/streaming/stream_class.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/kernel/interfaces.h"
#include "platform/kernel/io_manager.h"
#include "platform/kernel/machine.h"
#include "platform/registry/value.h"
#include "platform/streaming/ks_property.h"
#include "platform/streaming/testing/stream_rig.h"

namespace streaming::testing {
namespace {

using Commands = std::vector<SRB_COMMAND>;

// Gives these tests their own suite name. The rig has a bus device ready but loads no minidriver,
// so each test can set its script before it calls StartDevice.
class StreamClass : public StreamRig {};

// Each refused record differs from the accepted one in a single field, so a refusal can be put
// down to that field. The accepted record also shows that a size and a receive handler are enough:
// its cancel and time-out handlers stay null.
TEST_F(StreamClass, RegistrationRefusesIncompleteDataAndTakesOverTheDriversDispatch)
{
    kernel::testing::ScriptedDriver other("StreamTestOther");
    HW_INITIALIZATION_DATA good{};
    good.HwInitializationDataSize = sizeof good;
    good.HwReceivePacket = [](PHW_STREAM_REQUEST_BLOCK) {};
    HW_INITIALIZATION_DATA noPacket = good;
    noPacket.HwReceivePacket = nullptr;
    HW_INITIALIZATION_DATA shortSize = good;
    shortSize.HwInitializationDataSize = sizeof good - 4;
    const struct {
        const char *what;
        HW_INITIALIZATION_DATA *data;
    } refused[] = {{"no data", nullptr}, {"no receive packet", &noPacket}, {"a size short of the record", &shortSize}};
    // Read before the first attempt and compared twice: after each refusal it must be unchanged,
    // so a failed registration leaves the driver object as it was, and after the accepted one it
    // must differ.
    const auto before = other.Driver()->MajorFunction[IRP_MJ_PNP];
    for (const auto &c : refused) {
        EXPECT_EQ(StreamClassRegisterAdapter(other.Driver(), nullptr, c.data), STATUS_INVALID_PARAMETER) << c.what;
        EXPECT_EQ(other.Driver()->MajorFunction[IRP_MJ_PNP], before) << c.what;
    }
    EXPECT_EQ(StreamClassRegisterAdapter(other.Driver(), nullptr, &good), STATUS_SUCCESS);
    EXPECT_NE(other.Driver()->DriverExtension->AddDevice, nullptr);
    EXPECT_NE(other.Driver()->MajorFunction[IRP_MJ_PNP], before);
}

TEST_F(StreamClass, StartInitialisesReadsTheStreamsAndPublishesTheFilter)
{
    ASSERT_EQ(StartDevice(), STATUS_SUCCESS);
    ASSERT_NE(adapter_, nullptr);
    // Comparing whole vectors checks the order and also that nothing else was sent. The ready
    // notice has to come last, once the stream information has been read.
    EXPECT_EQ(minidriverLog().commands,
              (Commands{SRB_INITIALIZE_DEVICE, SRB_GET_STREAM_INFO, SRB_INITIALIZATION_COMPLETE}));
    EXPECT_TRUE(adapter_->Started());
    EXPECT_EQ(adapter_->PhysicalDevice(), pdo_);
    ASSERT_NE(adapter_->Descriptor(), nullptr);
    EXPECT_EQ(adapter_->Descriptor()->StreamHeader.NumberOfStreams, 1u);
    EXPECT_EQ(adapter_->Descriptor()->StreamInfo[0].DataFlow, KSPIN_DATAFLOW_OUT);
    EXPECT_NE(adapter_->Extension(), nullptr);
    // A minidriver's device notifications carry only its device extension, so the class must be
    // able to get from that pointer back to the adapter.
    EXPECT_EQ(Adapter::OfExtension(adapter_->Extension()), adapter_);

    // Listed by each category of its topology, by its hardware id while its
    // installation gave it no name; not by a category it does not have.
    for (const GUID &category : {ks::CategoryVideo, ks::CategoryCapture}) {
        const auto listed = host_.Filters(category);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].adapter, adapter_);
        EXPECT_EQ(listed[0].hardwareId, HardwareId);
        EXPECT_EQ(listed[0].friendlyName, HardwareId);
        // The host's list and the system's interface paths are separate views of the same filter,
        // so both are checked for each category.
        EXPECT_EQ(machine().Interfaces().Paths(category).size(), 1u);
    }
    EXPECT_TRUE(host_.Filters(ks::PinVideoStill).empty());
    // Bound by its hardware id in any case, and by no other.
    EXPECT_EQ(host_.Bind("usb\\vid_1d6b&pid_0c01"), adapter_);
    // Differs from the device's id in the last digit alone, 0C02 against 0C01, so a match on the
    // vendor part or on a prefix would be caught here.
    EXPECT_EQ(host_.Bind("USB\\VID_1D6B&PID_0C02"), nullptr);
}

TEST_F(StreamClass, TheInstallationsNameListsTheFilter)
{
    // The name is in place before the device starts, so the test holds whether it is read at the
    // start or when the filters are listed.
    machine().Registry().CreateKey(std::string("Machine\\System\\CurrentControlSet\\Enum\\") + InstancePath);
    machine().Registry().SetValue(std::string("Machine\\System\\CurrentControlSet\\Enum\\") + InstancePath,
                                  "FriendlyName", registry::Value::String(u"Gate Camera"));
    ASSERT_EQ(StartDevice(), STATUS_SUCCESS);
    const auto listed = host_.Filters(ks::CategoryVideo);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].friendlyName, "Gate Camera");
    EXPECT_EQ(listed[0].hardwareId, HardwareId);
}

// One row of the refused starts: the script field that makes a step fail, the status it fails
// with, and the commands expected up to and including that step.
struct StartStep {
    const char *name;
    // A pointer to member, so that a single test body can set whichever answer the row names.
    NTSTATUS MinidriverScript::*answer;
    NTSTATUS status;
    Commands seen;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing row would be printed as
// the raw bytes of the structure.
void PrintTo(const StartStep &step, std::ostream *out) { *out << step.name; }

class RefusedStart : public StreamRig, public ::testing::WithParamInterface<StartStep> {};

TEST_P(RefusedStart, FailsWithTheMinidriversStatusAndPublishesNothing)
{
    // The member access on the right binds first, so this writes the field the row points at: the
    // Initialise row sets the script's initialize to STATUS_DEVICE_NOT_READY. It has to precede
    // StartDevice, which runs the minidriver against the script.
    minidriverScript().*GetParam().answer = GetParam().status;
    EXPECT_EQ(StartDevice(), GetParam().status);
    // StartDevice asks the host to bind even after a failed start, so null here means that the
    // host does not offer an adapter that never started.
    EXPECT_EQ(adapter_, nullptr);
    // The steps up to the refused one, and no notice that it is ready.
    const Commands seen = minidriverLog().commands;
    // Only the leading commands are compared, because an uninitialise may follow the refused step.
    // For the StreamInformation row the first two must be the initialise and the stream
    // information. The minimum keeps the range inside a log that is too short, which then fails
    // the comparison instead of reading past its end.
    EXPECT_EQ(Commands(seen.begin(), seen.begin() + std::min(seen.size(), GetParam().seen.size())), GetParam().seen);
    EXPECT_EQ(std::ranges::count(seen, SRB_INITIALIZATION_COMPLETE), 0);
    EXPECT_TRUE(host_.Filters(ks::CategoryVideo).empty());
    EXPECT_TRUE(machine().Interfaces().Paths(ks::CategoryVideo).empty());
    // A failed start leaves the adapter attached to the device but not started; it goes only with
    // the removal sent below.
    ASSERT_EQ(Adapter::All().size(), 1u);
    EXPECT_FALSE(Adapter::All()[0]->Started());
    EXPECT_EQ(Pnp(kernel::PnpRequest::Remove), STATUS_SUCCESS);
    EXPECT_TRUE(Adapter::All().empty());
}

// The row's name becomes the test's suffix, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(StreamClass, RefusedStart,
                         ::testing::Values(StartStep{"Initialise",
                                                     &MinidriverScript::initialize,
                                                     STATUS_DEVICE_NOT_READY,
                                                     {SRB_INITIALIZE_DEVICE}},
                                           StartStep{"StreamInformation",
                                                     &MinidriverScript::streamInfo,
                                                     STATUS_INSUFFICIENT_RESOURCES,
                                                     {SRB_INITIALIZE_DEVICE, SRB_GET_STREAM_INFO}}),
                         [](const ::testing::TestParamInfo<StartStep> &p) { return p.param.name; });

TEST_F(StreamClass, AMinidriverThatDidNotInitialiseIsSentNothingAtTheRemoval)
{
    minidriverScript().initialize = STATUS_DEVICE_NOT_READY;
    EXPECT_EQ(StartDevice(), STATUS_DEVICE_NOT_READY);
    // Counted after the failed start, so that the comparison below sees only what the removal
    // sends. With no successful initialise there is nothing to uninitialise.
    const size_t seen = minidriverLog().commands.size();
    EXPECT_EQ(Pnp(kernel::PnpRequest::Remove), STATUS_SUCCESS);
    EXPECT_EQ(CommandsFrom(seen), Commands{});
}

TEST_F(StreamClass, AStartTheBusFailsNeverReachesTheMinidriver)
{
    // The bus device reads this when the start request reaches it, so setting it before
    // StartDevice is enough. The lower device must have started before the minidriver is asked to
    // initialise.
    busStart_ = STATUS_INSUFFICIENT_RESOURCES;
    EXPECT_EQ(StartDevice(), STATUS_INSUFFICIENT_RESOURCES);
    EXPECT_EQ(minidriverLog().commands, Commands{});
    EXPECT_EQ(adapter_, nullptr);
    EXPECT_TRUE(machine().Interfaces().Paths(ks::CategoryVideo).empty());
}

// The minidriver initialised and took resources; the failed start must give
// it the chance to release them, as a removal of a started device does.
TEST_F(StreamClass, AStartThatFailsAfterTheInitialiseUninitialisesTheMinidriver)
{
    minidriverScript().streamInfo = STATUS_INSUFFICIENT_RESOURCES;
    EXPECT_EQ(StartDevice(), STATUS_INSUFFICIENT_RESOURCES);
    EXPECT_EQ(Pnp(kernel::PnpRequest::Remove), STATUS_SUCCESS);
    // Once, whether at the failed start or at the removal.
    EXPECT_EQ(std::ranges::count(minidriverLog().commands, SRB_UNINITIALIZE_DEVICE), 1);
}

TEST_F(StreamClass, RemovalUninitialisesTheMinidriverAndTheAdapterGoes)
{
    ASSERT_EQ(StartDevice(), STATUS_SUCCESS);
    const size_t seen = minidriverLog().commands.size();
    EXPECT_EQ(Pnp(kernel::PnpRequest::Remove), STATUS_SUCCESS);
    // The removal sends one command and no surprise notice. From here on the rig's adapter_ is
    // null, so the checks below go through the adapter list, the host and the interfaces.
    EXPECT_EQ(CommandsFrom(seen), Commands{SRB_UNINITIALIZE_DEVICE});
    EXPECT_TRUE(Adapter::All().empty());
    EXPECT_EQ(host_.Bind(HardwareId), nullptr);
    EXPECT_TRUE(host_.Filters(ks::CategoryVideo).empty());
    EXPECT_TRUE(machine().Interfaces().Paths(ks::CategoryVideo).empty());
}

TEST_F(StreamClass, SurpriseRemovalTellsTheMinidriverAndWithdrawsTheFilter)
{
    ASSERT_EQ(StartDevice(), STATUS_SUCCESS);
    const size_t seen = minidriverLog().commands.size();
    EXPECT_EQ(Pnp(kernel::PnpRequest::SurpriseRemoval), STATUS_SUCCESS);
    // The surprise notice does not stand in for the uninitialise, which comes with the final
    // removal. The later comparison starts from the same index and so checks the order of both.
    EXPECT_EQ(CommandsFrom(seen), Commands{SRB_SURPRISE_REMOVAL});
    EXPECT_TRUE(machine().Interfaces().Paths(ks::CategoryVideo).empty());
    EXPECT_EQ(Pnp(kernel::PnpRequest::Remove), STATUS_SUCCESS);
    EXPECT_EQ(CommandsFrom(seen), (Commands{SRB_SURPRISE_REMOVAL, SRB_UNINITIALIZE_DEVICE}));
}

// A capture client lists cameras by their enabled interfaces: once the
// device went away, the host neither lists nor binds it.
TEST_F(StreamClass, AfterSurpriseRemovalTheHostNeitherListsNorBindsTheDevice)
{
    ASSERT_EQ(StartDevice(), STATUS_SUCCESS);
    // The final removal is left to the rig's destructor, so the host has to drop the device at
    // this point without waiting for that request.
    EXPECT_EQ(Pnp(kernel::PnpRequest::SurpriseRemoval), STATUS_SUCCESS);
    EXPECT_TRUE(host_.Filters(ks::CategoryVideo).empty());
    EXPECT_EQ(host_.Bind(HardwareId), nullptr);
}

TEST_F(StreamClass, APowerChangeReachesTheMinidriverAndItsRefusalTheSystem)
{
    ASSERT_EQ(StartDevice(), STATUS_SUCCESS);
    EXPECT_EQ(host_.SetDevicePower(adapter_, PowerDeviceD3), STATUS_SUCCESS);
    EXPECT_EQ(minidriverLog().power, PowerDeviceD3);
    EXPECT_EQ(minidriverLog().commands.back(), SRB_CHANGE_POWER_STATE);

    minidriverScript().power = STATUS_DEVICE_BUSY;
    EXPECT_EQ(host_.SetDevicePower(adapter_, PowerDeviceD0), STATUS_DEVICE_BUSY);
    // Still D3 from the accepted change: the refused move to D0 returned its status to the caller
    // and left the recorded power state alone.
    EXPECT_EQ(minidriverLog().power, PowerDeviceD3);
}

// The request codes include one for unknown commands, but these two queries must not be passed on
// as that either: the minidriver's log may not grow at all.
TEST_F(StreamClass, RequestsOfNoConcernToTheMinidriverGoDownTheStack)
{
    ASSERT_EQ(StartDevice(), STATUS_SUCCESS);
    const size_t seen = minidriverLog().commands.size();
    // The bus device answers each with success; its "not supported" start
    // would come back otherwise.
    for (const auto request : {kernel::PnpRequest::QueryCapabilities, kernel::PnpRequest::QueryDeviceState})
        EXPECT_EQ(Pnp(request), STATUS_SUCCESS) << kernel::PnpRequestName(request);
    EXPECT_EQ(CommandsFrom(seen), Commands{});
}

// A stop gives the device's resources back: the minidriver releases what it
// initialised, and the start after it initialises it again.
TEST_F(StreamClass, AStopUninitialisesTheMinidriverBeforeTheNextStart)
{
    ASSERT_EQ(StartDevice(), STATUS_SUCCESS);
    const size_t seen = minidriverLog().commands.size();
    EXPECT_EQ(Pnp(kernel::PnpRequest::QueryStop), STATUS_SUCCESS);
    EXPECT_EQ(Pnp(kernel::PnpRequest::Stop), STATUS_SUCCESS);
    EXPECT_EQ(CommandsFrom(seen), Commands{SRB_UNINITIALIZE_DEVICE});
    // Sent as a bare request, because StartDevice would load the driver and add the device a
    // second time. The adapter is the same one throughout, so it must be able to go through the
    // whole start sequence again.
    EXPECT_EQ(Pnp(kernel::PnpRequest::Start), STATUS_SUCCESS);
    EXPECT_EQ(CommandsFrom(seen), (Commands{SRB_UNINITIALIZE_DEVICE, SRB_INITIALIZE_DEVICE, SRB_GET_STREAM_INFO,
                                            SRB_INITIALIZATION_COMPLETE}));
}

TEST_F(StreamClass, DeviceEventsAreEnabledThroughTheMinidriverAndCountedWhenSignalled)
{
    ASSERT_EQ(StartDevice(), STATUS_SUCCESS);
    EXPECT_EQ(host_.EnableDeviceEvent(adapter_, ks::EventSetVidCapToSti, 0, true), STATUS_SUCCESS);
    EXPECT_EQ(minidriverLog().eventEnables, 1);
    // An unknown id in a known set and a known id in a foreign set are both refused before the
    // minidriver is called, which is why its count stays at 1 below.
    EXPECT_EQ(host_.EnableDeviceEvent(adapter_, ks::EventSetVidCapToSti, 1, true), STATUS_NOT_FOUND);
    EXPECT_EQ(host_.EnableDeviceEvent(adapter_, TestDeviceSet, 0, true), STATUS_NOT_FOUND);
    EXPECT_EQ(minidriverLog().eventEnables, 1);
    SignalTestEvent();
    SignalTestEvent();
    // Two signals give a count of 2 for event 0, while event 1 of the same set stays at 0, so
    // counts are kept per event and not per set.
    EXPECT_EQ(adapter_->Signalled(ks::EventSetVidCapToSti, 0), 2u);
    EXPECT_EQ(adapter_->Signalled(ks::EventSetVidCapToSti, 1), 0u);
    EXPECT_EQ(host_.EnableDeviceEvent(adapter_, ks::EventSetVidCapToSti, 0, false), STATUS_SUCCESS);
    EXPECT_EQ(minidriverLog().eventEnables, 0);
}

// A user-mode client opens the filter's interface and sends property
// requests on the handle; they reach the minidriver past the device table.
class FilterHandle : public StreamRig {
protected:
    // The input buffer carries the set, id and flags, and the output buffer carries the value in
    // both directions: a set reads from value, and a get writes into it.
    kernel::IoResult Property(ULONG id, ULONG flags, LONG &value)
    {
        const KSPROPERTY request{TestDeviceSet, id, flags};
        std::vector<uint8_t> input(sizeof request);
        std::memcpy(input.data(), &request, sizeof request);
        return machine().Io().DeviceControl(host_.Process(), handle_, IOCTL_KS_PROPERTY, input,
                                            std::span(reinterpret_cast<uint8_t *>(&value), sizeof value));
    }

    // Returns nothing because a failed ASSERT leaves only the function it stands in. Callers wrap
    // the call in ASSERT_NO_FATAL_FAILURE so that they stop too, before they use a handle that was
    // never opened.
    void OpenFilter()
    {
        const auto paths = machine().Interfaces().Paths(ks::CategoryVideo);
        ASSERT_EQ(paths.size(), 1u);
        const auto opened = machine().Io().Open(host_.Process(), registry::ToUtf16(paths[0]));
        ASSERT_EQ(opened.status, STATUS_SUCCESS);
        handle_ = opened.handle;
    }

    // Holds -1 until OpenFilter succeeds. Nothing here closes it, so each test closes its own
    // handle.
    kernel::Handle handle_ = -1;
};

TEST_F(FilterHandle, PropertyRequestsReachTheMinidriverAndEndWithTheDevice)
{
    ASSERT_EQ(StartDevice(), STATUS_SUCCESS);
    ASSERT_NO_FATAL_FAILURE(OpenFilter());
    LONG value = 77;
    EXPECT_EQ(Property(0, KSPROPERTY_TYPE_SET, value).status, STATUS_SUCCESS);
    EXPECT_EQ(minidriverLog().deviceValue, 77);
    // Cleared between the write and the read, so the 77 found afterwards must have come back from
    // the minidriver and not from the caller's own variable.
    value = 0;
    const kernel::IoResult got = Property(0, KSPROPERTY_TYPE_GET, value);
    EXPECT_EQ(got.status, STATUS_SUCCESS);
    EXPECT_EQ(got.information, sizeof(LONG));
    EXPECT_EQ(value, 77);
    // The table refuses a write of the read-only id before the minidriver.
    const size_t seen = minidriverLog().commands.size();
    EXPECT_NE(Property(1, KSPROPERTY_TYPE_SET, value).status, STATUS_SUCCESS);
    EXPECT_EQ(CommandsFrom(seen), Commands{});

    EXPECT_EQ(Pnp(kernel::PnpRequest::SurpriseRemoval), STATUS_SUCCESS);
    // The handle outlives the device: requests on it fail with a definite status, yet the close
    // still succeeds, so a client can always let go of it.
    EXPECT_EQ(Property(0, KSPROPERTY_TYPE_GET, value).status, STATUS_DEVICE_REMOVED);
    EXPECT_EQ(machine().Io().Close(host_.Process(), handle_), STATUS_SUCCESS);
}

TEST_F(FilterHandle, AHandleLeftOpenPastTheRemovalIsRefused)
{
    ASSERT_EQ(StartDevice(), STATUS_SUCCESS);
    // Remembered while the interface is still enabled, since the surprise removal withdraws it
    // from the list. Opening by this old path must fail as well.
    const std::string path = machine().Interfaces().Paths(ks::CategoryVideo).at(0);
    ASSERT_NO_FATAL_FAILURE(OpenFilter());
    EXPECT_EQ(Pnp(kernel::PnpRequest::SurpriseRemoval), STATUS_SUCCESS);
    EXPECT_FALSE(NT_SUCCESS(machine().Io().Open(host_.Process(), registry::ToUtf16(path)).status));
    EXPECT_EQ(Pnp(kernel::PnpRequest::Remove), STATUS_SUCCESS);
    LONG value = 0;
    // By now the adapter itself has been destroyed, so the open handle's request has to be refused
    // without reaching for it.
    EXPECT_EQ(Property(0, KSPROPERTY_TYPE_GET, value).status, STATUS_DEVICE_REMOVED);
    EXPECT_EQ(machine().Io().Close(host_.Process(), handle_), STATUS_SUCCESS);
}

// The class's device has no read or write of its own; past the removal the
// adapter that would pass them down is gone.
TEST_F(FilterHandle, AReadOnAHandleLeftOpenPastTheRemovalIsRefused)
{
    ASSERT_EQ(StartDevice(), STATUS_SUCCESS);
    ASSERT_NO_FATAL_FAILURE(OpenFilter());
    // Goes straight to the removal with no surprise notice first, so the refusal cannot depend on
    // that notice having marked the device as gone.
    EXPECT_EQ(Pnp(kernel::PnpRequest::Remove), STATUS_SUCCESS);
    std::vector<uint8_t> buffer(16);
    EXPECT_EQ(machine().Io().ReadInto(host_.Process(), handle_, buffer).status, STATUS_DEVICE_REMOVED);
    EXPECT_EQ(machine().Io().Close(host_.Process(), handle_), STATUS_SUCCESS);
}

} // namespace
} // namespace streaming::testing
