#include "camera/storage/outside_libraries.h"

#include "platform/win32/modules.h"

#include <mutex>

namespace storage {
namespace {

template <typename Fn>
bool bind(HMODULE library, const char *name, Fn &slot)
{
    slot = reinterpret_cast<Fn>(win32::GetProcAddress(library, name));
    return slot != nullptr;
}

} // namespace

// Bound once it loads whole; a failed load is tried again by the next caller.
const TransferLibrary *transferLibrary()
{
    static std::mutex lock;
    static TransferLibrary calls;
    static bool bound = false;
    std::lock_guard guard(lock);
    if (!bound) {
        HMODULE library = win32::LoadLibraryA("RvcamDn.dll");
        const bool complete = library && bind(library, "BULK_Init", calls.Init) &&
                              bind(library, "BULK_Reset", calls.Reset) &&
                              bind(library, "BULK_CloseMedia", calls.CloseMedia) &&
                              bind(library, "BULK_SwitchMedia", calls.SwitchMedia) &&
                              bind(library, "BULK_GetSwitchMediaStatus", calls.GetSwitchMediaStatus) &&
                              bind(library, "BULK_GenerateRootFileHeaderTable", calls.GenerateRootFileHeaderTable) &&
                              bind(library, "BULK_GenerateFileHeaderTableByIdx", calls.GenerateFileHeaderTableByIdx) &&
                              bind(library, "BULK_GenerateFileHeaderTable", calls.GenerateFileHeaderTable) &&
                              bind(library, "BULK_GetCurrentFileHeader", calls.GetCurrentFileHeader) &&
                              bind(library, "BULK_GetFileHeader", calls.GetFileHeader) &&
                              bind(library, "BULK_GetFileByIdx", calls.GetFileByIdx) &&
                              bind(library, "BULK_GetNthChecksum", calls.GetNthChecksum) &&
                              bind(library, "BULK_Read", calls.Read) &&
                              bind(library, "BULK_AbortProcess", calls.AbortProcess) &&
                              bind(library, "BULK_DeleteFile", calls.DeleteFile) &&
                              bind(library, "BULK_FormatMemory", calls.FormatMemory) &&
                              bind(library, "BULK_GetTotalSpace", calls.GetTotalSpace) &&
                              bind(library, "BULK_GetFreeSpace", calls.GetFreeSpace) &&
                              bind(library, "BULK_GetFWVer", calls.GetFWVer);
        bound = complete;
    }
    return bound ? &calls : nullptr;
}

const JpegLibrary *jpegLibrary()
{
    static std::mutex lock;
    static JpegLibrary calls;
    static bool bound = false;
    std::lock_guard guard(lock);
    if (!bound) {
        HMODULE library = win32::LoadLibraryA("RvcamJp.dll");
        bound = library && bind(library, "JPEG_SaveBMPImg", calls.SaveBMPImg);
    }
    return bound ? &calls : nullptr;
}

} // namespace storage
