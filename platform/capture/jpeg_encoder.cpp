#include "platform/capture/jpeg_encoder.h"

// The JPEG library's header needs the size types declared first.
#include <cstddef>
#include <cstdio>

#include <csetjmp>
#include <cstdlib>
#include <jpeglib.h>

namespace capture {

namespace {

// The library reports a fatal error by calling error_exit, which must not
// return: it jumps back to the encoder's start point instead of ending the
// program, as the library's default handler would.
struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf start;
};

[[noreturn]] void JumpBack(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorJump *>(info->err)->start, 1); }

void SilentMessage(j_common_ptr) {}

// Kept free of objects with destructors: a jump back from the library must
// skip no cleanup.
bool Encode(const QImage &rgb, const JpegSettings &settings, unsigned char **out, unsigned long *size)
{
    jpeg_compress_struct info;
    ErrorJump error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JumpBack;
    error.manager.output_message = SilentMessage;
    if (setjmp(error.start)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, size);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);

    // Both tables at the colour factor's scale, then the brightness table
    // at its own; the colour table keeps the first scaling.
    jpeg_set_quality(&info, HighestFactor + 1 - settings.chromFactor, TRUE);
    JQUANT_TBL chroma = *info.quant_tbl_ptrs[1];
    jpeg_set_quality(&info, HighestFactor + 1 - settings.lumFactor, TRUE);
    *info.quant_tbl_ptrs[1] = chroma;
    if (settings.progressive)
        jpeg_simple_progression(&info);

    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

QByteArray EncodeJpeg(const QImage &image, const JpegSettings &settings)
{
    const auto valid = [](int f) { return f >= LowestFactor && f <= HighestFactor; };
    if (image.isNull() || !valid(settings.lumFactor) || !valid(settings.chromFactor))
        return {};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    const bool encoded = Encode(rgb, settings, &out, &size);
    QByteArray bytes;
    if (encoded)
        bytes = QByteArray(reinterpret_cast<const char *>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

} // namespace capture
