/*
 * Keeps bitmaps and device contexts in memory and copies pixels between them. Handles are the
 * addresses of these objects, and calls look them up in per-thread sets of live handles before
 * following them. Drawing maps logical points to device pixels through the context's mode and
 * origins, then works on the bitmap selected into it. Selection counts tie the two kinds together:
 * a bitmap can be deleted only once no context holds it.
 */
#include "platform/win32/gdi.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "platform/win32/last_error.h"

namespace win32 {

namespace {

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels; // 0x00RRGGBB, rows top down
    // One for each context that holds the bitmap; DeleteObject refuses while it is above 0.
    int selections = 0;
    bool stock = false; // a context's own, which only the context ends
};

struct Context {
    Bitmap *bitmap = nullptr;
    Bitmap *stock = nullptr; // the 1 x 1 bitmap a new context holds
    int mode = MM_TEXT;
    POINT windowOrigin{0, 0};
    POINT viewportOrigin{0, 0};
};

// Which handles are live: a handle from elsewhere is refused, not followed.
thread_local std::set<const void *> liveBitmaps, liveContexts;

// The handle is compared as an address before the cast, so an unknown one gives null without being
// read. The sets are per thread, so a handle made on another thread is unknown here.
Bitmap *BitmapOf(HGDIOBJ object)
{
    return liveBitmaps.count(object) != 0 ? reinterpret_cast<Bitmap *>(object) : nullptr;
}

Context *ContextOf(HDC context)
{
    return liveContexts.count(context) != 0 ? reinterpret_cast<Context *>(context) : nullptr;
}

// Logical units a device pixel spans in a mode, and whether y grows upwards.
struct Scale {
    int unitsPerInch; // 0: one unit a pixel
    bool yUp;
};

Scale ScaleOf(int mode)
{
    switch (mode) {
    // An inch is 25.4 mm, hence 254 tenths of a millimetre, and 2540 hundredths in the next mode.
    case MM_LOMETRIC: return {254, true};
    case MM_HIMETRIC: return {2540, true};
    case MM_LOENGLISH: return {100, true};
    case MM_HIENGLISH: return {1000, true};
    case MM_TWIPS: return {1440, true};
    default: return {0, false};
    }
}

constexpr LONG PixelsPerInch = 96;

// Integer division drops the fraction: 10 pixels in MM_HIMETRIC are 25400 / 96 = 264 units, and
// 264 units convert back to 9 pixels. The product is formed first to keep precision.
LONG ToLogical(LONG pixels, const Scale &scale)
{
    return scale.unitsPerInch == 0 ? pixels : pixels * scale.unitsPerInch / PixelsPerInch;
}

LONG ToDevice(LONG units, const Scale &scale)
{
    return scale.unitsPerInch == 0 ? units : units * PixelsPerInch / scale.unitsPerInch;
}

// The viewport origin is in pixels and comes off before scaling; the window origin is in logical
// units and is added after it. In MM_LOENGLISH with both origins at 0, pixel (96, 48) becomes
// (100, -50).
POINT DeviceToLogical(const Context &c, POINT p)
{
    const Scale scale = ScaleOf(c.mode);
    const LONG dy = p.y - c.viewportOrigin.y;
    return {ToLogical(p.x - c.viewportOrigin.x, scale) + c.windowOrigin.x,
            (scale.yUp ? -ToLogical(dy, scale) : ToLogical(dy, scale)) + c.windowOrigin.y};
}

// Undoes DeviceToLogical by taking the steps in reverse, apart from rounding: (100, -50) in
// MM_LOENGLISH gives (96, 48) again.
POINT LogicalToDevice(const Context &c, POINT p)
{
    const Scale scale = ScaleOf(c.mode);
    const LONG dy = p.y - c.windowOrigin.y;
    return {ToDevice(p.x - c.windowOrigin.x, scale) + c.viewportOrigin.x,
            (scale.yUp ? -ToDevice(dy, scale) : ToDevice(dy, scale)) + c.viewportOrigin.y};
}

} // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void *bits)
{
    if (width <= 0 || height <= 0 || planes != 1 || bitsPerPixel != 32) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The vector starts out zeroed, which is the black a caller without bits gets. Bits given must
    // cover width x height DWORDs with no gap between rows.
    auto *bitmap = new Bitmap{width, height, std::vector<DWORD>(size_t(width) * size_t(height)), 0};
    if (bits != nullptr)
        std::memcpy(bitmap->pixels.data(), bits, bitmap->pixels.size() * sizeof(DWORD));
    liveBitmaps.insert(bitmap);
    return reinterpret_cast<HBITMAP>(bitmap);
}

int GetObjectA(HGDIOBJ object, int bytes, LPVOID out)
{
    Bitmap *bitmap = BitmapOf(object);
    if (bitmap == nullptr || out == nullptr || bytes < int(sizeof(BITMAP)))
        return 0;
    // bmBits points at the bitmap's own pixels, not at a copy, so it is valid only until the
    // bitmap is deleted. A row takes width * 4 bytes.
    const BITMAP record{0, bitmap->width, bitmap->height, bitmap->width * 4, 1, 32, bitmap->pixels.data()};
    std::memcpy(out, &record, sizeof record);
    return sizeof record;
}

BOOL DeleteObject(HGDIOBJ object)
{
    Bitmap *bitmap = BitmapOf(object);
    if (bitmap == nullptr || bitmap->selections > 0 || bitmap->stock)
        return FALSE;
    liveBitmaps.erase(bitmap);
    delete bitmap;
    return TRUE;
}

