// Property requests and answers on arbitrary bytes: the class's table
// checks take any request a client sends, and a filter's GetRange takes any
// basic-support or default-value answer a driver gives, without reading
// past either buffer.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/filters/property_filter.h"
#include "platform/filters/testing/test_camera.h"

namespace {

// Answers each request with the next piece of the input.
class Scripted : public filters::PropertyFilter {
public:
    Scripted(const uint8_t *data, size_t size) : data_(data), size_(size) {}

protected:
    NTSTATUS SendProperty(std::span<const uint8_t>, std::span<uint8_t> out, ULONG &returned) override
    {
        if (size_ < 2)
            return STATUS_UNSUCCESSFUL;
        const size_t piece = std::min<size_t>(data_[0] | data_[1] << 8, size_ - 2);
        data_ += 2;
        size_ -= 2;
        if (out.empty()) {
            returned = static_cast<ULONG>(piece);
            return STATUS_BUFFER_OVERFLOW;
        }
        const size_t copied = std::min(piece, out.size());
        std::memcpy(out.data(), data_, copied);
        data_ += piece;
        size_ -= piece;
        returned = static_cast<ULONG>(copied);
        return STATUS_SUCCESS;
    }

private:
    const uint8_t *data_;
    size_t size_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the value buffer's size, the rest is the request.
    std::vector<uint8_t> request(data + 1, data + size);
    std::vector<uint8_t> value(data[0] * 8, 0);
    ULONG returned = 0;
    const NTSTATUS status = ks::AnswerProperty(filters::testing::TestCameraTable(), request, value, returned,
                                               filters::testing::TestCameraHandler);
    if (NT_SUCCESS(status) && returned > value.size())
        __builtin_trap();

    com::Ptr<Scripted> filter(new Scripted(data, size));
    LONG range[5];
    filter->QueryRange(filters::PROPSETID_VIDCAP_VIDEOPROCAMP, 0, &range[0], &range[1], &range[2], &range[3],
                       &range[4]);
    return 0;
}
