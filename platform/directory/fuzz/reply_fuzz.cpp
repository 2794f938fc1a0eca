// Any bytes as the value of a paged results control in a reply, and as an
// attribute value: decoding answers a page or nothing and never reads past
// the bytes.
#include "platform/directory/directory.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto page = directory::DecodePagedResponse(bytes))
        (void)directory::EncodePagedRequest(page->estimate, page->cookie);
    (void)directory::ValueText(bytes);
    return 0;
}
