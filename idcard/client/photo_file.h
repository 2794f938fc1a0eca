#pragma once

#include <cstdint>
#include <span>

namespace krd45 {

// Replaces the chip photo file named by the KRD45_PHOTO_PATH setting with
// the photo's bytes, readable by the owner alone. Without the setting nothing
// is written. False when the file could not be written; the old file then
// stays as it was.
bool WritePhotoFile(std::span<const uint8_t> photo);

} // namespace krd45
