#pragma once

// A bitmap file read into a packed DIB in movable global memory.

#include "platform/win32/global_memory.h"

namespace storage {

// Opens the file for reading only; the pixels are taken from where the file
// header's offset says, after the header and colour table. Null when the
// file is missing, is no bitmap, or its header, table or rows do not lie
// inside it. The caller frees the block.
HGLOBAL LoadBmpFile(const char *path);

} // namespace storage
