#pragma once

// The calls RvcamAp makes on the two outside libraries it loads by name: the
// transfer library RvcamDn, which moves directory tables and file contents
// over the camera's bulk connection, and the JPEG library RvcamJp. C linkage,
// plain names; "non-zero = success" unless a call says otherwise.

#include <cstdint>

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

// Writes a picture of 24-bit bottom-up rows (blue, green, red; each row padded
// to 4 bytes) as a JPEG file of the given quality (1..100); 1 done, 0 failed.
int JPEG_SaveBMPImg(const char *path, int quality, int width, int height, const unsigned char *bits);
// A packed 24-bit DIB in movable global memory of the decoded file, or null.
void *JPEG_2Dib(const char *path);
}
