// RvcamCa, the preview stand-in: the KNCAP_ calls over the shared preview.

#include <QRect>
#include <QWidget>

#include "camera/common/guarded.h"
#include "camera/contracts/twain_libraries.h"
#include "platform/win32/types.h"
#include "tools/camera-outside/preview/shared_preview.h"

// C linkage keeps the exported names unmangled, so callers can look them up by the plain name, and
// default visibility keeps them exported even when the module is built with hidden symbols.
#define CAP_EXPORT extern "C" __attribute__((visibility("default")))

using camera_outside::SharedPreview;

CAP_EXPORT void *KNCAP_Init(HINSTANCE, uint32_t)
{
    // The handle is the object's own address. The caller owns it until KNCAP_Reset.
    return rvcam::common::Guarded(static_cast<void *>(nullptr), [&]() -> void * { return new SharedPreview; });
}

CAP_EXPORT int KNCAP_SetViewWnd(void *handle, HWND window, int left, int top, int width, int height)
{
    return rvcam::common::Guarded(0, [&]() -> int {
        SharedPreview *preview = SharedPreview::FromHandle(handle);
        if (!preview)
            return 0;
        // The user-interface stand-in's window handle is its widget.
        preview->SetView(reinterpret_cast<QWidget *>(window), QRect(left, top, width, height));
        return 1;
    });
}

CAP_EXPORT int KNCAP_BuildPreview(void *handle, const char *description, uint32_t width, uint32_t height,
                                  uint32_t fourCc)
{
    return rvcam::common::Guarded(0, [&]() -> int {
        SharedPreview *preview = SharedPreview::FromHandle(handle);
        // The null check comes first because building a std::string from a null pointer is
        // undefined. A width or height above the int range turns negative in the cast, and Build
        // refuses it.
        return preview && description &&
                       preview->Build(description, static_cast<int>(width), static_cast<int>(height), fourCc)
                   ? 1
                   : 0;
    });
}

CAP_EXPORT int KNCAP_StartPreview(void *handle)
{
    return rvcam::common::Guarded(0, [&]() -> int {
        SharedPreview *preview = SharedPreview::FromHandle(handle);
        return preview && preview->Start() ? 1 : 0;
    });
}

CAP_EXPORT int KNCAP_Reset(void *handle)
{
    // An unknown or already reset handle gives null here, and deleting null does nothing, so the
    // answer is 1 either way.
    delete SharedPreview::FromHandle(handle);
    return 1;
}
