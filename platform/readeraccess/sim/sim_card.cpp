#include "sim/sim_card.h"

#include <algorithm>

#include "sim/apdu.h"

namespace qrt::sim {

namespace {

constexpr uint16_t purseFileId = 0x2901;
constexpr size_t purseRecordSize = 8;

uint16_t le16(const Bytes &data, size_t at) { return static_cast<uint16_t>(data[at] | data[at + 1] << 8); }

} // namespace

const SimCard::Op SimCard::ops[] = {
    {0x00, 0xA4, &SimCard::selectApplication},
    {0x00, 0xC0, &SimCard::getResponse},
    {0xC8, 0x32, &SimCard::setReadLength},
    {0xCC, 0x00, &SimCard::presentParam},
    {0xCC, 0x06, &SimCard::getData},
    {0xBC, 0xA4, &SimCard::selectPurse},
    {0xBC, 0xB0, &SimCard::readPurse},
    {0xE1, 0xB4, &SimCard::readPurseSummary},
};

SimCard::SimCard(CardContents contents) : m_contents(std::move(contents)) {}

void SimCard::reset()
{
    m_app = nullptr;
    m_purseSelected = false;
    m_pending.clear();
    m_file = nullptr;
    m_position = m_remaining = 0;
}

Bytes SimCard::transmit(ByteView raw)
{
    const auto command = parseCommand(raw);
    if (!command)
        return answer(sw::wrongLength);
    bool insKnown = false;
    for (const Op &op : ops) {
        if (op.ins != command->ins)
            continue;
        if (op.cla == command->cla)
            return (this->*op.run)(*command);
        insKnown = true;
    }
    return answer(insKnown ? sw::claNotSupported : sw::insNotSupported);
}

Bytes SimCard::selectApplication(const Command &c)
{
    if (c.p1p2() != 0x0400)
        return answer(sw::wrongP1P2);
    const auto it = std::find_if(m_contents.applications.begin(), m_contents.applications.end(),
                                 [&](const Application &a) { return a.aid == c.data; });
    if (it == m_contents.applications.end())
        return answer(sw::fileNotFound);
    reset();
    m_app = &*it;
    // FCI template holding the application identifier.
    m_pending = {0x6F, static_cast<uint8_t>(c.data.size() + 2), 0x84, static_cast<uint8_t>(c.data.size())};
    m_pending.insert(m_pending.end(), c.data.begin(), c.data.end());
    return answer(moreData(m_pending.size()));
}

Bytes SimCard::getResponse(const Command &c)
{
    if (c.p1p2() != 0)
        return answer(sw::wrongP1P2);
    if (m_pending.empty())
        return answer(sw::conditionsNotSatisfied);
    // Without Le (the command may carry filler data) everything waiting goes.
    const size_t n = c.le == 0 ? m_pending.size() : std::min<size_t>(c.le, m_pending.size());
    const Bytes out(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(n));
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(n));
    return answer(moreData(m_pending.size()), out);
}

Bytes SimCard::setReadLength(const Command &c)
{
    if (c.p1p2() != 0)
        return answer(sw::wrongP1P2);
    if (c.data.size() != 5)
        return answer(sw::wrongLength);
    if (m_app == nullptr)
        return answer(sw::conditionsNotSatisfied);
    return answer(sw::ok);
}

Bytes SimCard::presentParam(const Command &c)
{
    if (c.p1p2() != 0)
        return answer(sw::wrongP1P2);
    if (c.data.size() != 8)
        return answer(sw::wrongLength);
    if (m_app == nullptr)
        return answer(sw::conditionsNotSatisfied);
    const auto file = m_app->files.find(le16(c.data, 0));
    if (file == m_app->files.end())
        return answer(sw::fileNotFound);
    const size_t offset = le16(c.data, 4);
    if (offset > file->second.size())
        return answer(sw::wrongP1P2);
    m_file = &file->second;
    m_position = offset;
    m_remaining = std::min<size_t>(le16(c.data, 6), file->second.size() - offset);
    return answer(moreData(m_remaining));
}

Bytes SimCard::getData(const Command &c)
{
    if (c.p1p2() != 0)
        return answer(sw::wrongP1P2);
    if (m_file == nullptr)
        return answer(sw::conditionsNotSatisfied);
    const size_t n = std::min<size_t>(c.le, m_remaining);
    const auto first = m_file->begin() + static_cast<std::ptrdiff_t>(m_position);
    const Bytes out(first, first + static_cast<std::ptrdiff_t>(n));
    m_position += n;
    m_remaining -= n;
    return answer(moreData(m_remaining), out);
}

Bytes SimCard::selectPurse(const Command &c)
{
    if (c.p1p2() != 0)
        return answer(sw::wrongP1P2);
    if (c.data.size() != 2)
        return answer(sw::wrongLength);
    m_purseSelected = (c.data[0] << 8 | c.data[1]) == purseFileId;
    return answer(m_purseSelected ? sw::ok : sw::fileNotFound);
}

Bytes SimCard::purseRecord() const
{
    const uint32_t b = m_contents.purseBalance;
    Bytes record(purseRecordSize, 0);
    record[0] = static_cast<uint8_t>(b >> 16);
    record[1] = static_cast<uint8_t>(b >> 8);
    record[2] = static_cast<uint8_t>(b);
    return record;
}

Bytes SimCard::readPurse(const Command &c)
{
    if (!m_purseSelected)
        return answer(sw::conditionsNotSatisfied);
    const size_t offset = c.p1p2();
    if (offset > purseRecordSize)
        return answer(sw::wrongP1P2);
    const Bytes record = purseRecord();
    const size_t n = std::min<size_t>(c.le, purseRecordSize - offset);
    const Bytes out(record.begin() + static_cast<std::ptrdiff_t>(offset),
                    record.begin() + static_cast<std::ptrdiff_t>(offset + n));
    return answer(n < static_cast<size_t>(c.le) ? sw::endOfFile : sw::ok, out);
}

// The balance (3 bytes, high byte first) and two bytes of zero.
Bytes SimCard::readPurseSummary(const Command &c)
{
    if (c.p1p2() != 0x0001)
        return answer(sw::wrongP1P2);
    if (!m_purseSelected)
        return answer(sw::conditionsNotSatisfied);
    if (c.le != 5)
        return answer(static_cast<uint16_t>(sw::wrongLe | 5));
    const Bytes record = purseRecord();
    return answer(sw::ok, ByteView(record).first(5));
}

} // namespace qrt::sim
