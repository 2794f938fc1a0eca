#pragma once

// The frames between the reader access library and the simulated USB reader.
// A command goes to the reader as the data of a vendor control write; its
// answer comes back from the reader's bulk IN endpoint. Little-endian:
//
//   command:  slot u8, operation u8, length u16, payload (an APDU for Exchange)
//   answer:   slot u8, operation u8, result u8, card status u8, length u16,
//             payload (the ATR for PowerOn, the response APDU for Exchange)
//
// The slot is the chip (0 the card, 1 the security module); the answer
// repeats the command's slot and operation.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/readeraccess/sim/bytes.h"

namespace qrt::frame {

enum class Slot : uint8_t { Card = 0, Sam = 1 };

enum class Operation : uint8_t { PowerOn = 1, PowerOff = 2, Exchange = 3, Status = 4 };

enum class Result : uint8_t {
    Ok = 0,
    NoCard = 1,
    NotPowered = 2,
    Malformed = 3, // the command frame was not one
};

// The largest payload either way: a short APDU with 255 data bytes and Le,
// or 256 response bytes and the status word.
constexpr size_t MaxPayload = 261;
constexpr size_t CommandHeader = 4;
constexpr size_t AnswerHeader = 6;
constexpr size_t MaxAnswer = AnswerHeader + MaxPayload;

struct Command {
    Slot slot = Slot::Card;
    Operation operation = Operation::Status;
    Bytes payload;
};

struct Answer {
    Slot slot = Slot::Card;
    Operation operation = Operation::Status;
    Result result = Result::Ok;
    uint8_t cardStatus = 0;
    Bytes payload;
};

Bytes Encode(const Command &command);
Bytes Encode(const Answer &answer);
// Nothing when the bytes are not exactly one frame: a short header, an
// unknown slot or operation, a length over MaxPayload or other than what
// follows.
std::optional<Command> DecodeCommand(ByteView bytes);
std::optional<Answer> DecodeAnswer(ByteView bytes);

} // namespace qrt::frame
