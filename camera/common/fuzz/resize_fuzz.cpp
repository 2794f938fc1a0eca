// ResizeDib on arbitrary blocks: whatever the header says, it must refuse
// or resize without reading outside the block.

#include <cstdint>
#include <cstring>

#include "camera/common/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the new size, small enough to stay quick.
    const WORD width = data[0] % 64, height = data[1] % 64;
    HGLOBAL block = win32::GlobalAlloc(win32::GMEM_MOVEABLE, size - 2);
    if (block == nullptr)
        return 0;
    if (size > 2)
        std::memcpy(win32::GlobalLock(block), data + 2, size - 2);
    win32::GlobalUnlock(block);
    if (HGLOBAL result = rvcam::common::ResizeDib(block, width, height))
        win32::GlobalFree(result);
    win32::GlobalFree(block);
    return 0;
}
