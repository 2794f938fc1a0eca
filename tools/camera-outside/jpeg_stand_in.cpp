// The JPEG library stand-in RvcamJp on libjpeg: writes 24-bit bottom-up
// pictures as JPEG files. No exception leaves an export; libjpeg's errors
// come back through longjmp, so the frames it jumps over hold no objects
// with destructors.

#include "camera/storage/outside_api.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#define JPEG_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct ErrorJump {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void jumpOut(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorJump *>(info->err)->jump, 1); }

// One BGR row, in file order (top first), turned into RGB.
void rgbRow(const unsigned char *bits, int width, int height, int row, unsigned char *out)
{
    const long stride = ((long(width) * 24 + 31) / 32) * 4;
    const unsigned char *in = bits + stride * (height - 1 - row);
    for (int x = 0; x < width; ++x) {
        out[3 * x] = in[3 * x + 2];
        out[3 * x + 1] = in[3 * x + 1];
        out[3 * x + 2] = in[3 * x];
    }
}

} // namespace

JPEG_EXPORT int JPEG_SaveBMPImg(const char *path, int quality, int width, int height, const unsigned char *bits)
{
    if (!path || !*path || !bits || width <= 0 || height <= 0 || width > 65500 || height > 65500 || quality < 1 ||
        quality > 100)
        return 0;
    FILE *file = std::fopen(path, "wb");
    if (!file)
        return 0;
    unsigned char *row = static_cast<unsigned char *>(std::malloc(size_t(width) * 3));
    jpeg_compress_struct info;
    ErrorJump error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpOut;
    int done = 0;
    if (!row) {
        std::fclose(file);
        return 0;
    }
    if (setjmp(error.jump) == 0) {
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
            rgbRow(bits, width, height, int(info.next_scanline), row);
            JSAMPROW rows[1] = {row};
            jpeg_write_scanlines(&info, rows, 1);
        }
        jpeg_finish_compress(&info);
        done = 1;
    }
    jpeg_destroy_compress(&info);
    std::free(row);
    if (std::fclose(file) != 0)
        done = 0;
    if (!done)
        std::remove(path);
    return done;
}
