#pragma once

// Short command APDUs as a chip receives them, and the status words the
// simulated chips answer with.

#include "platform/readeraccess/sim/bytes.h"

namespace qrt::sim {

struct Command {
    uint8_t cla = 0;
    uint8_t ins = 0;
    uint8_t p1 = 0;
    uint8_t p2 = 0;
    Bytes data;
    int le = 0; // expected length, 0 when the command carries no Le (Le byte 00 means 256)

    uint16_t P1p2() const { return static_cast<uint16_t>(p1 << 8 | p2); }
};

// The four ISO 7816-4 short cases; nothing when the length bytes do not fit.
std::optional<Command> ParseCommand(ByteView raw);

// Response data followed by the status word.
Bytes Answer(uint16_t sw, ByteView data = {});

// "More data": 61 with the count still waiting, capped at one byte; 9000
// when nothing waits.
uint16_t MoreData(size_t waiting);

namespace sw {
constexpr uint16_t Ok = 0x9000;
constexpr uint16_t EndOfFile = 0x6282; // fewer bytes than asked were there
constexpr uint16_t CodeWrong = 0x63C0; // low nibble: tries left
constexpr uint16_t WrongLength = 0x6700;
constexpr uint16_t SecurityNotSatisfied = 0x6982;
constexpr uint16_t CodeBlocked = 0x6983;
constexpr uint16_t ConditionsNotSatisfied = 0x6985;
constexpr uint16_t FileNotFound = 0x6A82;
constexpr uint16_t RecordNotFound = 0x6A83;
constexpr uint16_t KeySelection = 0x6A88;
constexpr uint16_t WrongP1P2 = 0x6B00;
constexpr uint16_t WrongLe = 0x6C00; // low byte: the right length
constexpr uint16_t InsNotSupported = 0x6D00;
constexpr uint16_t ClaNotSupported = 0x6E00;
// The security module's own words for the steps of its authentication.
constexpr uint16_t NoChallengeExpected = 0x9602;
constexpr uint16_t NoDataWaiting = 0x9607;
constexpr uint16_t ChallengeFailed = 0x9614;
} // namespace sw

// One instruction of a chip: its class and instruction bytes and the member
// that answers it.
template <class ChipType>
struct Instruction {
    uint8_t cla;
    uint8_t ins;
    Bytes (ChipType::*run)(const Command &);
};

// The command's answer from the chip's instruction for its class and
// instruction bytes. A command whose lengths do not fit is refused with
// WrongLength, an instruction the chip knows only under another class with
// ClaNotSupported, one it does not know with InsNotSupported.
template <class ChipType, size_t N>
Bytes RunInstruction(ChipType &chip, const Instruction<ChipType> (&instructions)[N], ByteView raw)
{
    const auto command = ParseCommand(raw);
    if (!command)
        return Answer(sw::WrongLength);
    bool insKnown = false;
    for (const Instruction<ChipType> &instruction : instructions) {
        if (instruction.ins != command->ins)
            continue;
        if (instruction.cla == command->cla)
            return (chip.*instruction.run)(*command);
        insKnown = true;
    }
    return Answer(insKnown ? sw::ClaNotSupported : sw::InsNotSupported);
}

} // namespace qrt::sim
