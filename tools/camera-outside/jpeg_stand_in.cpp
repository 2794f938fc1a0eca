// The JPEG library stand-in RvcamJp on libjpeg: 24-bit bottom-up pictures
// written as JPEG files, and JPEG files decoded into packed DIBs, both on
// the machine's user-mode paths. No exception leaves an export; libjpeg's
// errors come back through longjmp, so the frames it jumps over hold no
// objects with destructors.

#include "camera/common/dib.h"
#include "camera/contracts/storage_libraries.h"
#include "camera/contracts/twain_libraries.h"
#include "platform/win32/folders.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#define JPEG_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Larger pictures than the camera ever makes are refused before decoding.
constexpr JDIMENSION MaxSide = 16384;

struct ErrorJump {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void JumpOut(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorJump *>(info->err)->jump, 1); }

long RowSize(long width) { return ((width * 24 + 31) / 32) * 4; }

// One BGR row, in file order (top first), turned into RGB.
void RgbRow(const unsigned char *bits, int width, int height, int row, unsigned char *out)
{
    const unsigned char *in = bits + RowSize(width) * (height - 1 - row);
    for (int x = 0; x < width; ++x) {
        out[3 * x] = in[3 * x + 2];
        out[3 * x + 1] = in[3 * x + 1];
        out[3 * x + 2] = in[3 * x];
    }
}

// The host file of a user-mode path, or null.
FILE *OpenHost(const char *path, const char *mode)
{
    const auto host = path ? win32::HostPath(path) : std::nullopt;
    return host ? std::fopen(host->c_str(), mode) : nullptr;
}

int Encode(FILE *file, int quality, int width, int height, const unsigned char *bits, unsigned char *row)
{
    jpeg_compress_struct info;
    ErrorJump error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JumpOut;
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_compress(&info);
        return 0;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        RgbRow(bits, width, height, int(info.next_scanline), row);
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return 1;
}

// Decodes into a new packed DIB; its handle, or null.
HGLOBAL Decode(FILE *file)
{
    jpeg_decompress_struct info;
    ErrorJump error;
    HGLOBAL volatile block = nullptr;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JumpOut;
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_decompress(&info);
        if (block) {
            win32::GlobalUnlock(block);
            win32::GlobalFree(block);
        }
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    if (info.image_width > MaxSide || info.image_height > MaxSide) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    jpeg_start_decompress(&info);
    const int width = int(info.output_width), height = int(info.output_height);
    block = rvcam::common::CreatePackedDib(width, height, 24, 0, 0);
    unsigned char *dib = block ? static_cast<unsigned char *>(win32::GlobalLock(block)) : nullptr;
    if (!dib) {
        jpeg_destroy_decompress(&info);
        if (block)
            win32::GlobalFree(block);
        return nullptr;
    }
    unsigned char *bits = rvcam::common::GetDibBits(dib);
    while (info.output_scanline < info.output_height) {
        // Bottom-up rows; the decoder's RGB turned into BGR in place.
        unsigned char *row = bits + RowSize(width) * (height - 1 - int(info.output_scanline));
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(&info, rows, 1);
        for (int x = 0; x < width; ++x) {
            const unsigned char red = row[3 * x];
            row[3 * x] = row[3 * x + 2];
            row[3 * x + 2] = red;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    win32::GlobalUnlock(block);
    return block;
}

} // namespace

JPEG_EXPORT int JPEG_SaveBMPImg(const char *path, int quality, int width, int height, const unsigned char *bits)
{
    if (!bits || width <= 0 || height <= 0 || width > int(MaxSide) || height > int(MaxSide) || quality < 1 ||
        quality > 100)
        return 0;
    unsigned char *row = static_cast<unsigned char *>(std::malloc(size_t(width) * 3));
    FILE *file = row ? OpenHost(path, "wb") : nullptr;
    int done = file ? Encode(file, quality, width, height, bits, row) : 0;
    std::free(row);
    if (file && std::fclose(file) != 0)
        done = 0;
    if (file && !done)
        std::remove(win32::HostPath(path)->c_str());
    return done;
}

JPEG_EXPORT void *JPEG_2Dib(const char *path)
{
    FILE *file = OpenHost(path, "rb");
    if (!file)
        return nullptr;
    HGLOBAL block = Decode(file);
    std::fclose(file);
    return block;
}
