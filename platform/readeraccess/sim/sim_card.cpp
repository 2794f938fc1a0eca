/*
 * Answers command APDUs from the contents of a loaded profile. Transmit dispatches through a table
 * of class and instruction bytes to one handler per command, and the handlers share the selection
 * state that Reset clears. Reading a file takes SelectApplication, then PresentParam to fix a
 * region, then GetData until nothing remains. The purse has its own selection, and selecting an
 * application drops it, so the purse must be selected afterwards.
 */
#include "platform/readeraccess/sim/sim_card.h"

#include "platform/readeraccess/sim/apdu.h"

#include <algorithm>

namespace qrt::sim {

namespace {

constexpr uint16_t PurseFileId = 0x2901;
constexpr size_t PurseRecordSize = 8;

// Low byte first: 2C 01 gives 0x012C, or 300. It does not check the length, so callers must do
// that first.
uint16_t Le16(const Bytes &data, size_t at) { return static_cast<uint16_t>(data[at] | data[at + 1] << 8); }

} // namespace

// The class byte counts as well as the instruction byte: A4 selects an application in class 00 and
// the purse in class BC.
const Instruction<SimCard> SimCard::instructions[] = {
    {0x00, 0xA4, &SimCard::SelectApplication}, {0x00, 0xC0, &SimCard::GetResponse},
    {0xC8, 0x32, &SimCard::SetReadLength},     {0xCC, 0x00, &SimCard::PresentParam},
    {0xCC, 0x06, &SimCard::GetData},           {0xBC, 0xA4, &SimCard::SelectPurse},
    {0xBC, 0xB0, &SimCard::ReadPurse},         {0xE1, 0xB4, &SimCard::ReadPurseSummary},
};

// app_ and file_ point into contents_, so its applications and files must not change after
// construction. Chip forbids copying, which keeps those pointers from ending up in a second
// object.
SimCard::SimCard(CardContents contents) : contents_(std::move(contents)) {}

void SimCard::Reset()
{
    app_ = nullptr;
    purseSelected_ = false;
    pending_.clear();
    file_ = nullptr;
    position_ = remaining_ = 0;
}

Bytes SimCard::Transmit(ByteView raw) { return RunInstruction(*this, instructions, raw); }

Bytes SimCard::SelectApplication(const Command &c)
{
    if (c.P1p2() != 0x0400)
        return Answer(sw::WrongP1P2);
    // The identifier must match in full; a leading part of it selects nothing.
    const auto it = std::find_if(contents_.applications.begin(), contents_.applications.end(),
                                 [&](const Application &a) { return a.aid == c.data; });
    if (it == contents_.applications.end())
        return Answer(sw::FileNotFound);
    // Resetting after the search means that an unknown identifier leaves the earlier selection in
    // place.
    Reset();
    app_ = &*it;
    // FCI template holding the application identifier.
    pending_ = {0x6F, static_cast<uint8_t>(c.data.size() + 2), 0x84, static_cast<uint8_t>(c.data.size())};
    pending_.insert(pending_.end(), c.data.begin(), c.data.end());
    // For a 10-byte identifier the template is 6F 0C 84 0A and the identifier, 14 bytes in all, so
    // the answer is 610E.
    return Answer(MoreData(pending_.size()));
}

Bytes SimCard::GetResponse(const Command &c)
{
    if (c.P1p2() != 0)
        return Answer(sw::WrongP1P2);
    if (pending_.empty())
        return Answer(sw::ConditionsNotSatisfied);
    // Without Le (the command may carry filler data) everything waiting goes.
    const size_t n = c.le == 0 ? pending_.size() : std::min<size_t>(c.le, pending_.size());
    const Bytes out(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
    // Sent bytes leave the queue, so a further GET RESPONSE continues where this one stopped.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
    return Answer(MoreData(pending_.size()), out);
}

Bytes SimCard::SetReadLength(const Command &c)
{
    if (c.P1p2() != 0)
        return Answer(sw::WrongP1P2);
    if (c.data.size() != 5)
        return Answer(sw::WrongLength);
    if (app_ == nullptr)
        return Answer(sw::ConditionsNotSatisfied);
    // The length itself is not stored: GetData sizes its pieces by Le.
    return Answer(sw::Ok);
}

Bytes SimCard::PresentParam(const Command &c)
{
    if (c.P1p2() != 0)
        return Answer(sw::WrongP1P2);
    if (c.data.size() != 8)
        return Answer(sw::WrongLength);
    if (app_ == nullptr)
        return Answer(sw::ConditionsNotSatisfied);
    const auto file = app_->files.find(Le16(c.data, 0));
    if (file == app_->files.end())
        return Answer(sw::FileNotFound);
    // An offset equal to the file size is accepted and gives an empty region, answered with 9000.
    const size_t offset = Le16(c.data, 4);
    if (offset > file->second.size())
        return Answer(sw::WrongP1P2);
    file_ = &file->second;
    position_ = offset;
    // A length past the end is cut: offset 290 and length 100 in a file of 300 bytes leave 10.
    // This keeps position_ + remaining_ within the file, on which GetData relies when it copies.
    remaining_ = std::min<size_t>(Le16(c.data, 6), file->second.size() - offset);
    return Answer(MoreData(remaining_));
}

Bytes SimCard::GetData(const Command &c)
{
    if (c.P1p2() != 0)
        return Answer(sw::WrongP1P2);
    if (file_ == nullptr)
        return Answer(sw::ConditionsNotSatisfied);
    // Asking for more than is left gives what is left, without an error. The region stays
    // announced at zero bytes, so another read answers with no data.
    const size_t n = std::min<size_t>(c.le, remaining_);
    const auto first = file_->begin() + static_cast<std::ptrdiff_t>(position_);
    const Bytes out(first, first + static_cast<std::ptrdiff_t>(n));
    position_ += n;
    remaining_ -= n;
    return Answer(MoreData(remaining_), out);
}

Bytes SimCard::SelectPurse(const Command &c)
{
    if (c.P1p2() != 0)
        return Answer(sw::WrongP1P2);
    if (c.data.size() != 2)
        return Answer(sw::WrongLength);
    // The file number comes high byte first, unlike those in PresentParam. A wrong number also
    // cancels an earlier purse selection.
    purseSelected_ = (c.data[0] << 8 | c.data[1]) == PurseFileId;
    return Answer(purseSelected_ ? sw::Ok : sw::FileNotFound);
}

Bytes SimCard::PurseRecord() const
{
    // The balance takes three bytes, high byte first, and five zeros follow: 12345 (0x3039) gives
    // 00 30 39 00 00 00 00 00.
    const uint32_t b = contents_.purseBalance;
    Bytes record(PurseRecordSize, 0);
    record[0] = static_cast<uint8_t>(b >> 16);
    record[1] = static_cast<uint8_t>(b >> 8);
    record[2] = static_cast<uint8_t>(b);
    return record;
}

Bytes SimCard::ReadPurse(const Command &c)
{
    if (!purseSelected_)
        return Answer(sw::ConditionsNotSatisfied);
    const size_t offset = c.P1p2();
    if (offset > PurseRecordSize)
        return Answer(sw::WrongP1P2);
    const Bytes record = PurseRecord();
    const size_t n = std::min<size_t>(c.le, PurseRecordSize - offset);
    const Bytes out(record.begin() + static_cast<std::ptrdiff_t>(offset),
                    record.begin() + static_cast<std::ptrdiff_t>(offset + n));
    // From offset 6 with Le 8, two bytes come back with the end-of-file status. No position is
    // kept, as the offset comes with the command.
    return Answer(n < static_cast<size_t>(c.le) ? sw::EndOfFile : sw::Ok, out);
}

// The balance (3 bytes, high byte first) and two bytes of zero.
Bytes SimCard::ReadPurseSummary(const Command &c)
{
    if (c.P1p2() != 0x0001)
        return Answer(sw::WrongP1P2);
    if (!purseSelected_)
        return Answer(sw::ConditionsNotSatisfied);
    // The low byte of the status tells the reader which length to ask for.
    if (c.le != 5)
        return Answer(static_cast<uint16_t>(sw::WrongLe | 5));
    const Bytes record = PurseRecord();
    return Answer(sw::Ok, ByteView(record).first(5));
}

} // namespace qrt::sim
