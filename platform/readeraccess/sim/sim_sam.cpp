/*
 * Answers raw command APDUs in memory, the way a security module would. Transmit passes each
 * command with the instruction table to RunInstruction, and the handlers hand state to one another
 * through the members. A file has to be selected before records are read or written, and writing
 * also needs the issuer code accepted since the last reset. GetChallenge, Authenticate and
 * GetResponse run in that order: the first opens a challenge, the second spends it and parks the
 * proof, the third hands the proof out once.
 */
#include "platform/readeraccess/sim/sim_sam.h"

#include "platform/readeraccess/sim/apdu.h"

#include <algorithm>
#include <cstdlib>
#include <openssl/rand.h>

namespace qrt::sim {

namespace {

constexpr uint8_t SamCla = 0x80;
constexpr uint16_t IssuerFile = 0xFF01;
constexpr uint16_t OptionFile = 0xFF02;
constexpr uint16_t KeyFile = 0xFF03;
constexpr uint8_t IssuerCodeReference = 7;
// Has to agree with the starting value of codeTries_ in the header.
constexpr int CodeTryLimit = 3;

void SystemRandom(Block &block)
{
    // Without the system's random source no challenge is safe to give.
    if (RAND_bytes(block.data(), static_cast<int>(block.size())) != 1)
        std::abort();
}

// Copies eight bytes from at without a bounds check, so callers verify the length first: for 16
// bytes of data, at 8 takes bytes 8 to 15.
Block ToBlock(const Bytes &bytes, size_t at)
{
    Block b{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), b.size(), b.begin());
    return b;
}

} // namespace

const Instruction<SimSam> SimSam::instructions[] = {
    {SamCla, 0xA4, &SimSam::SelectFile},  {SamCla, 0xB2, &SimSam::ReadRecord},   {SamCla, 0xD2, &SimSam::WriteRecord},
    {SamCla, 0x20, &SimSam::SubmitCode},  {SamCla, 0x84, &SimSam::GetChallenge}, {SamCla, 0x82, &SimSam::Authenticate},
    {SamCla, 0xC0, &SimSam::GetResponse},
};

SimSam::SimSam(SamContents contents, Random random)
    : contents_(std::move(contents)), random_(random ? std::move(random) : Random(SystemRandom))
{
}

// The try counter and any written keys stay as they are. The old challenge and session key bytes
// stay too, but the cleared flags keep them from being used.
void SimSam::Reset()
{
    file_ = 0;
    challengeOpen_ = false;
    haveSessionKey_ = false;
    pending_.clear();
    issuerVerified_ = false;
}

Bytes SimSam::Transmit(ByteView raw) { return RunInstruction(*this, instructions, raw); }

Bytes SimSam::SelectFile(const Command &c)
{
    if (c.P1p2() != 0)
        return Answer(sw::WrongP1P2);
    if (c.data.size() != 2)
        return Answer(sw::WrongLength);
    // High byte first: FF 02 gives 0xFF02. A refused selection leaves the earlier file selected.
    const uint16_t id = static_cast<uint16_t>(c.data[0] << 8 | c.data[1]);
    if (id != IssuerFile && id != OptionFile && id != KeyFile)
        return Answer(sw::FileNotFound);
    file_ = id;
    return Answer(sw::Ok);
}

Bytes SimSam::ReadRecord(const Command &c)
{
    if (file_ == 0)
        return Answer(sw::ConditionsNotSatisfied);
    if (file_ != OptionFile)
        return Answer(sw::SecurityNotSatisfied);
    if (c.p1 != 0)
        return Answer(sw::RecordNotFound);
    // Le has to match exactly; with four registers, Le 08 is answered 6C04, which names the right
    // length.
    if (c.le != static_cast<int>(contents_.options.size()))
        return Answer(static_cast<uint16_t>(sw::WrongLe | contents_.options.size()));
    return Answer(sw::Ok, contents_.options);
}

