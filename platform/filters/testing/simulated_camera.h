#pragma once

// Simulated capture filters for the unit tests of the camera's libraries.
// While a SimulatedCameras lives, the system device enumerator lists its
// cameras, in order, in the video input category; each camera's filter has
// the proxy's interfaces and request forms, and its requests are answered
// in process by a property table and its handler, the seam where a camera
// driver's own table and handler plug in. Switches make a camera fail its
// requests, hold them pending until released, leave out interfaces, hide
// its name or refuse to bind. Every request is recorded as sent. Its filter
// has a capture stream of a test picture, which ends when it is unplugged.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/apartment.h"
#include "platform/filters/graph.h"
#include "platform/filters/property_filter.h"
#include "platform/streaming/adapter.h"
#include "platform/streaming/ks_property.h"

namespace filters::testing {

// What answers a camera's requests.
struct PropertyAnswer {
    std::span<const KSPROPERTY_SET> table;
    ks::PropertyHandler handler;
};

struct SentRequest {
    std::vector<uint8_t> request;
    std::vector<uint8_t> data; // the value buffer as sent
};

class SimulatedCamera {
public:
    SimulatedCamera(std::u16string friendlyName, PropertyAnswer answer);

    // Switches.
    Offered offered;
    bool nameUnreadable = false;
    bool bindFails = false;
    // The camera's capture stream: frames of a test picture until it is
    // unplugged; whether a stream runs.
    std::atomic<bool> unplugged{false};
    std::atomic<bool> streaming{false};
    std::atomic<int> framesRead{0};
    // Every request fails with this status (none: answered).
    std::optional<NTSTATUS> failing;
    // Requests wait until released.
    void SetPending(bool pending);
    // Lets the held requests go; waits until n are held first.
    void Release(size_t waitForHeld = 0);

    const std::u16string &FriendlyName() const { return friendlyName_; }
    std::vector<SentRequest> Sent() const;
    // Filters made by binding and not yet released.
    std::atomic<int> liveFilters{0};

    NTSTATUS Answer(std::span<const uint8_t> request, std::span<uint8_t> data, ULONG &returned);

private:
    std::u16string friendlyName_;
    PropertyAnswer answer_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool pending_ = false;
    size_t held_ = 0;
    unsigned long releases_ = 0;
    std::vector<SentRequest> sent_;
};

class SimulatedCameras {
public:
    SimulatedCameras();
    ~SimulatedCameras();
    SimulatedCameras(const SimulatedCameras &) = delete;
    SimulatedCameras &operator=(const SimulatedCameras &) = delete;

    SimulatedCamera &Add(std::u16string friendlyName, PropertyAnswer answer);
    SimulatedCamera &Camera(size_t i) { return *cameras_.at(i); }

private:
    std::vector<std::shared_ptr<SimulatedCamera>> cameras_;
    std::unique_ptr<com::ClassRegistration> registration_;
};

// The filter of the first camera of the video input category, as a host
// finds and binds it; empty when there is none.
com::Ptr<IBaseFilter> FirstCameraFilter();

// The answer of our own test camera (test_camera.h).
PropertyAnswer TestCameraAnswer();
// The answer of a started minidriver's own device property table and
// handler, called in the caller's thread past the I/O manager and the
// class's control front.
PropertyAnswer MinidriverAnswer(streaming::Adapter *adapter);

} // namespace filters::testing
