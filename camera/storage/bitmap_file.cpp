/*
 * Turns a bitmap file into a packed DIB: header, colour table and rows back to back in one global
 * block. The file is read whole first, and the sizes and offsets its headers claim are checked
 * against the bytes really read before anything is allocated. A gap between table and pixels in
 * the file is dropped by copying the two parts separately. A failed check ends in null, with no
 * block left behind.
 */
#include "camera/storage/bitmap_file.h"

#include "camera/common/dib.h"
#include "platform/win32/bitmaps.h"
#include "platform/win32/files.h"

#include <cstring>
#include <vector>

namespace storage {
namespace {

// The pieces a file is read in; each must come whole.
constexpr DWORD ReadPiece = 32768;

// A short read counts as failure, so the buffer is either full or refused. A size of 70000 is read
// as 32768, 32768 and 4464 bytes.
bool ReadWhole(HANDLE file, uint8_t *into, DWORD size)
{
    while (size > 0) {
        const DWORD piece = size < ReadPiece ? size : ReadPiece;
        DWORD got = 0;
        if (!win32::ReadFile(file, into, piece, &got, nullptr) || got != piece)
            return false;
        into += piece;
        size -= piece;
    }
    return true;
}

// The bytes of the file, or empty.
std::vector<uint8_t> ReadWholeFile(const char *path)
{
    const HANDLE file = win32::CreateFileA(path, win32::GENERIC_READ, win32::FILE_SHARE_READ, nullptr,
                                           win32::OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    DWORD high = 0;
    const DWORD length = win32::GetFileSize(file, &high);
    std::vector<uint8_t> bytes;
    // A work bitmap is never near 1 GB; anything larger is no picture of ours.
    if (length != win32::INVALID_FILE_SIZE && high == 0 && length < (1u << 30)) {
        bytes.resize(length);
        if (!ReadWhole(file, bytes.data(), length))
            bytes.clear();
    }
    win32::CloseHandle(file);
    return bytes;
}

} // namespace

HGLOBAL LoadBmpFile(const char *path)
{
    if (!path)
        return nullptr;
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    BITMAPFILEHEADER header;
    // Ensures that the file header and the smallest DIB header are there, so the header size can
    // be read below.
    if (bytes.size() < sizeof header + sizeof(BITMAPCOREHEADER))
        return nullptr;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (header.bfType != 0x4D42)
        return nullptr;
    const uint8_t *dib = bytes.data() + sizeof header;
    const size_t available = bytes.size() - sizeof header;
    DWORD headerSize;
    // Copied out because the DIB starts 14 bytes into the buffer, where a DWORD is not aligned.
    std::memcpy(&headerSize, dib, sizeof headerSize);
    if (headerSize != sizeof(BITMAPINFOHEADER) && headerSize != sizeof(BITMAPCOREHEADER))
        return nullptr;
    // Matters for the 40-byte header; the earlier length check covers only the 12-byte one.
    if (available < headerSize)
        return nullptr;
    LONG width = 0, height = 0;
    WORD bits = 0;
    if (headerSize == sizeof(BITMAPINFOHEADER)) {
        BITMAPINFOHEADER info;
        std::memcpy(&info, dib, sizeof info);
        width = info.biWidth, height = info.biHeight, bits = info.biBitCount;
        if (info.biClrUsed > 256)
            return nullptr;
    } else {
        BITMAPCOREHEADER core;
        std::memcpy(&core, dib, sizeof core);
        width = core.bcWidth, height = core.bcHeight, bits = core.bcBitCount;
    }
    const DWORD rowSize = rvcam::common::DibRowSize(width, bits);
    // A negative height marks a top-down bitmap, so -480 gives 480 rows. Widening before the
    // negation keeps the lowest LONG from overflowing.
    const uint64_t rows = height < 0 ? -int64_t(height) : int64_t(height);
    if (width <= 0 || rows == 0 || rowSize == 0)
        return nullptr;
    // The header read where it is aligned, as the routines reading it expect.
    alignas(BITMAPINFOHEADER) uint8_t aligned[sizeof(BITMAPINFOHEADER)] = {};
    // A core header fills only the first 12 bytes; the rest stay zero.
    std::memcpy(aligned, dib, headerSize);
    const uint64_t tableSize = rvcam::common::GetDibPaletteSize(aligned);
    const uint64_t pixelBytes = uint64_t(rowSize) * rows;
    const uint64_t pixelsAt = header.bfOffBits;
    // The sums are in 64 bits, so large header values cannot wrap past the checks. With a 40-byte
    // header, a 1024-byte table and 50 rows of 100 bytes, the pixels may start no earlier than
    // 1078 and the file needs at least 6078 bytes.
    if (headerSize + tableSize > available || pixelsAt < sizeof header + headerSize + tableSize ||
        pixelsAt + pixelBytes > bytes.size())
        return nullptr;
    const uint64_t packed = headerSize + tableSize + pixelBytes;
    HGLOBAL block = win32::GlobalAlloc(win32::GHND, SIZE_T(packed));
    if (!block)
        return nullptr;
    auto *out = static_cast<uint8_t *>(win32::GlobalLock(block));
    std::memcpy(out, dib, size_t(headerSize + tableSize));
    std::memcpy(out + headerSize + tableSize, bytes.data() + pixelsAt, size_t(pixelBytes));
    // Checked on the finished copy while it is locked; the block is unlocked before it is handed
    // over or freed.
    const bool fits = rvcam::common::DibFitsBlock(out, SIZE_T(packed));
    win32::GlobalUnlock(block);
    if (fits)
        return block;
    win32::GlobalFree(block);
    return nullptr;
}

} // namespace storage
