/*
 * Reads the camera driver's capture pin on a thread of its own and keeps only the newest RGB24
 * frame. The thread overwrites one buffer under a mutex and signals; a caller waits for the first
 * frame and takes a copy. The thread starts last in opening and is joined before the pin stops,
 * since it uses the pin without a lock.
 */
#include "pin_frames.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "rvcamvd.h"
#include "streaming/capture_host.h"

namespace camera_outside {
namespace {

// The pin's RGB24 formats, by size, after its four I420 ones.
int rgb24Format(int width, int height)
{
    static const struct {
        int width;
        int height;
    } sizes[] = {{352, 288}, {320, 240}, {176, 144}, {160, 120}};
    // 320x240 is entry 1 and so gives format 5.
    for (int i = 0; i < 4; ++i) {
        if (sizes[i].width == width && sizes[i].height == height)
            return 4 + i;
    }
    return -1;
}

class PinFrames : public FrameStream {
public:
    // False when the camera or its format is not there.
    bool open(int format, size_t frameBytes)
    {
        streaming::Adapter *adapter = host_.bind(rvcamvd::kHardwareId);
        if (adapter == nullptr)
            return false;
        NTSTATUS status = STATUS_UNSUCCESSFUL;
        pin_ = host_.openPin(adapter, 0, rvcamvd::CaptureFormat(static_cast<unsigned>(format)), status);
        if (pin_ == nullptr || pin_->setState(KSSTATE_RUN) != STATUS_SUCCESS)
            return false;
        bytes_ = frameBytes;
        reader_ = std::thread([this] { read(); });
        return true;
    }

    ~PinFrames() override
    {
        // The flag is looked at between reads, so the join waits for a read under way to end.
        stop_ = true;
        if (reader_.joinable())
            reader_.join();
        if (pin_)
            pin_->setState(KSSTATE_STOP);
    }

    bool latest(std::vector<uint8_t> &pixels) override
    {
        // The frame is never cleared, so after the first one this returns at once, perhaps with
        // the same frame as the last call.
        std::unique_lock guard(lock_);
        // The first frame of a pin just started is a few frame times away.
        if (!arrived_.wait_for(guard, std::chrono::seconds(5), [this] { return !frame_.empty(); }))
            return false;
        pixels = frame_;
        return true;
    }

private:
    void read()
    {
        while (!stop_) {
            auto read = pin_->startRead(static_cast<ULONG>(bytes_));
            if (read == nullptr || !NT_SUCCESS(read->wait()) || read->data().size() != bytes_) {
                // A failed or wrongly sized read keeps the earlier frame; the pause stops a
                // failing pin from spinning the thread.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            {
                // Locked for the copy alone, not while waiting for the pin, so latest() is not
                // held up for a frame time.
                const std::lock_guard guard(lock_);
                frame_.assign(read->data().begin(), read->data().end());
            }
            arrived_.notify_all();
        }
    }

    streaming::CaptureHost host_{"rvcampreview"};
    // Declared after host_, so it is destroyed before it.
    std::unique_ptr<streaming::Pin> pin_;
    size_t bytes_ = 0;
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<uint8_t> frame_;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

} // namespace

std::unique_ptr<FrameStream> OpenPinFrames(const std::string &, int width, int height, uint32_t)
{
    const int format = rgb24Format(width, height);
    auto frames = std::make_unique<PinFrames>();
    // Rows of these four widths need no padding (176 * 3 = 528, a multiple of four), so the
    // product is the whole frame. If open() fails, the destructor stops a pin that was already
    // opened.
    if (format < 0 || !frames->open(format, static_cast<size_t>(width) * height * 3))
        return nullptr;
    return frames;
}

} // namespace camera_outside
