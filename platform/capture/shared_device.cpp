/*
 * Lets several listeners share one running device for each entry key. The first Join creates and
 * starts the device, and later ones find it through the Open map; frames, size changes and a loss
 * are then passed on to the listeners. The map holds weak pointers, so it is the pointers returned
 * by Join that keep the device alive, while Leave only stops the calls to one listener.
 */
#include "platform/capture/shared_device.h"

#include "platform/capture/errors.h"
#include "platform/core/runtime_error.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <map>

namespace capture {

namespace {

// The devices some control holds, by their entry's key.
std::map<QString, std::weak_ptr<SharedDevice>> &Open()
{
    static std::map<QString, std::weak_ptr<SharedDevice>> open;
    return open;
}

} // namespace

SharedDevice::SharedDevice(QString key, std::shared_ptr<Device> device)
    : key_(std::move(key)), device_(std::move(device))
{
}

SharedDevice::~SharedDevice()
{
    auto it = Open().find(key_);
    // After a loss the key may already belong to a newer SharedDevice. Its entry has not expired
    // and must stay.
    if (it != Open().end() && it->second.expired())
        Open().erase(it);
}

std::shared_ptr<SharedDevice> SharedDevice::Join(const DeviceEntry &entry, DeviceListener &listener)
{
    // Indexing adds an empty entry for a new key; it is filled once the device has started and
    // erased when the start fails.
    std::shared_ptr<SharedDevice> shared = Open()[entry.key].lock();
    if (!shared) {
        shared.reset(new SharedDevice(entry.key, entry.create()));
        // The callbacks go to a device that this object owns, so a strong pointer in them could
        // keep both alive for ever.
        std::weak_ptr<SharedDevice> weak = shared;
        QString why;
        const bool started = shared->device_->Start({[weak](const QImage &frame) {
                                                         if (auto self = weak.lock())
                                                             self->Frame(frame);
                                                     },
                                                     [weak](const QString &reason) {
                                                         if (auto self = weak.lock())
                                                             self->Lost(reason);
                                                     }},
                                                    why);
        if (!started) {
            Open().erase(entry.key);
            throw core::RuntimeError(errors::ConnectFailed,
                                     "Cannot connect the capture device " + entry.name + ": " + why);
        }
        Open()[entry.key] = shared;
    }
    shared->listeners_.push_back(&listener);
    // A late listener gets the last picture at once. This call comes before Join returns, so the
    // listener does not have its pointer yet.
    if (!shared->lastFrame_.isNull())
        listener.DeviceFrame(shared->lastFrame_);
    return shared;
}

void SharedDevice::Leave(DeviceListener &listener) { std::erase(listeners_, &listener); }

void SharedDevice::Frame(const QImage &frame)
{
    lastFrame_ = frame;
    // Walks a copy, since a listener may join or leave during the call. The search skips those
    // gone meanwhile: with A, B and C listening, if A makes C leave, only B is still called.
    const std::vector<DeviceListener *> listeners = listeners_;
    for (DeviceListener *l : listeners)
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end())
            l->DeviceFrame(frame);
}

bool SharedDevice::SetFrameSize(const QSize &size, QString &why)
{
    if (!device_->SetFrameSize(size, why))
        return false;
    const std::vector<DeviceListener *> listeners = listeners_;
    for (DeviceListener *l : listeners)
        l->DeviceSizeChanged();
    return true;
}

void SharedDevice::Lost(const QString &why)
{
    // Held until this call is over, and the device itself until the window
    // thread is back in its event loop: the loss is reported from inside
    // the device, which must not be destroyed under its own feet.
    const std::shared_ptr<SharedDevice> self = shared_from_this();
    // Comes before the listeners are told, so one that joins again from DeviceLost starts a new
    // device instead of getting the lost one.
    Open().erase(key_);
    QTimer::singleShot(0, QCoreApplication::instance(), [device = device_] {});
    // Emptied before the calls, so a Leave made from DeviceLost finds nothing to remove and does
    // not disturb the loop.
    const std::vector<DeviceListener *> listeners = std::exchange(listeners_, {});
    for (DeviceListener *l : listeners)
        l->DeviceLost(why);
}

} // namespace capture
