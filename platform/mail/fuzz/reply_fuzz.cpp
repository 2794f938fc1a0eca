// The SMTP reply reader over any bytes, cut into chunks where the input says.
#include "platform/mail/server_reply.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    mail::ServerReplies replies;
    const size_t step = size_t(data[0] % 16) + 1;
    const char *text = reinterpret_cast<const char *>(data) + 1;
    for (size_t at = 0; at < size - 1; at += step)
        replies.Take(QByteArrayView(text + at, qsizetype(std::min(step, size - 1 - at))));
    if (replies.Reason().size() > 300)
        std::abort();
    return 0;
}
