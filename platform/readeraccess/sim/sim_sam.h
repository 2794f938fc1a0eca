#pragma once

// The simulated security module. It holds the system's key pairs Kc and Kt
// and answers the terminal's mutual authentication:
//   GET CHALLENGE      -> RNDc, drawn fresh from the system's random source
//   AUTHENTICATE X|RNDt  X must be 3DES(RNDc, Kt); the module derives
//                        Ks = (3DES(3DES(RNDc, Kc), Kt), 3DES(RNDt, RightKt, LeftKt))
//                        and holds Y = 3DES(RNDt, Ks) for GET RESPONSE (61 08)
//   GET RESPONSE       -> Y
// A challenge answers one AUTHENTICATE only, so a recorded exchange cannot be
// replayed. Files: FF01 issuer, FF02 option registers (record 0, readable),
// FF03 keys. The key and issuer files are written only after the issuer code
// was presented, and never read back.

#include <functional>

#include "sim/card_profile.h"
#include "sim/apdu.h"
#include "sim/chip.h"

namespace qrt::sim {

class SimSam final : public Chip {
public:
    // The random source fills the challenge; tests may script it.
    using Random = std::function<void(Block &)>;

    explicit SimSam(SamContents contents, Random random = {});

    const Bytes &atr() const override { return m_contents.atr; }
    void reset() override;
    Bytes transmit(ByteView command) override;

private:
    struct Op {
        uint8_t ins;
        Bytes (SimSam::*run)(const Command &);
    };
    static const Op ops[];

    Bytes selectFile(const Command &c);
    Bytes readRecord(const Command &c);
    Bytes writeRecord(const Command &c);
    Bytes submitCode(const Command &c);
    Bytes getChallenge(const Command &c);
    Bytes authenticate(const Command &c);
    Bytes getResponse(const Command &c);

    SamContents m_contents;
    Random m_random;
    uint16_t m_file = 0;
    bool m_challengeOpen = false;
    Block m_rndc{};
    bool m_haveSessionKey = false;
    Block m_leftKs{}, m_rightKs{};
    Bytes m_pending;
    bool m_issuerVerified = false;
    int m_codeTries = 3; // kept across resets, as on a real module
};

} // namespace qrt::sim
