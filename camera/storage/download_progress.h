#pragma once

// The progress block RvcamAp hands its caller's callback at every step, the
// file type codes and the library's result codes. The block's layout is the
// caller's contract, byte for byte.

#include <cstddef>
#include <cstdint>

extern "C" {

struct DownloadProgress {
    int32_t Abort;        // set by the callback: stop the running operation
    char OutputPath[260]; // set by the callback at status 1: where the file goes
    char Name[16];        // the current entry's name as text
    char CameraPath[512]; // "0:\" then each folder name and a backslash
    uint16_t Status;      // a StorageStatus value
    uint16_t Media;       // 0 on-board, 1 card
    uint16_t wImgType;    // DSC_IMGTYPE_ code of the current file
    uint16_t Reserved;    // zero
    uint32_t ValidFiles;  // valid files found by the scan
    uint32_t FileCounter; // 1 at creation, one more after each file handled
    uint32_t BytesRead;   // bytes of the running transfer read so far
    uint32_t FileSize;    // the current file's size (after the scan: the picture folder's table size)
    uint32_t ErrorCode;   // a StorageError value
    uint32_t Checksum;    // the current file's checksum from the camera
    int32_t Skip;         // set by the callback at status 1: skip the file
    uint32_t TotalBytes;  // the scanned files' sizes, each up to a multiple of 512
    uint32_t BytesDone;   // file contents read since the walk began
    uint32_t BlockSize;   // bytes the last read block returned
};

// Called on the caller's thread after every block read and at each status change.
typedef void (*DownloadCallback)(void *value, DownloadProgress *progress);
}

static_assert(sizeof(DownloadProgress) == 840);
static_assert(offsetof(DownloadProgress, OutputPath) == 4);
static_assert(offsetof(DownloadProgress, Name) == 264);
static_assert(offsetof(DownloadProgress, CameraPath) == 280);
static_assert(offsetof(DownloadProgress, Status) == 792);
static_assert(offsetof(DownloadProgress, Media) == 794);
static_assert(offsetof(DownloadProgress, wImgType) == 796);
static_assert(offsetof(DownloadProgress, ValidFiles) == 800);
static_assert(offsetof(DownloadProgress, FileCounter) == 804);
static_assert(offsetof(DownloadProgress, BytesRead) == 808);
static_assert(offsetof(DownloadProgress, FileSize) == 812);
static_assert(offsetof(DownloadProgress, ErrorCode) == 816);
static_assert(offsetof(DownloadProgress, Checksum) == 820);
static_assert(offsetof(DownloadProgress, Skip) == 824);
static_assert(offsetof(DownloadProgress, TotalBytes) == 828);
static_assert(offsetof(DownloadProgress, BytesDone) == 832);
static_assert(offsetof(DownloadProgress, BlockSize) == 836);

namespace storage {

enum StorageStatus : uint16_t {
    StatusScanning = 0,
    StatusFileBegins = 1,
    StatusData = 2,
    StatusFileSaved = 3,
    StatusFileSkipped = 4,
    StatusReadingTable = 8,
    StatusError = 10,
};

enum StorageError : int {
    ErrorNone = 0,
    ErrorArguments = 1,
    ErrorNoTransfer = 2,
    ErrorFile = 8, // a file of size 0 or beyond the media, a failed abort, memory short
    ErrorAborted = 9,
    ErrorOutput = 14, // the output cannot be written (also: the encoder failed)
    ErrorType = 21,
    ErrorDirectory = 22, // a directory that cannot be prepared, or a path too long or deep
    ErrorRead = 23,      // a read that failed or delivered nothing
    ErrorRawWork = 24,   // the RAW work bitmap missing, bad or not resizable
    ErrorFormat = 25,
};

// DSC_IMGTYPE_ codes.
constexpr uint16_t DSC_IMGTYPE_VDO_CLIP = 17;
constexpr uint16_t DSC_IMGTYPE_QDB = 18;
constexpr uint16_t DSC_IMGTYPE_LORES = 19;
constexpr uint16_t DSC_IMGTYPE_HIRES = 20;
constexpr uint16_t DSC_IMGTYPE_RAWDATA = 21;
constexpr uint16_t DSC_IMGTYPE_AUDIO = 22;
constexpr uint16_t DSC_IMGTYPE_OTHER = 23;

} // namespace storage
