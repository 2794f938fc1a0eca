/*
 * Offers cameras held in memory through the system device enumerator's class identifier. A
 * SimulatedCameras registers the factory, each enumerator made takes a copy of the camera list,
 * and binding a moniker makes a filter that passes its requests to its camera's Answer. The state
 * belongs to the camera and is shared by all its filters, so a test can steer and watch a filter
 * it did not make itself. One mutex guards the request record and the hold counters; the stream's
 * fields are atomic.
 */
#include "platform/filters/testing/simulated_camera.h"

#include "platform/filters/capture_filter.h"
#include "platform/filters/faults.h"
#include "platform/filters/monikers.h"
#include "platform/filters/testing/test_camera.h"
#include "platform/streaming/ks_filter.h"
#include "platform/win32/last_error.h"

namespace filters::testing {

namespace {

// Holds its camera, so that a filter a caller still holds outlives the
// test's list of cameras safely.
class SimulatedFilter : public CaptureFilter {
public:
    explicit SimulatedFilter(std::shared_ptr<SimulatedCamera> camera)
        : CaptureFilter(camera->offered), camera_(std::move(camera))
    {
        ++camera_->liveFilters;
    }

    HRESULT Start() override
    {
        // The flag is the camera's, not the filter's: with two filters on one camera, either one's
        // Stop clears it.
        camera_->streaming = true;
        return com::S_OK;
    }
    HRESULT Stop() override
    {
        camera_->streaming = false;
        return com::S_OK;
    }
    HRESULT Read(VideoFrame *frame) override
    {
        // Checked before the frame is counted, so framesRead holds just the frames delivered.
        if (camera_->unplugged)
            return com::HRESULT_FROM_WIN32(win32::ERROR_DEVICE_REMOVED);
        // Colour bars that move one column a frame.
        const int n = camera_->framesRead++;
        frame->width = 160;
        frame->height = 120;
        frame->pixels.resize(160 * 120);
        static constexpr uint32_t bars[] = {0xFFFFFFFF, 0xFFFFFF00, 0xFF00FFFF, 0xFF00FF00,
                                            0xFFFF00FF, 0xFFFF0000, 0xFF0000FF, 0xFF000000};
        // Eight bars of 20 columns fill the 160, so the index stays within 0 to 7. The second bar
        // starts at x = 20 in frame 0 and at x = 15 in frame 5, since (15 + 5) / 20 is 1; the
        // modulo wraps the picture round.
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                frame->pixels[size_t(y * 160 + x)] = bars[((x + n) % 160) / 20];
        return com::S_OK;
    }

protected:
    ~SimulatedFilter() override { --camera_->liveFilters; }
    NTSTATUS SendProperty(std::span<const uint8_t> request, std::span<uint8_t> data, ULONG &returned) override
    {
        return camera_->Answer(request, data, returned);
    }

private:
    std::shared_ptr<SimulatedCamera> camera_;
};

class SimulatedEnum : public com::Object<ICreateDevEnum> {
public:
    // Has its own list, so cameras added later appear only in enumerators created after that.
    explicit SimulatedEnum(std::vector<std::shared_ptr<SimulatedCamera>> cameras) : cameras_(std::move(cameras)) {}

