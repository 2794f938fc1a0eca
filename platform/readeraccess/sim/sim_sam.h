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

#include "platform/readeraccess/sim/apdu.h"
#include "platform/readeraccess/sim/card_profile.h"
#include "platform/readeraccess/sim/chip.h"

#include <functional>

namespace qrt::sim {

class SimSam final : public Chip {
public:
    // The random source fills the challenge; tests may script it.
    using Random = std::function<void(Block &)>;

    explicit SimSam(SamContents contents, Random random = {});

    const Bytes &Atr() const override { return contents_.atr; }
    void Reset() override;
    Bytes Transmit(ByteView command) override;

private:
    static const Instruction<SimSam> instructions[];

    Bytes SelectFile(const Command &c);
    Bytes ReadRecord(const Command &c);
    Bytes WriteRecord(const Command &c);
    Bytes SubmitCode(const Command &c);
    Bytes GetChallenge(const Command &c);
    Bytes Authenticate(const Command &c);
    Bytes GetResponse(const Command &c);

    SamContents contents_;
    Random random_;
    uint16_t file_ = 0;
    bool challengeOpen_ = false;
    Block rndc_{};
    bool haveSessionKey_ = false;
    Block leftKs_{}, rightKs_{};
    Bytes pending_;
    bool issuerVerified_ = false;
    int codeTries_ = 3; // kept across resets, as on a real module
};

} // namespace qrt::sim
