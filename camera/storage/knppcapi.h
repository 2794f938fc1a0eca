#pragma once

// RvcamAp's exports: the storage handle over the camera's own memory. C
// linkage, plain names, bound by a program through the table at the end; a null or bad argument never reaches the camera.
// Media is 0 (on-board) or 1 (card); n counts the valid files of the media's
// scanned picture folder from 0, in table order.

#include <cstdint>

#include "camera/storage/download_progress.h"
#include "platform/win32/modules.h"

extern "C" {

typedef void *StorageHandle;

// Scans the on-board memory's picture folder; null when the camera cannot be reached.
StorageHandle KNPPCAPI_NewInit(DownloadCallback callback, void *value);
// 0, or 1 for a null handle.
int KNPPCAPI_Reset(StorageHandle h);
// The walk up to and with the picture folder of the root / of every folder: a storage error code.
int KNPPCAPI_Download(StorageHandle h);
int KNPPCAPI_DownloadAll(StorageHandle h);
// The valid file of that name (a path's file part), saved at that path: 1, else 0.
int KNPPCAPI_DownloadOneFileByName(StorageHandle h, int media, const char *name);
// The item's size, with its bytes in the buffer when it fits; 0 on failure.
uint32_t KNPPCAPI_DownloadItem(StorageHandle h, int media, int n, void *buffer, uint32_t size, int16_t *type);
// 0, 1 (bad arguments), 14 (cannot write), 21 (type) or 24 (RAW work bitmap).
int KNPPCAPI_ProcessItem(StorageHandle h, int16_t type, uint32_t size, const void *data, const char *path);
int KNPPCAPI_AbortProcess(StorageHandle h);
// The transfer library's result, or 0; the kept table and counts follow.
int KNPPCAPI_DeleteFile(StorageHandle h, int media, int n);
int KNPPCAPI_DeleteByName(StorageHandle h, int media, const char *name);
// The transfer library's non-zero result, or 0; the media's counts become 0.
int KNPPCAPI_FormatMemory(StorageHandle h, int media);
// 0 formatted, 25 the format failed, 1 null handle.
int KNPPCAPI_EraseAllFile(StorageHandle h, int media);
uint32_t KNPPCAPI_GetTotalSpace(StorageHandle h, int media);
uint32_t KNPPCAPI_GetFreeSpace(StorageHandle h, int media);
// The scanned files' sizes, each up to a multiple of 512; 0 on bad input.
uint32_t KNPPCAPI_GetTotalFileSize(StorageHandle h, int media);
int KNPPCAPI_GetFileCount(StorageHandle h, int media);
// Counts by kind: result 0, or 1 on bad input (count untouched).
int KNPPCAPI_GetNumVdoClip(StorageHandle h, int *count, int media);
int KNPPCAPI_GetNumLQImg(StorageHandle h, int *count, int media);
int KNPPCAPI_GetNumHQImg(StorageHandle h, int *count, int media);
int KNPPCAPI_GetNumSuperHQImg(StorageHandle h, int *count, int media);
int KNPPCAPI_GetNumAudio(StorageHandle h, int *count, int media);
// Copies the n-th valid file's 32-byte entry: 1, or 0.
int KNPPCAPI_GetFatEntry(StorageHandle h, int media, int n, void *entry);
// 1 when the media is already current, else the transfer library's result; 0 on bad input.
int KNPPCAPI_SwitchMedia(StorageHandle h, int media);
// The transfer library's; 255 without a transfer handle.
int KNPPCAPI_GetSwitchMediaStatus(StorageHandle h);
// Prepares the item table: 1 or the transfer library's result; 0 for a null handle.
int KNPPCAPI_GenerateFileTable(StorageHandle h);
// A numbered table's size; its bytes in the buffer when it holds them (0 when that read failed).
uint32_t KNPPCAPI_GetFileTable(StorageHandle h, uint16_t table, unsigned long size, void *buffer);
uint32_t KNPPCAPI_GetFWVer(StorageHandle h, uint32_t value);
// Sets the progress block's camera path (at most 511 characters): 1, or 0.
int KNPPCAPI_SetDownloadPath(StorageHandle h, const char *text);
// The checksum table and its count, which no operation fills.
const uint32_t *KNPPCAPI_GetAllChkSum(StorageHandle h, int *count);
}

