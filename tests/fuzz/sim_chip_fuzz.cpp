// The simulated card and security module taking commands from the input, as
// the virtual card program takes them from the PC/SC driver: each command one
// length byte and its bytes; the first input byte picks the chip.

#include "platform/readeraccess/sim/card_profile.h"
#include "platform/readeraccess/sim/sim_card.h"
#include "platform/readeraccess/sim/sim_sam.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace qrt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    static const sim::Profile demo = [] {
        std::string error;
        auto p = sim::LoadProfile(QRTAPI_PROFILE_DIR "/demo-card.ini", error);
        if (!p)
            std::abort();
        return *p;
    }();
    if (size == 0)
        return 0;
    sim::SimCard card(demo.card);
    sim::SimSam sam(demo.sam, [](sim::Block &b) { b.fill(0x5A); });
    sim::Chip &chip = data[0] & 1 ? static_cast<sim::Chip &>(sam) : card;
    chip.Reset();
    for (std::size_t at = 1; at < size;) {
        const std::size_t n = std::min<std::size_t>(data[at], size - at - 1);
        chip.Transmit(ByteView(data + at + 1, n));
        at += 1 + n;
    }
    return 0;
}
