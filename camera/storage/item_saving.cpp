// Saving a downloaded item where the caller says.

#include "storage_context.h"

#include "win32/files.h"

#include <cstring>

namespace storage {
namespace {

// Writes the whole item; a file left half written is removed.
bool writeItem(const char *path, const uint8_t *data, uint32_t size)
{
    const HANDLE file = win32::CreateFileA(path, GENERIC_WRITE, win32::FILE_SHARE_READ | win32::FILE_SHARE_WRITE,
                                           nullptr, win32::CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL | win32::FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool whole = win32::WriteFile(file, data, size, &written, nullptr) && written == size;
    const bool closed = win32::CloseHandle(file);
    if (whole && closed)
        return true;
    win32::DeleteFileA(path);
    return false;
}

} // namespace

int StorageContext::processItem(int type, uint32_t size, const uint8_t *data, const char *outputPath)
{
    if (!data || size == 0 || !outputPath || !*outputPath || strnlen(outputPath, 260) == 260)
        return errorArguments;
    if (type != 0 && (type < DSC_IMGTYPE_VDO_CLIP || type > DSC_IMGTYPE_OTHER))
        return errorType;
    if (type == DSC_IMGTYPE_RAWDATA)
        return errorRawWork; // the RAW conversion comes with the picture helpers
    return writeItem(outputPath, data, size) ? errorNone : errorOutput;
}

} // namespace storage