// The exports by name, each typed by its declaration above.
namespace storage::exports {
inline constexpr win32::Export<decltype(KNPPCAPI_NewInit)> NewInit{"KNPPCAPI_NewInit"};
inline constexpr win32::Export<decltype(KNPPCAPI_Reset)> Reset{"KNPPCAPI_Reset"};
inline constexpr win32::Export<decltype(KNPPCAPI_Download)> Download{"KNPPCAPI_Download"};
inline constexpr win32::Export<decltype(KNPPCAPI_DownloadAll)> DownloadAll{"KNPPCAPI_DownloadAll"};
inline constexpr win32::Export<decltype(KNPPCAPI_DownloadOneFileByName)> DownloadOneFileByName{
    "KNPPCAPI_DownloadOneFileByName"};
inline constexpr win32::Export<decltype(KNPPCAPI_DownloadItem)> DownloadItem{"KNPPCAPI_DownloadItem"};
inline constexpr win32::Export<decltype(KNPPCAPI_ProcessItem)> ProcessItem{"KNPPCAPI_ProcessItem"};
inline constexpr win32::Export<decltype(KNPPCAPI_AbortProcess)> AbortProcess{"KNPPCAPI_AbortProcess"};
inline constexpr win32::Export<decltype(KNPPCAPI_DeleteFile)> DeleteFile{"KNPPCAPI_DeleteFile"};
inline constexpr win32::Export<decltype(KNPPCAPI_DeleteByName)> DeleteByName{"KNPPCAPI_DeleteByName"};
inline constexpr win32::Export<decltype(KNPPCAPI_FormatMemory)> FormatMemory{"KNPPCAPI_FormatMemory"};
inline constexpr win32::Export<decltype(KNPPCAPI_EraseAllFile)> EraseAllFile{"KNPPCAPI_EraseAllFile"};
inline constexpr win32::Export<decltype(KNPPCAPI_GetTotalSpace)> GetTotalSpace{"KNPPCAPI_GetTotalSpace"};
inline constexpr win32::Export<decltype(KNPPCAPI_GetFreeSpace)> GetFreeSpace{"KNPPCAPI_GetFreeSpace"};
inline constexpr win32::Export<decltype(KNPPCAPI_GetTotalFileSize)> GetTotalFileSize{"KNPPCAPI_GetTotalFileSize"};
inline constexpr win32::Export<decltype(KNPPCAPI_GetFileCount)> GetFileCount{"KNPPCAPI_GetFileCount"};
inline constexpr win32::Export<decltype(KNPPCAPI_GetNumVdoClip)> GetNumVdoClip{"KNPPCAPI_GetNumVdoClip"};
inline constexpr win32::Export<decltype(KNPPCAPI_GetNumLQImg)> GetNumLQImg{"KNPPCAPI_GetNumLQImg"};
inline constexpr win32::Export<decltype(KNPPCAPI_GetNumHQImg)> GetNumHQImg{"KNPPCAPI_GetNumHQImg"};
inline constexpr win32::Export<decltype(KNPPCAPI_GetNumSuperHQImg)> GetNumSuperHQImg{"KNPPCAPI_GetNumSuperHQImg"};
inline constexpr win32::Export<decltype(KNPPCAPI_GetNumAudio)> GetNumAudio{"KNPPCAPI_GetNumAudio"};
inline constexpr win32::Export<decltype(KNPPCAPI_GetFatEntry)> GetFatEntry{"KNPPCAPI_GetFatEntry"};
inline constexpr win32::Export<decltype(KNPPCAPI_SwitchMedia)> SwitchMedia{"KNPPCAPI_SwitchMedia"};
inline constexpr win32::Export<decltype(KNPPCAPI_GetSwitchMediaStatus)> GetSwitchMediaStatus{
    "KNPPCAPI_GetSwitchMediaStatus"};
inline constexpr win32::Export<decltype(KNPPCAPI_GenerateFileTable)> GenerateFileTable{"KNPPCAPI_GenerateFileTable"};
inline constexpr win32::Export<decltype(KNPPCAPI_GetFileTable)> GetFileTable{"KNPPCAPI_GetFileTable"};
inline constexpr win32::Export<decltype(KNPPCAPI_GetFWVer)> GetFWVer{"KNPPCAPI_GetFWVer"};
inline constexpr win32::Export<decltype(KNPPCAPI_SetDownloadPath)> SetDownloadPath{"KNPPCAPI_SetDownloadPath"};
inline constexpr win32::Export<decltype(KNPPCAPI_GetAllChkSum)> GetAllChkSum{"KNPPCAPI_GetAllChkSum"};
} // namespace storage::exports
