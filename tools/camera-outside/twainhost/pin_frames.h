#pragma once

// The camera's frames straight from its minidriver's capture pin, for the
// shared preview while the capture filters give no stream of their own:
// the pin opened in RGB24 at the preview's size and read without pause on
// a thread of its own, as a running capture graph reads it, so that the
// driver's still handshake always finds a frame to take.

#include <memory>
#include <string>

#include "shared_preview.h"

namespace camera_outside {

// Null when no started camera of the camera's hardware id is there or its
// pin has no RGB24 format of that size.
std::unique_ptr<FrameStream> OpenPinFrames(const std::string &description, int width, int height, uint32_t fourCc);

} // namespace camera_outside