Bytes SimSam::WriteRecord(const Command &c)
{
    if (file_ != IssuerFile && file_ != KeyFile)
        return Answer(file_ == 0 ? sw::ConditionsNotSatisfied : sw::SecurityNotSatisfied);
    if (!issuerVerified_)
        return Answer(sw::SecurityNotSatisfied);
    if (c.data.size() != 8)
        return Answer(sw::WrongLength);
    if (file_ == IssuerFile) {
        if (c.p1 > 1)
            return Answer(sw::RecordNotFound);
        if (c.p1 == 1)
            contents_.codeValue2 = c.data;
        return Answer(sw::Ok);
    }
    switch (c.p1) {
    case 0x02: contents_.leftKc = ToBlock(c.data, 0); break;
    case 0x03: contents_.leftKt = ToBlock(c.data, 0); break;
    case 0x0C: contents_.rightKc = ToBlock(c.data, 0); break;
    case 0x0D: contents_.rightKt = ToBlock(c.data, 0); break;
    case 0x01:
    case 0x05:
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x09: contents_.codeValue1 = c.data; break;
    default: return Answer(sw::RecordNotFound);
    }
    return Answer(sw::Ok);
}

Bytes SimSam::SubmitCode(const Command &c)
{
    if (c.P1p2() != IssuerCodeReference << 8)
        return Answer(sw::KeySelection);
    // Checked before the comparison, so a blocked module refuses even the right code, and the
    // counter cannot drop below zero.
    if (codeTries_ == 0)
        return Answer(sw::CodeBlocked);
    if (c.data.size() != contents_.issuerCode.size())
        return Answer(sw::WrongLength);
    // A copy, because sealing overwrites it and the stored code must stay plain.
    Bytes expected = contents_.issuerCode;
    // Option byte 1 bit 7: the code travels encrypted under the session key.
    if (contents_.options[1] & 0x80) {
        if (!haveSessionKey_)
            return Answer(sw::ConditionsNotSatisfied);
        // The module seals its own code and compares ciphertexts, so it never has to decrypt. This
        // relies on an eight-byte issuer code.
        const Block sealed = TripleDes(ToBlock(expected, 0), leftKs_, rightKs_);
        std::copy(sealed.begin(), sealed.end(), expected.begin());
    }
    if (c.data != expected) {
        // A wrong code also withdraws an earlier acceptance. The first one takes the counter from
        // 3 to 2 and answers 63C2.
        --codeTries_;
        issuerVerified_ = false;
        return Answer(static_cast<uint16_t>(sw::CodeWrong | codeTries_));
    }
    codeTries_ = CodeTryLimit;
    issuerVerified_ = true;
    return Answer(sw::Ok);
}

Bytes SimSam::GetChallenge(const Command &c)
{
    if (c.P1p2() != 0)
        return Answer(sw::WrongP1P2);
    if (c.le != static_cast<int>(rndc_.size()))
        return Answer(static_cast<uint16_t>(sw::WrongLe | rndc_.size()));
    random_(rndc_);
    challengeOpen_ = true;
    pending_.clear();
    return Answer(sw::Ok, rndc_);
}

Bytes SimSam::Authenticate(const Command &c)
{
    if (c.P1p2() != 0)
        return Answer(sw::WrongP1P2);
    if (c.data.size() != 16)
        return Answer(sw::WrongLength);
    if (!challengeOpen_)
        return Answer(sw::NoChallengeExpected);
    // Closed before the comparison, so a wrong X spends the challenge as well; a command of the
    // wrong length does not get this far.
    challengeOpen_ = false;
    const SamContents &k = contents_;
    if (TripleDes(rndc_, k.leftKt, k.rightKt) != ToBlock(c.data, 0))
        return Answer(sw::ChallengeFailed);
    const Block rndt = ToBlock(c.data, 8);
    leftKs_ = TripleDes(TripleDes(rndc_, k.leftKc, k.rightKc), k.leftKt, k.rightKt);
    rightKs_ = TripleDes(rndt, k.rightKt, k.leftKt);
    haveSessionKey_ = true;
    // Both session key halves must be set by now, since Y proves to the terminal that the module
    // derived the same key.
    const Block y = TripleDes(rndt, leftKs_, rightKs_);
    pending_.assign(y.begin(), y.end());
    return Answer(MoreData(pending_.size()));
}

Bytes SimSam::GetResponse(const Command &c)
{
    if (c.P1p2() != 0)
        return Answer(sw::WrongP1P2);
    if (pending_.empty())
        return Answer(sw::NoDataWaiting);
    // A wrong Le returns before the swap, so Y is still there for a second try with Le 08.
    if (c.le != static_cast<int>(pending_.size()))
        return Answer(static_cast<uint16_t>(sw::WrongLe | pending_.size()));
    Bytes out;
    out.swap(pending_);
    return Answer(sw::Ok, out);
}

} // namespace qrt::sim
