// The picture files the library reads as arbitrary bytes: a RAW file from
// the camera decoded into a work bitmap, and a bitmap file loaded into a
// packed DIB. Nothing is read past either, and every block is freed.

#include "camera/storage/bitmap_file.h"
#include "camera/storage/raw_picture.h"
#include "platform/win32/files.h"
#include "platform/win32/folders.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::filesystem::path drive = [] {
        const auto folder = std::filesystem::temp_directory_path() / ("picture-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        win32::SetDriveFolder('C', folder);
        return folder;
    }();
    (void)drive;
    const std::vector<uint8_t> bitmap = storage::RawToBitmapFile(data, uint32_t(size));
    if (!bitmap.empty() && bitmap.size() < 54)
        std::abort();

    const HANDLE file = win32::CreateFileA("C:\\A.BMP", GENERIC_WRITE, 0, nullptr, win32::CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    win32::WriteFile(file, data, DWORD(size), &written, nullptr);
    win32::CloseHandle(file);
    if (HGLOBAL dib = storage::LoadBmpFile("C:\\A.BMP"))
        win32::GlobalFree(dib);
    if (win32::GlobalLedger::LiveCount() != 0)
        std::abort();
    return 0;
}
