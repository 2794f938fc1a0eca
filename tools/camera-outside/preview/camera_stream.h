#pragma once

// A camera's frames for the shared preview, as a capture graph gets them:
// the video input device whose friendly name is the preview's description,
// found through the system device enumerator, its filter bound from the
// moniker, and that filter's capture stream run for the stream's life.
// Frames come converted to the preview's size and layout.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace camera_outside {

class CameraStream {
public:
    // Null when no video input device has that name or its stream does not
    // start.
    static std::unique_ptr<CameraStream> Open(const std::string &description, int width, int height);
    ~CameraStream();
    CameraStream(const CameraStream &) = delete;
    CameraStream &operator=(const CameraStream &) = delete;

    // The newest frame as width x height packed bottom-up rows of blue,
    // green, red; false when the camera gives none (gone, or no first frame
    // within a few seconds).
    bool Latest(std::vector<uint8_t> &pixels);

private:
    struct Parts;
    CameraStream(std::unique_ptr<Parts> parts, int width, int height);

    std::unique_ptr<Parts> parts_;
    int width_;
    int height_;
};

// A top-down frame of 0xAARRGGBB pixels into packed bottom-up blue-green-red
// rows of width x height, each output pixel taken from the nearest source
// pixel; empty for an empty frame.
std::vector<uint8_t> ToPreviewPixels(const std::vector<uint32_t> &frame, int frameWidth, int frameHeight, int width,
                                     int height);

} // namespace camera_outside

#pragma GCC visibility pop
