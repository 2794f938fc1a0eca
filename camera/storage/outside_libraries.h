#pragma once

// The outside libraries RvcamAp calls, loaded by name through the module
// loader once per process and never freed, their calls bound through their
// contract's table.

#include "camera/contracts/storage_libraries.h"

namespace storage {

struct TransferLibrary {
    decltype(&BULK_Init) Init;
    decltype(&BULK_Reset) Reset;
    decltype(&BULK_CloseMedia) CloseMedia;
    decltype(&BULK_SwitchMedia) SwitchMedia;
    decltype(&BULK_GetSwitchMediaStatus) GetSwitchMediaStatus;
    decltype(&BULK_GenerateRootFileHeaderTable) GenerateRootFileHeaderTable;
    decltype(&BULK_GenerateFileHeaderTableByIdx) GenerateFileHeaderTableByIdx;
    decltype(&BULK_GenerateFileHeaderTable) GenerateFileHeaderTable;
    decltype(&BULK_GetCurrentFileHeader) GetCurrentFileHeader;
    decltype(&BULK_GetFileHeader) GetFileHeader;
    decltype(&BULK_GetFileByIdx) GetFileByIdx;
    decltype(&BULK_GetNthChecksum) GetNthChecksum;
    decltype(&BULK_Read) Read;
    decltype(&BULK_AbortProcess) AbortProcess;
    decltype(&BULK_DeleteFile) DeleteFile;
    decltype(&BULK_FormatMemory) FormatMemory;
    decltype(&BULK_GetTotalSpace) GetTotalSpace;
    decltype(&BULK_GetFreeSpace) GetFreeSpace;
    decltype(&BULK_GetFWVer) GetFWVer;
};

struct JpegLibrary {
    decltype(&JPEG_SaveBMPImg) SaveBMPImg;
};

// Null when the library or one of its calls is missing.
const TransferLibrary *LoadTransferLibrary();
const JpegLibrary *LoadJpegLibrary();

} // namespace storage
