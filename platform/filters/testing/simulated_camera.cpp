#include "simulated_camera.h"

#include "filters/faults.h"
#include "filters/monikers.h"
#include "streaming/ks_filter.h"
#include "test_camera.h"

namespace filters::testing {

namespace {

// Holds its camera, so that a filter a caller still holds outlives the
// test's list of cameras safely.
class SimulatedFilter : public PropertyFilter {
public:
    explicit SimulatedFilter(std::shared_ptr<SimulatedCamera> camera)
        : PropertyFilter(camera->offered), camera_(std::move(camera))
    {
        ++camera_->liveFilters;
    }

protected:
    ~SimulatedFilter() override { --camera_->liveFilters; }
    NTSTATUS sendProperty(std::span<const uint8_t> request, std::span<uint8_t> data, ULONG &returned) override
    {
        return camera_->answer(request, data, returned);
    }

private:
    std::shared_ptr<SimulatedCamera> camera_;
};

class SimulatedEnum : public com::Object<ICreateDevEnum> {
public:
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
                auto name = camera->nameUnreadable ? std::nullopt : std::optional(camera->friendlyName());
                monikers.emplace_back(new DeviceMoniker(name, [camera](const GUID &wanted, void **filter) {
                    if (camera->bindFails)
                        return com::E_FAIL;
                    com::Ptr<PropertyFilter> made(new SimulatedFilter(camera));
                    return made->QueryInterface(wanted, filter);
                }));
            }
        }
        return enumerate(std::move(monikers), out);
    }

private:
    std::vector<std::shared_ptr<SimulatedCamera>> cameras_;
};

} // namespace

SimulatedCamera::SimulatedCamera(std::u16string friendlyName, PropertyAnswer answer)
    : friendlyName_(std::move(friendlyName)), answer_(std::move(answer))
{
}

void SimulatedCamera::setPending(bool pending)
{
    const std::lock_guard lock(mutex_);
    pending_ = pending;
}

void SimulatedCamera::release(size_t waitForHeld)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return held_ >= waitForHeld; });
    ++releases_;
    changed_.notify_all();
}

std::vector<SentRequest> SimulatedCamera::sent() const
{
    const std::lock_guard lock(mutex_);
    return sent_;
}

NTSTATUS SimulatedCamera::answer(std::span<const uint8_t> request, std::span<uint8_t> data, ULONG &returned)
{
    returned = 0;
    {
        std::unique_lock lock(mutex_);
        sent_.push_back({{request.begin(), request.end()}, {data.begin(), data.end()}});
        if (pending_) {
            ++held_;
            changed_.notify_all();
            const unsigned long seen = releases_;
            changed_.wait(lock, [&] { return releases_ != seen; });
            --held_;
        }
    }
    if (failing)
        return *failing;
    return ks::answerProperty(answer_.table, request, data, returned, answer_.handler);
}

SimulatedCameras::SimulatedCameras()
{
    registration_ = std::make_unique<com::ClassRegistration>(
        CLSID_SystemDeviceEnum, [this](const GUID &wanted, void **out) {
            if (faults().deviceEnumerator)
                return com::E_FAIL;
            com::Ptr<ICreateDevEnum> made(new SimulatedEnum(cameras_));
            return made->QueryInterface(wanted, out);
        });
}

SimulatedCameras::~SimulatedCameras() = default;

SimulatedCamera &SimulatedCameras::add(std::u16string friendlyName, PropertyAnswer answer)
{
    cameras_.push_back(std::make_shared<SimulatedCamera>(std::move(friendlyName), std::move(answer)));
    return *cameras_.back();
}

PropertyAnswer testCameraAnswer() { return {testCameraTable(), testCameraHandler}; }

PropertyAnswer minidriverAnswer(streaming::Adapter *adapter)
{
    return {streaming::devicePropertyTable(adapter), streaming::devicePropertyHandler(adapter)};
}

} // namespace filters::testing
