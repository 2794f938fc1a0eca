#pragma once

// The simulated identity card. Applications are selected by identifier; a
// file region is announced with its file, offset and length and then read in
// pieces, each answer's 61xx announcing what is left; SELECT answers 61xx
// with a short control-information template for GET RESPONSE. The purse is
// an 8-byte file 2901 beside the applications.

#include "platform/readeraccess/sim/apdu.h"
#include "platform/readeraccess/sim/card_profile.h"
#include "platform/readeraccess/sim/chip.h"

namespace qrt::sim {

class SimCard final : public Chip {
public:
    explicit SimCard(CardContents contents);

    const Bytes &Atr() const override { return contents_.atr; }
    void Reset() override;
    Bytes Transmit(ByteView command) override;

private:
    static const Instruction<SimCard> instructions[];

    Bytes SelectApplication(const Command &c);
    Bytes GetResponse(const Command &c);
    Bytes SetReadLength(const Command &c);
    Bytes PresentParam(const Command &c);
    Bytes GetData(const Command &c);
    Bytes SelectPurse(const Command &c);
    Bytes ReadPurse(const Command &c);
    Bytes ReadPurseSummary(const Command &c);

    Bytes PurseRecord() const;

    CardContents contents_;
    const Application *app_ = nullptr;
    bool purseSelected_ = false;
    Bytes pending_;               // for GET RESPONSE
    const Bytes *file_ = nullptr; // the announced region
    size_t position_ = 0;
    size_t remaining_ = 0;
};

} // namespace qrt::sim
