/*
 * Resolves the calls of the transfer and JPEG libraries at run time and hands out pointers to
 * filled call tables. Each loader keeps its table, bound flag and mutex as function statics, so
 * the first successful call does the binding and later calls return the same table. The two
 * loaders share no state, so a missing JPEG library does not stop the transfer library from
 * loading.
 */
#include "camera/storage/outside_libraries.h"

#include "platform/win32/modules.h"

#include <mutex>

namespace storage {

// Bound once it loads whole; a failed load is tried again by the next caller.
const TransferLibrary *LoadTransferLibrary()
{
    // The mutex covers the flag and the table together, so two threads arriving at once cannot
    // both bind or see a half-filled table.
    static std::mutex lock;
    static TransferLibrary calls;
    static bool bound = false;
    std::lock_guard guard(lock);
    if (!bound) {
        HMODULE library = win32::LoadLibraryA("RvcamDn.dll");
        // The chain stops at the first call that does not bind, so after a failure some pointers
        // may be set and others null. A call added to TransferLibrary needs its line here too, or
        // its pointer stays null while the load still counts as complete.
        const bool complete =
            library && win32::Bind(library, exports::BULK_Init, calls.Init) &&
            win32::Bind(library, exports::BULK_Reset, calls.Reset) &&
            win32::Bind(library, exports::BULK_CloseMedia, calls.CloseMedia) &&
            win32::Bind(library, exports::BULK_SwitchMedia, calls.SwitchMedia) &&
            win32::Bind(library, exports::BULK_GetSwitchMediaStatus, calls.GetSwitchMediaStatus) &&
            win32::Bind(library, exports::BULK_GenerateRootFileHeaderTable, calls.GenerateRootFileHeaderTable) &&
            win32::Bind(library, exports::BULK_GenerateFileHeaderTableByIdx, calls.GenerateFileHeaderTableByIdx) &&
            win32::Bind(library, exports::BULK_GenerateFileHeaderTable, calls.GenerateFileHeaderTable) &&
            win32::Bind(library, exports::BULK_GetCurrentFileHeader, calls.GetCurrentFileHeader) &&
            win32::Bind(library, exports::BULK_GetFileHeader, calls.GetFileHeader) &&
            win32::Bind(library, exports::BULK_GetFileByIdx, calls.GetFileByIdx) &&
            win32::Bind(library, exports::BULK_GetNthChecksum, calls.GetNthChecksum) &&
            win32::Bind(library, exports::BULK_Read, calls.Read) &&
            win32::Bind(library, exports::BULK_AbortProcess, calls.AbortProcess) &&
            win32::Bind(library, exports::BULK_DeleteFile, calls.DeleteFile) &&
            win32::Bind(library, exports::BULK_FormatMemory, calls.FormatMemory) &&
            win32::Bind(library, exports::BULK_GetTotalSpace, calls.GetTotalSpace) &&
            win32::Bind(library, exports::BULK_GetFreeSpace, calls.GetFreeSpace) &&
            win32::Bind(library, exports::BULK_GetFWVer, calls.GetFWVer);
        bound = complete;
    }
    // The table is static, so callers may keep a reference to it, as StorageContext does.
    return bound ? &calls : nullptr;
}

const JpegLibrary *LoadJpegLibrary()
{
    static std::mutex lock;
    static JpegLibrary calls;
    static bool bound = false;
    std::lock_guard guard(lock);
    if (!bound) {
        HMODULE library = win32::LoadLibraryA("RvcamJp.dll");
        bound = library && win32::Bind(library, exports::JPEG_SaveBMPImg, calls.SaveBMPImg);
    }
    return bound ? &calls : nullptr;
}

} // namespace storage