HDC CreateCompatibleDC(HDC like)
{
    if (like != nullptr && ContextOf(like) == nullptr)
        return Fail<HDC>(ERROR_INVALID_HANDLE);
    auto *context = new Context;
    // Starts with one selection, by this context, and marked stock, so DeleteObject refuses it
    // even after another bitmap has replaced it.
    context->stock = new Bitmap{1, 1, {0}, 1, true};
    context->bitmap = context->stock;
    liveBitmaps.insert(context->stock);
    liveContexts.insert(context);
    return reinterpret_cast<HDC>(context);
}

BOOL DeleteDC(HDC handle)
{
    Context *context = ContextOf(handle);
    if (context == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    // The count must drop before the stock bitmap is deleted, as the selected bitmap may be that
    // very one. A caller's bitmap outlives the context and can be deleted once its count is 0.
    --context->bitmap->selections;
    liveBitmaps.erase(context->stock);
    delete context->stock;
    liveContexts.erase(context);
    delete context;
    return TRUE;
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object)
{
    Context *context = ContextOf(handle);
    Bitmap *bitmap = BitmapOf(object);
    if (context == nullptr || bitmap == nullptr)
        return nullptr;
    Bitmap *before = context->bitmap;
    // Lowering one count and raising the other leaves the total unchanged when the same bitmap is
    // selected again. The earlier check means a refused object changes nothing.
    --before->selections;
    ++bitmap->selections;
    context->bitmap = bitmap;
    return reinterpret_cast<HGDIOBJ>(before);
}

int GetMapMode(HDC handle)
{
    const Context *context = ContextOf(handle);
    return context == nullptr ? 0 : context->mode;
}

int SetMapMode(HDC handle, int mode)
{
    Context *context = ContextOf(handle);
    // The modes are numbered 1 to 6 without gaps, so a range check is enough, and 0 is free to
    // mean failure.
    if (context == nullptr || mode < MM_TEXT || mode > MM_TWIPS)
        return 0;
    return std::exchange(context->mode, mode);
}

BOOL SetWindowOrgEx(HDC handle, int x, int y, POINT *before)
{
    Context *context = ContextOf(handle);
    if (context == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    if (before != nullptr)
        *before = context->windowOrigin;
    context->windowOrigin = {x, y};
    return TRUE;
}

BOOL SetViewportOrgEx(HDC handle, int x, int y, POINT *before)
{
    Context *context = ContextOf(handle);
    if (context == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    if (before != nullptr)
        *before = context->viewportOrigin;
    context->viewportOrigin = {x, y};
    return TRUE;
}

BOOL DPtoLP(HDC handle, POINT *points, int count)
{
    const Context *context = ContextOf(handle);
    if (context == nullptr || points == nullptr || count < 0)
        return Fail(ERROR_INVALID_HANDLE);
    // Converts in place; a count of 0 succeeds and changes nothing.
    std::transform(points, points + count, points, [&](POINT p) { return DeviceToLogical(*context, p); });
    return TRUE;
}

BOOL LPtoDP(HDC handle, POINT *points, int count)
{
    const Context *context = ContextOf(handle);
    if (context == nullptr || points == nullptr || count < 0)
        return Fail(ERROR_INVALID_HANDLE);
    std::transform(points, points + count, points, [&](POINT p) { return LogicalToDevice(*context, p); });
    return TRUE;
}

BOOL BitBlt(HDC targetHandle, int x, int y, int width, int height, HDC sourceHandle, int sx, int sy, DWORD operation)
{
    const Context *target = ContextOf(targetHandle);
    const Context *source = ContextOf(sourceHandle);
    if (target == nullptr || source == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    if (operation != SRCCOPY)
        return Fail(ERROR_INVALID_PARAMETER);
    // Both rectangles in device pixels, from their corners.
    const POINT to = LogicalToDevice(*target, {x, y});
    // Where y grows upwards the second corner lies above the first, so size and upper left corner
    // come from the absolute difference and the minimum. In MM_LOENGLISH, 100 x 100 units at (0,
    // 0) reach (96, -96): 96 rows starting at -96.
    const POINT toEnd = LogicalToDevice(*target, {x + width, y + height});
    const POINT from = LogicalToDevice(*source, {sx, sy});
    const LONG columns = std::abs(toEnd.x - to.x), rows = std::abs(toEnd.y - to.y);
    const LONG left = std::min(to.x, toEnd.x), top = std::min(to.y, toEnd.y);
    const Bitmap &in = *source->bitmap;
    Bitmap &out = *target->bitmap;
    for (LONG row = 0; row < rows; ++row) {
        const LONG inY = from.y + row, outY = top + row;
        // Clipping skips single rows and pixels instead of shrinking the rectangles, so the
        // remaining pixels keep their offsets. A copy wholly outside still returns TRUE.
        if (inY < 0 || inY >= in.height || outY < 0 || outY >= out.height)
            continue;
        for (LONG column = 0; column < columns; ++column) {
            const LONG inX = from.x + column, outX = left + column;
            if (inX >= 0 && inX < in.width && outX >= 0 && outX < out.width)
                out.pixels[size_t(outY) * out.width + outX] = in.pixels[size_t(inY) * in.width + inX];
        }
    }
    return TRUE;
}

DWORD GetPixel(HDC handle, int x, int y)
{
    const Context *context = ContextOf(handle);
    if (context == nullptr)
        return CLR_INVALID;
    const POINT p = LogicalToDevice(*context, {x, y});
    const Bitmap &bitmap = *context->bitmap;
    if (p.x < 0 || p.y < 0 || p.x >= bitmap.width || p.y >= bitmap.height)
        return CLR_INVALID;
    const DWORD rgb = bitmap.pixels[size_t(p.y) * bitmap.width + p.x];
    // Swaps the red and blue bytes of the stored order: 0x00112233 is returned as 0x00332211.
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

} // namespace win32
