// RvcamGr, the graph stand-in: grabs of the shared preview's current frame,
// clip playback over it, and a clip's first frame through libavformat.

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdio>

#include "camera/common/guarded.h"
#include "camera/contracts/twain_libraries.h"
#include "platform/win32/folders.h"
#include "platform/win32/types.h"
#include "tools/camera-outside/preview/shared_preview.h"

// Unmangled, visible names, because these calls are found by name from outside the module.
#define GRAPH_EXPORT extern "C" __attribute__((visibility("default")))

using camera_outside::SharedPreview;

GRAPH_EXPORT int MCG_GetStreamFromVideoText(void *handle, BYTE *pixels, uint32_t size, int *width, int *height)
{
    return rvcam::common::Guarded(0, [&]() -> int {
        SharedPreview *preview = SharedPreview::FromHandle(handle);
        return preview && preview->Grab(pixels, size, width, height) ? 1 : 0;
    });
}

// Play only clears the pause flag. It starts no timer, so a preview that KNCAP_StartPreview has
// not started stays still.
GRAPH_EXPORT int MCG_Play(void *handle)
{
    SharedPreview *preview = SharedPreview::FromHandle(handle);
    if (preview)
        preview->Pause(false);
    return preview ? 1 : 0;
}

// Stop holds the shown picture but leaves the stream open. Grab does not look at the pause flag,
// so grabs still take fresh frames afterwards.
GRAPH_EXPORT int MCG_Stop(void *handle)
{
    SharedPreview *preview = SharedPreview::FromHandle(handle);
    if (preview)
        preview->Pause(true);
    return preview ? 1 : 0;
}

// The clip's first motion-JPEG frame written as a JPEG file: a frame of such
// a clip is a whole JPEG picture. Both are user-mode paths.
GRAPH_EXPORT int MJPGAvi2JPG(const char *clip, const char *picture)
{
    return rvcam::common::Guarded(0, [&]() -> int {
        if (!clip || !picture)
            return 0;
        const auto from = win32::HostPath(clip);
        const auto to = win32::HostPath(picture);
        if (!from || !to)
            return 0;
        // It must start as null so that avformat_open_input allocates the context. On failure that
        // call leaves nothing to close, which is why the return below skips the cleanup.
        AVFormatContext *format = nullptr;
        if (avformat_open_input(&format, from->c_str(), nullptr, nullptr) != 0)
            return 0;
        int written = 0;
        // A clip whose streams cannot be read gives -1, and one without video gives a negative
        // error code, so the single test for stream >= 0 covers both.
        const int stream = avformat_find_stream_info(format, nullptr) >= 0
                               ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                               : -1;
        if (stream >= 0 && format->streams[stream]->codecpar->codec_id == AV_CODEC_ID_MJPEG) {
            AVPacket *packet = av_packet_alloc();
            while (packet && av_read_frame(format, packet) >= 0) {
                // Kept in a variable because av_packet_unref below resets the packet's fields,
                // stream_index among them, before the loop decides whether to stop.
                const bool ours = packet->stream_index == stream;
                if (ours) {
                    if (FILE *file = std::fopen(to->c_str(), "wb")) {
                        // A short write counts as failure. The loop still ends after this packet,
                        // so later frames are not tried.
                        written = std::fwrite(packet->data, 1, static_cast<size_t>(packet->size), file) ==
                                          static_cast<size_t>(packet->size)
                                      ? 1
                                      : 0;
                        std::fclose(file);
                    }
                }
                // Each packet read holds a reference to its data, which must be released before
                // the next read, also for packets of other streams such as sound.
                av_packet_unref(packet);
                if (ours)
                    break;
            }
            av_packet_free(&packet);
        }
        avformat_close_input(&format);
        return written;
    });
}
