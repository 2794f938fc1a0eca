// Saving a downloaded item where the caller says: as it came, or for a RAW
// file as a 1600 x 1200 JPEG made through the work bitmap.

#include "camera/common/dib.h"
#include "camera/common/folders.h"
#include "camera/common/trace.h"
#include "camera/storage/bitmap_file.h"
#include "camera/storage/raw_picture.h"
#include "camera/storage/storage_context.h"
#include "platform/win32/folders.h"

#include <cstring>
#include <string>

namespace storage {
namespace {

constexpr int RawJpegQuality = 90;
constexpr WORD RawJpegWidth = 1600;
constexpr WORD RawJpegHeight = 1200;

// Writes the whole item; a file left half written is removed.
bool WriteItem(const char *path, const uint8_t *data, uint32_t size)
{
    const HANDLE file = rvcam::common::OpenFileForWrite(path);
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

// "<application data>\QD781TWN\KNRawData.BMP", its folder made; empty when there is none.
std::string RawWorkFile()
{
    char folder[MAX_PATH] = {};
    if (!win32::SHGetSpecialFolderPathA(nullptr, folder, win32::CSIDL_APPDATA, TRUE))
        return std::string();
    const std::string work = std::string(folder) + "\\QD781TWN";
    if (!rvcam::common::MakeDirectoryPath(work.c_str()))
        return std::string();
    return work + "\\KNRawData.BMP";
}

// A picture block locked for a scope and freed at its end.
class LockedDib {
public:
    explicit LockedDib(HGLOBAL block) : block_(block), bits_(block ? win32::GlobalLock(block) : nullptr) {}
    ~LockedDib()
    {
        if (bits_)
            win32::GlobalUnlock(block_);
        if (block_)
            win32::GlobalFree(block_);
    }
    LockedDib(const LockedDib &) = delete;
    LockedDib &operator=(const LockedDib &) = delete;
    HGLOBAL Handle() const { return block_; }
    const void *Dib() const { return bits_; }

private:
    HGLOBAL block_;
    void *bits_;
};

// The RAW bytes become the work bitmap, which is loaded, resized and encoded.
int SaveRaw(const uint8_t *data, uint32_t size, const char *outputPath)
{
    const std::string work = RawWorkFile();
    const std::vector<uint8_t> bitmap = RawToBitmapFile(data, size);
    if (work.empty() || bitmap.empty() || !WriteItem(work.c_str(), bitmap.data(), uint32_t(bitmap.size()))) {
        rvcam::common::DebugTrace("RAW item without a work bitmap");
        return ErrorRawWork;
    }
    int result = ErrorRawWork;
    {
        LockedDib loaded(LoadBmpFile(work.c_str()));
        LockedDib resized(loaded.Dib() ? rvcam::common::ResizeDib(loaded.Handle(), RawJpegWidth, RawJpegHeight)
                                       : nullptr);
        const JpegLibrary *jpeg = LoadJpegLibrary();
        if (resized.Dib() && static_cast<const BITMAPINFOHEADER *>(resized.Dib())->biBitCount == 24) {
            const bool saved = jpeg && jpeg->SaveBMPImg(outputPath, RawJpegQuality, RawJpegWidth, RawJpegHeight,
                                                        rvcam::common::GetDibBits(resized.Dib()));
            result = saved ? ErrorNone : ErrorOutput;
        }
    }
    win32::DeleteFileA(work.c_str());
    return result;
}

} // namespace

int StorageContext::ProcessItem(int type, uint32_t size, const uint8_t *data, const char *outputPath)
{
    if (!data || size == 0 || !outputPath || !*outputPath || strnlen(outputPath, MAX_PATH) == MAX_PATH)
        return ErrorArguments;
    if (type != 0 && (type < DSC_IMGTYPE_VDO_CLIP || type > DSC_IMGTYPE_OTHER))
        return ErrorType;
    if (type == DSC_IMGTYPE_RAWDATA)
        return SaveRaw(data, size, outputPath);
    return WriteItem(outputPath, data, size) ? ErrorNone : ErrorOutput;
}

} // namespace storage
