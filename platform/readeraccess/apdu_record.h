#pragma once

// The client's command record as the raw short APDU a reader takes, and the
// reader's answer back into the record.

#include "platform/readeraccess/qrtapi.h"
#include "platform/readeraccess/sim/bytes.h"

#include <optional>

namespace qrt {

// Header; Lc and the data when Lc > 0; Le when Le > 0 (256 as 00). Nothing
// when Lc is outside 0..255 or Le outside 0..256.
std::optional<Bytes> EncodeApdu(const ApduRecord &record);

// Status word from the last two bytes, the data before them into Response,
// their count into Le. The answer holds at least the status word.
void StoreResponse(const Bytes &answer, ApduRecord &record);

} // namespace qrt
