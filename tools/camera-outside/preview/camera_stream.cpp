/*
 * Finds a video input device by its friendly name, runs its capture stream and hands out frames
 * resized to the size asked for. Open walks the device enumerator, binds the matching filter and
 * starts its stream; Latest polls that stream and passes each frame through ToPreviewPixels. The
 * object model is entered in Open and left when Parts is destroyed, so a CameraStream should be
 * opened and destroyed on the same thread.
 */
#include "tools/camera-outside/preview/camera_stream.h"

#include <QString>

#include <chrono>
#include <optional>
#include <thread>

#include "platform/com/apartment.h"
#include "platform/com/variant.h"
#include "platform/core/codepage.h"
#include "platform/filters/graph.h"
#include "platform/filters/interfaces.h"

namespace camera_outside {
namespace {

using com::Ptr;

// The friendly name of the moniker's device; none when it has none.
std::optional<std::string> FriendlyName(filters::IMoniker &moniker)
{
    Ptr<filters::IPropertyBag> bag;
    if (com::FAILED(moniker.BindToStorage(nullptr, nullptr, filters::IPropertyBag::Iid, bag.PutVoid())))
        return std::nullopt;
    com::VARIANT name;
    com::VariantInit(&name);
    std::optional<std::string> text;
    // The text is copied out here because VariantClear below frees the string it came from.
    if (com::SUCCEEDED(bag->Read(u"FriendlyName", &name, nullptr)) && name.vt == com::VT_BSTR)
        text = core::ToAnsi(QString::fromUtf16(name.bstrVal, com::SysStringLen(name.bstrVal))).toStdString();
    com::VariantClear(&name);
    return text;
}

// The filter of the video input device of that name.
Ptr<filters::IBaseFilter> FindFilter(const std::string &description)
{
    Ptr<filters::ICreateDevEnum> devices;
    Ptr<filters::IEnumMoniker> monikers;
    // An empty category gives S_FALSE, a success code, and no enumerator, so the result is
    // compared with S_OK.
    if (com::FAILED(com::CoCreateInstance(filters::CLSID_SystemDeviceEnum, nullptr, com::CLSCTX_INPROC_SERVER,
                                          filters::ICreateDevEnum::Iid, devices.PutVoid())) ||
        devices->CreateClassEnumerator(filters::CLSID_VideoInputDeviceCategory, monikers.Put(), 0) != com::S_OK ||
        !monikers)
        return {};
    Ptr<filters::IMoniker> moniker;
    while (monikers->Next(1, moniker.Put(), nullptr) == com::S_OK) {
        // A device without a name yields nullopt, which equals no description, so it is passed
        // over.
        if (FriendlyName(*moniker.get()) != description)
            continue;
        Ptr<filters::IBaseFilter> filter;
        // The first match ends the search even when binding fails; the filter is then empty and
        // Open returns null.
        moniker->BindToObject(nullptr, nullptr, filters::IBaseFilter::Iid, filter.PutVoid());
        return filter;
    }
    return {};
}

} // namespace

struct CameraStream::Parts {
    bool apartment = false;
    Ptr<filters::ICaptureStream> stream;

    // Members are destroyed only after this body, so the stream is reset by hand to release it
    // before CoUninitialize.
    ~Parts()
    {
        if (stream)
            stream->Stop();
        stream.Reset();
        if (apartment)
            com::CoUninitialize();
    }
};

CameraStream::CameraStream(std::unique_ptr<Parts> parts, int width, int height)
    : parts_(std::move(parts)), width_(width), height_(height)
{
}

CameraStream::~CameraStream() = default;

std::unique_ptr<CameraStream> CameraStream::Open(const std::string &description, int width, int height)
{
    auto parts = std::make_unique<Parts>();
    // The preview's thread enters the object model for the stream's life.
    parts->apartment = com::SUCCEEDED(com::CoInitialize(nullptr));
    // Declared after parts, so on a failed return the filter is released before Parts leaves the
    // object model.
    const Ptr<filters::IBaseFilter> filter = FindFilter(description);
    if (!filter || com::FAILED(filter->QueryInterface(filters::ICaptureStream::Iid, parts->stream.PutVoid())) ||
        com::FAILED(parts->stream->Start()))
        return nullptr;
    return std::unique_ptr<CameraStream>(new CameraStream(std::move(parts), width, height));
}

bool CameraStream::Latest(std::vector<uint8_t> &pixels)
{
    // The first frame of a stream just started is a few frame times away.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    filters::VideoFrame frame;
    for (;;) {
        // A success code other than S_OK means no frame yet and is retried every 5 ms until the
        // deadline; a failure ends the wait at once.
        const com::HRESULT result = parts_->stream->Read(&frame);
        if (result == com::S_OK)
            break;
        if (com::FAILED(result) || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pixels = ToPreviewPixels(frame.pixels, frame.width, frame.height, width_, height_);
    return !pixels.empty();
}

std::vector<uint8_t> ToPreviewPixels(const std::vector<uint32_t> &frame, int frameWidth, int frameHeight, int width,
                                     int height)
{
    if (frameWidth <= 0 || frameHeight <= 0 || width <= 0 || height <= 0 ||
        frame.size() < static_cast<size_t>(frameWidth) * static_cast<size_t>(frameHeight))
        return {};
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        // Row y of the output, counted from the bottom, is the picture's
        // row height - 1 - y from the top.
        const int from = static_cast<int>(static_cast<int64_t>(height - 1 - y) * frameHeight / height);
        // With 480 source rows and height 240, y = 0 reads row 239 * 480 / 240 = 478 and y = 239
        // reads row 0, so the index stays below frameHeight.
        const uint32_t *row = frame.data() + static_cast<size_t>(from) * static_cast<size_t>(frameWidth);
        uint8_t *out = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[static_cast<int64_t>(x) * frameWidth / width];
            // The casts keep the low byte: 0xFF102030 is stored as 0x30, 0x20, 0x10, and the alpha
            // is dropped.
            out[x * 3] = static_cast<uint8_t>(p);
            out[x * 3 + 1] = static_cast<uint8_t>(p >> 8);
            out[x * 3 + 2] = static_cast<uint8_t>(p >> 16);
        }
    }
    return pixels;
}

} // namespace camera_outside
