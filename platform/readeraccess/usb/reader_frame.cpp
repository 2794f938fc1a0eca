/*
 * Turns commands and answers into byte frames and back. Both decoders let PayloadOf settle the
 * lengths first and only then look at the header bytes, so a frame is either taken whole or
 * refused with nothing. The encoders check nothing, so keeping a payload within MaxPayload is up
 * to the caller.
 */
#include "platform/readeraccess/usb/reader_frame.h"

namespace qrt::frame {

namespace {

// Low byte first: 261 is written as 05 01. Sizes above 65535 do not fit the field.
void PutLength(Bytes &out, size_t n)
{
    out.push_back(static_cast<uint8_t>(n & 0xFF));
    out.push_back(static_cast<uint8_t>(n >> 8));
}

bool KnownSlot(uint8_t s) { return s <= static_cast<uint8_t>(Slot::Sam); }
bool KnownOperation(uint8_t o)
{
    // Relies on the operations being numbered without gaps; zero is refused.
    return o >= static_cast<uint8_t>(Operation::PowerOn) && o <= static_cast<uint8_t>(Operation::Status);
}

// The payload behind a header whose length field sits at offset.
std::optional<Bytes> PayloadOf(ByteView bytes, size_t header, size_t offset)
{
    // Has to come before the length field is read, which would otherwise lie past the end of a
    // short frame.
    if (bytes.size() < header)
        return std::nullopt;
    const size_t length = bytes[offset] | static_cast<size_t>(bytes[offset + 1]) << 8;
    if (length > MaxPayload || bytes.size() != header + length)
        return std::nullopt;
    return Bytes(bytes.begin() + static_cast<ptrdiff_t>(header), bytes.end());
}

} // namespace

Bytes Encode(const Command &command)
{
    Bytes out{static_cast<uint8_t>(command.slot), static_cast<uint8_t>(command.operation)};
    PutLength(out, command.payload.size());
    out.insert(out.end(), command.payload.begin(), command.payload.end());
    return out;
}

Bytes Encode(const Answer &answer)
{
    Bytes out{static_cast<uint8_t>(answer.slot), static_cast<uint8_t>(answer.operation),
              static_cast<uint8_t>(answer.result), answer.cardStatus};
    PutLength(out, answer.payload.size());
    out.insert(out.end(), answer.payload.begin(), answer.payload.end());
    return out;
}

std::optional<Command> DecodeCommand(ByteView bytes)
{
    auto payload = PayloadOf(bytes, CommandHeader, 2);
    // The payload test stands first because it proves the header is there, which makes reading
    // bytes[0] and bytes[1] valid.
    if (!payload || !KnownSlot(bytes[0]) || !KnownOperation(bytes[1]))
        return std::nullopt;
    return Command{static_cast<Slot>(bytes[0]), static_cast<Operation>(bytes[1]), std::move(*payload)};
}

std::optional<Answer> DecodeAnswer(ByteView bytes)
{
    auto payload = PayloadOf(bytes, AnswerHeader, 4);
    // The results start at zero without gaps, so one upper bound is enough. The card status is
    // passed on unchecked.
    if (!payload || !KnownSlot(bytes[0]) || !KnownOperation(bytes[1]) ||
        bytes[2] > static_cast<uint8_t>(Result::Malformed))
        return std::nullopt;
    return Answer{static_cast<Slot>(bytes[0]), static_cast<Operation>(bytes[1]), static_cast<Result>(bytes[2]),
                  bytes[3], std::move(*payload)};
}

} // namespace qrt::frame
