#pragma once

// The storage library's calls and progress block as the TWAIN control uses
// them. The block's layout is the storage library's, byte for byte; this
// header gives way to the library's own once both build in one tree.

#include <cstddef>
#include <cstdint>

extern "C" {

struct DownloadProgress {
    int32_t Abort;
    char OutputPath[260];
    char Name[16];
    char CameraPath[512];
    uint16_t Status;
    uint16_t Media;
    uint16_t wImgType;
    uint16_t Reserved;
    uint32_t ValidFiles;
    uint32_t FileCounter;
    uint32_t BytesRead;
    uint32_t FileSize;
    uint32_t ErrorCode;
    uint32_t Checksum;
    int32_t Skip;
    uint32_t TotalBytes;
    uint32_t BytesDone;
    uint32_t BlockSize;
};

using DownloadCallback = void (*)(void *value, DownloadProgress *progress);
using StorageHandle = void *;

using KNPPCAPI_NewInit_t = StorageHandle(DownloadCallback callback, void *value);
using KNPPCAPI_Reset_t = int(StorageHandle storage);
using KNPPCAPI_Download_t = int(StorageHandle storage);
using KNPPCAPI_DownloadAll_t = int(StorageHandle storage);

} // extern "C"

static_assert(sizeof(DownloadProgress) == 840);
static_assert(offsetof(DownloadProgress, Name) == 264);
static_assert(offsetof(DownloadProgress, CameraPath) == 280);
static_assert(offsetof(DownloadProgress, Status) == 792);
static_assert(offsetof(DownloadProgress, Skip) == 824);

namespace twain {

// Progress states and file kinds the control acts on.
constexpr uint16_t progressScanning = 0;
constexpr uint16_t progressFileBegins = 1;
constexpr uint16_t progressFileSaved = 3;
constexpr uint16_t kindClip = 17;
constexpr uint16_t kindRaw = 21;
constexpr uint16_t kindAudio = 22;
// The walk's result when the user stopped it.
constexpr int downloadAborted = 9;

} // namespace twain