    HRESULT CreateClassEnumerator(const GUID &category, IEnumMoniker **out, ULONG) override
    {
        if (out == nullptr)
            return com::E_POINTER;
        *out = nullptr;
        if (faults().category)
            return com::E_FAIL;
        std::vector<com::Ptr<IMoniker>> monikers;
        if (category == CLSID_VideoInputDeviceCategory) {
            for (const std::shared_ptr<SimulatedCamera> &camera : cameras_) {
                // The name is settled when the category is enumerated; changing nameUnreadable
                // afterwards does not affect monikers already made.
                auto name = camera->nameUnreadable ? std::nullopt : std::optional(camera->FriendlyName());
                // The closure shares ownership of the camera, so the moniker can be bound after
                // the list is gone. bindFails is read at each bind, and may be switched between
                // enumerating and binding.
                monikers.emplace_back(new DeviceMoniker(name, [camera](const GUID &wanted, void **filter) {
                    if (camera->bindFails)
                        return com::E_FAIL;
                    com::Ptr<PropertyFilter> made(new SimulatedFilter(camera));
                    made->AddPlugins();
                    return made->QueryInterface(wanted, filter);
                }));
            }
        }
        return Enumerate(std::move(monikers), out);
    }

private:
    std::vector<std::shared_ptr<SimulatedCamera>> cameras_;
};

} // namespace

SimulatedCamera::SimulatedCamera(std::u16string friendlyName, PropertyAnswer answer)
    : friendlyName_(std::move(friendlyName)), answer_(std::move(answer))
{
}

void SimulatedCamera::SetPending(bool pending)
{
    // Affects requests still to come. Turning it off does not wake those already held; they wait
    // for Release.
    const std::lock_guard lock(mutex_);
    pending_ = pending;
}

void SimulatedCamera::Release(size_t waitForHeld)
{
    std::unique_lock lock(mutex_);
    // Release(2) with one request held blocks until a second arrives, and there is no time limit.
    // With the default 0 it goes on at once, and a request arriving later is still held while
    // pending_ is set.
    changed_.wait(lock, [&] { return held_ >= waitForHeld; });
    ++releases_;
    changed_.notify_all();
}

std::vector<SentRequest> SimulatedCamera::Sent() const
{
    const std::lock_guard lock(mutex_);
    return sent_;
}

NTSTATUS SimulatedCamera::Answer(std::span<const uint8_t> request, std::span<uint8_t> data, ULONG &returned)
{
    returned = 0;
    {
        std::unique_lock lock(mutex_);
        // Copied before the wait and before the handler can overwrite data, so Sent shows a
        // request while it is still held.
        sent_.push_back({{request.begin(), request.end()}, {data.begin(), data.end()}});
        if (pending_) {
            ++held_;
            changed_.notify_all();
            // Each waiter remembers the release count it came in with: one that saw 3 goes on when
            // Release makes it 4. One release thus frees all requests then held, and a spurious
            // wake-up frees none.
            const unsigned long seen = releases_;
            changed_.wait(lock, [&] { return releases_ != seen; });
            --held_;
        }
    }
    // Read after the wait, so a status set before Release applies to the held requests too. The
    // lock is gone by now, so the handler runs without it.
    if (failing)
        return *failing;
    return ks::AnswerProperty(answer_.table, request, data, returned, answer_.handler);
}

SimulatedCameras::SimulatedCameras()
{
    // The factory keeps this, so the object must not move or be copied. registration_ is declared
    // after cameras_ and is therefore destroyed first, before the list its factory reads.
    registration_ = std::make_unique<com::ClassRegistration>(
        CLSID_SystemDeviceEnum, [this](const GUID &wanted, void **out) {
            if (faults().deviceEnumerator)
                return com::E_FAIL;
            com::Ptr<ICreateDevEnum> made(new SimulatedEnum(cameras_));
            return made->QueryInterface(wanted, out);
        });
}

SimulatedCameras::~SimulatedCameras() = default;

SimulatedCamera &SimulatedCameras::Add(std::u16string friendlyName, PropertyAnswer answer)
{
    // Each camera is allocated separately, so the returned reference stays valid when the vector
    // grows.
    cameras_.push_back(std::make_shared<SimulatedCamera>(std::move(friendlyName), std::move(answer)));
    return *cameras_.back();
}

PropertyAnswer TestCameraAnswer() { return {TestCameraTable(), TestCameraHandler}; }

PropertyAnswer MinidriverAnswer(streaming::Adapter *adapter)
{
    // The table is held as a span, not a copy, so the memory behind it must outlive the camera
    // that uses it.
    return {streaming::DevicePropertyTable(adapter), streaming::DevicePropertyHandler(adapter)};
}

com::Ptr<IBaseFilter> FirstCameraFilter()
{
    com::Ptr<IBaseFilter> filter;
    com::Ptr<ICreateDevEnum> devices;
    if (com::FAILED(com::CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, com::CLSCTX_INPROC_SERVER,
                                          ICreateDevEnum::Iid, devices.PutVoid())))
        return filter;
    com::Ptr<IEnumMoniker> list;
    com::Ptr<IMoniker> moniker;
    // Both calls are compared with S_OK because S_FALSE, also a success code, means there is no
    // enumerator or no moniker to use.
    if (devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, list.Put(), 0) == com::S_OK &&
        list->Next(1, moniker.Put(), nullptr) == com::S_OK)
        moniker->BindToObject(nullptr, nullptr, IBaseFilter::Iid, filter.PutVoid());
    return filter;
}

} // namespace filters::testing
