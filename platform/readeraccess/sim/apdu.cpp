/*
 * Splits raw command bytes into their fields and builds the chips' answers, data first and status
 * word last.
 */
#include "platform/readeraccess/sim/apdu.h"

#include <algorithm>

namespace qrt::sim {

std::optional<Command> ParseCommand(ByteView raw)
{
    if (raw.size() < 4)
        return std::nullopt;
    Command c{raw[0], raw[1], raw[2], raw[3], {}, 0};
    const ByteView body = raw.subspan(4);
    if (body.empty())
        return c;
    // A single byte after the header is Le, with 00 meaning 256.
    if (body.size() == 1) {
        c.le = body[0] == 0 ? 256 : body[0];
        return c;
    }
    const size_t lc = body[0];
    // With Lc = 5 the body has 6 bytes, or 7 when Le follows.
    if (lc == 0 || (body.size() != 1 + lc && body.size() != 2 + lc))
        return std::nullopt;
    c.data.assign(body.begin() + 1, body.begin() + 1 + static_cast<std::ptrdiff_t>(lc));
    if (body.size() == 2 + lc)
        c.le = body.back() == 0 ? 256 : body.back();
    return c;
}

Bytes Answer(uint16_t sw, ByteView data)
{
    Bytes out(data.begin(), data.end());
    out.push_back(static_cast<uint8_t>(sw >> 8));
    out.push_back(static_cast<uint8_t>(sw & 0xFF));
    return out;
}

uint16_t MoreData(size_t waiting)
{
    if (waiting == 0)
        return sw::Ok;
    // 424 waiting bytes give 61FF, 169 give 61A9.
    return static_cast<uint16_t>(0x6100 | std::min<size_t>(waiting, 0xFF));
}

} // namespace qrt::sim
