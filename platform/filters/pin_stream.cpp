#include "platform/filters/pin_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "platform/filters/property_filter.h"
#include "platform/kernel/interfaces.h"
#include "platform/kernel/machine.h"
#include "platform/streaming/capture_host.h"
#include "platform/streaming/ks.h"

namespace filters {

namespace {

constexpr ULONG CaptureStream = 0;

unsigned long StrideOf(int width) { return (24ul * unsigned(width) + 31) / 32 * 4; }

// The started adapter of the device the path names; none once it is gone.
streaming::Adapter *AdapterBehind(kernel::Machine &machine, std::u16string_view path)
{
    const auto opened = machine.Interfaces().Resolve(path);
    if (!opened)
        return nullptr;
    for (streaming::Adapter *adapter : streaming::Adapter::All())
        if (adapter->PhysicalDevice() == opened->physicalDevice && adapter->Started())
            return adapter;
    return nullptr;
}

// The result of a failed status; a success that did not do its work
// counts as a failure.
HRESULT FailureOf(NTSTATUS status) { return ResultOf(NT_SUCCESS(status) ? STATUS_UNSUCCESSFUL : status); }

} // namespace

PinStream::PinStream(std::u16string path) : path_(std::move(path)) {}

PinStream::~PinStream() { StopStream(); }

bool PinStream::AdapterLives() const
{
    const std::vector<streaming::Adapter *> all = streaming::Adapter::All();
    return std::find(all.begin(), all.end(), adapter_) != all.end();
}

HRESULT PinStream::StartStream()
{
    const std::lock_guard lock(control_);
    if (pin_) {
        // Running, or ended by a failed read until it is stopped.
        const std::lock_guard frames(frameLock_);
        return failure_;
    }
    kernel::Machine *machine = kernel::Machine::CurrentOrNone();
    adapter_ = machine != nullptr ? AdapterBehind(*machine, path_) : nullptr;
    if (adapter_ == nullptr)
        return ResultOf(STATUS_DEVICE_REMOVED);
    const std::vector<std::vector<uint8_t>> ranges = streaming::Rgb24Ranges(*adapter_, CaptureStream);
    if (ranges.empty())
        return ResultOf(STATUS_NO_MATCH);
    if (!host_)
        host_ = std::make_unique<streaming::CaptureHost>("filtergraph");
    NTSTATUS status = STATUS_UNSUCCESSFUL;
    std::vector<uint8_t> format;
    pin_ = host_->OpenRunning(adapter_, CaptureStream, ranges.front(), format, status);
    if (!pin_)
        return FailureOf(status);
    KS_DATAFORMAT_VIDEOINFOHEADER opened;
    std::memcpy(&opened, format.data(), sizeof opened);
    const KS_BITMAPINFOHEADER &bitmap = opened.VideoInfoHeader.bmiHeader;
    const Picture picture{bitmap.biWidth, std::abs(bitmap.biHeight), bitmap.biHeight > 0};
    // A read smaller than the picture is refused.
    const unsigned long bytes = std::max<unsigned long>(bitmap.biSizeImage,
                                                        StrideOf(picture.width) * unsigned(picture.height));
    {
        const std::lock_guard frames(frameLock_);
        latest_ = {};
        arrived_ = false;
        failure_ = com::S_OK;
    }
    stopping_ = false;
    worker_ = std::thread([this, bytes, picture] { Stream(bytes, picture); });
    return com::S_OK;
}

HRESULT PinStream::StopStream()
{
    const std::lock_guard lock(control_);
    if (!pin_)
        return com::S_OK;
    const bool lives = AdapterLives();
    stopping_ = true;
    // The stop ends the read the worker waits for.
    if (lives)
        pin_->SetState(KSSTATE_STOP);
    worker_.join();
    // The adapter may have gone with its device before the filter was let
    // go, and its stream with it.
    if (!lives)
        pin_->Abandon();
    pin_.reset();
    return com::S_OK;
}

HRESULT PinStream::ReadFrame(VideoFrame &frame)
{
    const std::lock_guard lock(frameLock_);
    if (com::FAILED(failure_))
        return failure_;
    if (!arrived_)
        return com::S_FALSE;
    frame = latest_;
    return com::S_OK;
}

void PinStream::Stream(unsigned long bytes, Picture picture)
{
    const unsigned long stride = StrideOf(picture.width);
    const size_t pixels = size_t(picture.width) * size_t(picture.height);
    while (!stopping_) {
        const std::unique_ptr<streaming::Read> read = pin_->StartRead(ULONG(bytes));
        const NTSTATUS status = read->Wait();
        if (stopping_)
            return;
        if (!NT_SUCCESS(status)) {
            const std::lock_guard lock(frameLock_);
            failure_ = FailureOf(status);
            return;
        }
        // A camera may complete a read with no picture (its first frame
        // after the pin opens, say); the next read brings one.
        const std::span<const uint8_t> data = read->data();
        if (data.size() < size_t(stride) * size_t(picture.height))
            continue;
        VideoFrame frame{picture.width, picture.height, std::vector<uint32_t>(pixels)};
        for (int y = 0; y < picture.height; ++y) {
            const uint8_t *row = data.data() + size_t(picture.bottomUp ? picture.height - 1 - y : y) * stride;
            uint32_t *out = frame.pixels.data() + size_t(y) * size_t(picture.width);
            for (int x = 0; x < picture.width; ++x, row += 3)
                out[x] = 0xFF000000u | uint32_t(row[2]) << 16 | uint32_t(row[1]) << 8 | row[0];
        }
        const std::lock_guard lock(frameLock_);
        latest_ = std::move(frame);
        arrived_ = true;
    }
}

} // namespace filters
