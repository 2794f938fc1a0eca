// Commands as arbitrary bytes, each behind a length byte, sent in turn to
// the simulated card and security module: every answer ends with a status
// word and fits a short response.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/readeraccess/sim/sim_card.h"
#include "platform/readeraccess/sim/sim_sam.h"

namespace {

using namespace qrt;
using namespace qrt::sim;

CardContents Card()
{
    CardContents c;
    c.atr = {0x3B, 0x00};
    Application app;
    app.aid = {0xA0, 0x00, 0x00, 0x00, 0x74, 0x4A, 0x50, 0x4E, 0x00, 0x10};
    app.files[1] = Bytes(300, 0x5A);
    c.applications.push_back(app);
    c.purseBalance = 0x012345;
    return c;
}

SamContents Sam()
{
    SamContents s;
    s.atr = {0x3B, 0x00};
    s.issuerCode = {'I', 'S', 'S', 'U', 'E', 'R', '0', '1'};
    return s;
}

void Check(const Bytes &answer)
{
    if (answer.size() < 2 || answer.size() > 258)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SimCard simCard(Card());
    SimSam simSam(Sam(), [](Block &b) { b.fill(0x11); });
    size_t at = 0;
    while (at < size) {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        const ByteView command(data + at + 1, length);
        Check(simCard.Transmit(command));
        Check(simSam.Transmit(command));
        at += 1 + length;
    }
    return 0;
}
