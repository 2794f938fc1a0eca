#include "camera/common/blit.h"

namespace rvcam::common {

int BlitBitmap(HDC context, HBITMAP bitmap, int x, int y)
{
    if (context == nullptr || bitmap == nullptr)
        return 0;
    HDC memory = win32::CreateCompatibleDC(context);
    const HGDIOBJ before = win32::SelectObject(memory, bitmap);
    win32::SetMapMode(memory, win32::GetMapMode(context));
    BITMAP record{};
    win32::GetObjectA(bitmap, sizeof record, &record);
    // The bitmap's size in the target's units, the memory context's origin
    // in its own.
    POINT size{record.bmWidth, record.bmHeight};
    win32::DPtoLP(context, &size, 1);
    POINT origin{0, 0};
    win32::DPtoLP(memory, &origin, 1);
    win32::BitBlt(context, x, y, size.x, size.y, memory, origin.x, origin.y, win32::SRCCOPY);
    win32::SelectObject(memory, before);
    win32::DeleteDC(memory);
    return 1;
}

} // namespace rvcam::common
