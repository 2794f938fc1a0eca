#pragma once

// The calls the storage library RvcamAp makes on the two libraries it loads
// by name: the transfer library RvcamDn, which moves directory tables and
// file contents over the camera's bulk connection, and the JPEG library
// RvcamJp's writer (its reader, JPEG_2Dib, is the TWAIN control's, in
// twain_libraries.h). The libraries (and their stand-ins) define these
// declarations; C linkage, plain names; "non-zero = success" unless a call
// says otherwise. RvcamAp binds them through the table at the end.

#include <cstdint>

#include "platform/win32/modules.h"

extern "C" {

// An opaque transfer handle; null from BULK_Init means failure.
typedef struct BulkDevice *BulkHandle;

BulkHandle BULK_Init(void);
int BULK_Reset(BulkHandle h);
int BULK_CloseMedia(BulkHandle h);
// Media 0 (on-board) or 1 (card) becomes current.
int BULK_SwitchMedia(BulkHandle h, int media);
// The current media, 255 when none.
int BULK_GetSwitchMediaStatus(BulkHandle h);
// Prepare a directory table: the root of the current media; the folder entry
// at an index of the prepared table (".." goes back to its parent); or a
// numbered table (0: the picture folder, the item table; 1: the root).
int BULK_GenerateRootFileHeaderTable(BulkHandle h);
int BULK_GenerateFileHeaderTableByIdx(BulkHandle h, int index);
int BULK_GenerateFileHeaderTable(BulkHandle h, int table);
// Byte size of the prepared table (0: none); its bytes then come from BULK_Read.
uint32_t BULK_GetCurrentFileHeader(BulkHandle h);
// Prepares a numbered table as above and starts its transfer; its size or 0.
uint32_t BULK_GetFileHeader(BulkHandle h, uint16_t table);
// Size of the file at an index of the prepared table, starting its transfer (0: failure).
uint32_t BULK_GetFileByIdx(BulkHandle h, int index);
uint32_t BULK_GetNthChecksum(BulkHandle h, int index);
// The next bytes of the running transfer, at most length; *got is set to the
// bytes delivered (a short packet may be padded up to the length asked).
int BULK_Read(BulkHandle h, void *buffer, uint32_t length, uint32_t *got);
int BULK_AbortProcess(BulkHandle h);
// Deletes the file at an index of the prepared table.
int BULK_DeleteFile(BulkHandle h, int index);
int BULK_FormatMemory(BulkHandle h);
uint32_t BULK_GetTotalSpace(BulkHandle h);
uint32_t BULK_GetFreeSpace(BulkHandle h);
uint32_t BULK_GetFWVer(BulkHandle h, uint32_t value);

// RvcamJp: writes a picture of 24-bit bottom-up rows (blue, green, red; each
// row padded to 4 bytes) as a JPEG file of the given quality (1..100); 1
// done, 0 failed.
int JPEG_SaveBMPImg(const char *path, int quality, int width, int height, const unsigned char *bits);

} // extern "C"

// The exports by name, each typed by its declaration above.
namespace storage::exports {
inline constexpr win32::Export<decltype(BULK_Init)> BULK_Init{"BULK_Init"};
inline constexpr win32::Export<decltype(BULK_Reset)> BULK_Reset{"BULK_Reset"};
inline constexpr win32::Export<decltype(BULK_CloseMedia)> BULK_CloseMedia{"BULK_CloseMedia"};
inline constexpr win32::Export<decltype(BULK_SwitchMedia)> BULK_SwitchMedia{"BULK_SwitchMedia"};
inline constexpr win32::Export<decltype(BULK_GetSwitchMediaStatus)> BULK_GetSwitchMediaStatus{
    "BULK_GetSwitchMediaStatus"};
inline constexpr win32::Export<decltype(BULK_GenerateRootFileHeaderTable)> BULK_GenerateRootFileHeaderTable{
    "BULK_GenerateRootFileHeaderTable"};
inline constexpr win32::Export<decltype(BULK_GenerateFileHeaderTableByIdx)> BULK_GenerateFileHeaderTableByIdx{
    "BULK_GenerateFileHeaderTableByIdx"};
inline constexpr win32::Export<decltype(BULK_GenerateFileHeaderTable)> BULK_GenerateFileHeaderTable{
    "BULK_GenerateFileHeaderTable"};
inline constexpr win32::Export<decltype(BULK_GetCurrentFileHeader)> BULK_GetCurrentFileHeader{
    "BULK_GetCurrentFileHeader"};
inline constexpr win32::Export<decltype(BULK_GetFileHeader)> BULK_GetFileHeader{"BULK_GetFileHeader"};
inline constexpr win32::Export<decltype(BULK_GetFileByIdx)> BULK_GetFileByIdx{"BULK_GetFileByIdx"};
inline constexpr win32::Export<decltype(BULK_GetNthChecksum)> BULK_GetNthChecksum{"BULK_GetNthChecksum"};
inline constexpr win32::Export<decltype(BULK_Read)> BULK_Read{"BULK_Read"};
inline constexpr win32::Export<decltype(BULK_AbortProcess)> BULK_AbortProcess{"BULK_AbortProcess"};
inline constexpr win32::Export<decltype(BULK_DeleteFile)> BULK_DeleteFile{"BULK_DeleteFile"};
inline constexpr win32::Export<decltype(BULK_FormatMemory)> BULK_FormatMemory{"BULK_FormatMemory"};
inline constexpr win32::Export<decltype(BULK_GetTotalSpace)> BULK_GetTotalSpace{"BULK_GetTotalSpace"};
inline constexpr win32::Export<decltype(BULK_GetFreeSpace)> BULK_GetFreeSpace{"BULK_GetFreeSpace"};
inline constexpr win32::Export<decltype(BULK_GetFWVer)> BULK_GetFWVer{"BULK_GetFWVer"};
inline constexpr win32::Export<decltype(JPEG_SaveBMPImg)> JPEG_SaveBMPImg{"JPEG_SaveBMPImg"};
} // namespace storage::exports
