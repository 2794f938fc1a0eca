// Frames as arbitrary bytes: decoding stays within them, and what decodes
// encodes back to the same bytes.

#include <cstdint>
#include <cstdlib>

#include "platform/readeraccess/usb/reader_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const qrt::ByteView bytes(data, size);
    if (const auto command = qrt::frame::DecodeCommand(bytes);
        command && qrt::frame::Encode(*command) != qrt::Bytes(data, data + size))
        std::abort();
    if (const auto answer = qrt::frame::DecodeAnswer(bytes);
        answer && qrt::frame::Encode(*answer) != qrt::Bytes(data, data + size))
        std::abort();
    return 0;
}
