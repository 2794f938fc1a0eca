/*
 * Converts between the command record and raw APDU bytes, one function per direction. Both use the
 * record's Le: EncodeApdu reads it as the length expected, StoreResponse overwrites it with the
 * length received.
 */
#include "platform/readeraccess/apdu_record.h"

#include <algorithm>
#include <cstring>

namespace qrt {

std::optional<Bytes> EncodeApdu(const ApduRecord &r)
{
    if (r.Lc < 0 || r.Lc > 255 || r.Le < 0 || r.Le > 256)
        return std::nullopt;
    Bytes raw{r.CLA, r.INS, r.P1, r.P2};
    if (r.Lc > 0) {
        raw.push_back(static_cast<uint8_t>(r.Lc));
        raw.insert(raw.end(), r.Data, r.Data + r.Lc);
    }
    if (r.Le > 0)
        raw.push_back(static_cast<uint8_t>(r.Le & 0xFF));
    return raw;
}

void StoreResponse(const Bytes &answer, ApduRecord &r)
{
    // A longer answer is cut to Response, yet SW still comes from its real end.
    const size_t dataLength = std::min(answer.size() - 2, sizeof r.Response);
    std::memcpy(r.Response, answer.data(), dataLength);
    r.Le = static_cast<int32_t>(dataLength);
    r.SW = static_cast<uint16_t>(answer[answer.size() - 2] << 8 | answer.back());
}

} // namespace qrt
