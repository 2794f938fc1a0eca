#pragma once

// The storage library's declarations, which the TWAIN control binds by name,
// and the progress states and file kinds the control acts on.

#include "camera/storage/download_progress.h"
#include "camera/storage/knppcapi.h"

namespace twain {

constexpr uint16_t ProgressScanning = storage::StatusScanning;
constexpr uint16_t ProgressFileBegins = storage::StatusFileBegins;
constexpr uint16_t ProgressFileSaved = storage::StatusFileSaved;
constexpr uint16_t KindClip = storage::DSC_IMGTYPE_VDO_CLIP;
constexpr uint16_t KindRaw = storage::DSC_IMGTYPE_RAWDATA;
constexpr uint16_t KindAudio = storage::DSC_IMGTYPE_AUDIO;
// The walk's result when the user stopped it.
constexpr int DownloadAborted = storage::ErrorAborted;

} // namespace twain
