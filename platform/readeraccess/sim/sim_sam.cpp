#include "sim/sim_sam.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstdlib>

#include "sim/apdu.h"

namespace qrt::sim {

namespace {

constexpr uint8_t samCla = 0x80;
constexpr uint16_t issuerFile = 0xFF01;
constexpr uint16_t optionFile = 0xFF02;
constexpr uint16_t keyFile = 0xFF03;
constexpr uint8_t issuerCodeReference = 7;
constexpr int codeTryLimit = 3;

void systemRandom(Block &block)
{
    // Without the system's random source no challenge is safe to give.
    if (RAND_bytes(block.data(), static_cast<int>(block.size())) != 1)
        std::abort();
}

Block toBlock(const Bytes &bytes, size_t at)
{
    Block b{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), b.size(), b.begin());
    return b;
}

} // namespace

const SimSam::Op SimSam::ops[] = {
    {0xA4, &SimSam::selectFile},    {0xB2, &SimSam::readRecord},   {0xD2, &SimSam::writeRecord},
    {0x20, &SimSam::submitCode},    {0x84, &SimSam::getChallenge}, {0x82, &SimSam::authenticate},
    {0xC0, &SimSam::getResponse},
};

SimSam::SimSam(SamContents contents, Random random)
    : m_contents(std::move(contents)), m_random(random ? std::move(random) : Random(systemRandom))
{
}

void SimSam::reset()
{
    m_file = 0;
    m_challengeOpen = false;
    m_haveSessionKey = false;
    m_pending.clear();
    m_issuerVerified = false;
}

Bytes SimSam::transmit(ByteView raw)
{
    const auto command = parseCommand(raw);
    if (!command)
        return answer(sw::wrongLength);
    const auto op = std::find_if(std::begin(ops), std::end(ops), [&](const Op &o) { return o.ins == command->ins; });
    if (op == std::end(ops))
        return answer(sw::insNotSupported);
    if (command->cla != samCla)
        return answer(sw::claNotSupported);
    return (this->*op->run)(*command);
}

Bytes SimSam::selectFile(const Command &c)
{
    if (c.p1p2() != 0)
        return answer(sw::wrongP1P2);
    if (c.data.size() != 2)
        return answer(sw::wrongLength);
    const uint16_t id = static_cast<uint16_t>(c.data[0] << 8 | c.data[1]);
    if (id != issuerFile && id != optionFile && id != keyFile)
        return answer(sw::fileNotFound);
    m_file = id;
    return answer(sw::ok);
}

Bytes SimSam::readRecord(const Command &c)
{
    if (m_file == 0)
        return answer(sw::conditionsNotSatisfied);
    if (m_file != optionFile)
        return answer(sw::securityNotSatisfied);
    if (c.p1 != 0)
        return answer(sw::recordNotFound);
    if (c.le != static_cast<int>(m_contents.options.size()))
        return answer(static_cast<uint16_t>(sw::wrongLe | m_contents.options.size()));
    return answer(sw::ok, m_contents.options);
}

Bytes SimSam::writeRecord(const Command &c)
{
    if (m_file != issuerFile && m_file != keyFile)
        return answer(m_file == 0 ? sw::conditionsNotSatisfied : sw::securityNotSatisfied);
    if (!m_issuerVerified)
        return answer(sw::securityNotSatisfied);
    if (c.data.size() != 8)
        return answer(sw::wrongLength);
    if (m_file == issuerFile) {
        if (c.p1 > 1)
            return answer(sw::recordNotFound);
        if (c.p1 == 1)
            m_contents.codeValue2 = c.data;
        return answer(sw::ok);
    }
    switch (c.p1) {
    case 0x02: m_contents.leftKc = toBlock(c.data, 0); break;
    case 0x03: m_contents.leftKt = toBlock(c.data, 0); break;
    case 0x0C: m_contents.rightKc = toBlock(c.data, 0); break;
    case 0x0D: m_contents.rightKt = toBlock(c.data, 0); break;
    case 0x01: case 0x05: case 0x06: case 0x07: case 0x08: case 0x09: m_contents.codeValue1 = c.data; break;
    default: return answer(sw::recordNotFound);
    }
    return answer(sw::ok);
}

Bytes SimSam::submitCode(const Command &c)
{
    if (c.p1p2() != issuerCodeReference << 8)
        return answer(sw::keySelection);
    if (m_codeTries == 0)
        return answer(sw::codeBlocked);
    if (c.data.size() != m_contents.issuerCode.size())
        return answer(sw::wrongLength);
    Bytes expected = m_contents.issuerCode;
    // Option byte 1 bit 7: the code travels encrypted under the session key.
    if (m_contents.options[1] & 0x80) {
        if (!m_haveSessionKey)
            return answer(sw::conditionsNotSatisfied);
        const Block sealed = tripleDes(toBlock(expected, 0), m_leftKs, m_rightKs);
        std::copy(sealed.begin(), sealed.end(), expected.begin());
    }
    if (c.data != expected) {
        --m_codeTries;
        m_issuerVerified = false;
        return answer(static_cast<uint16_t>(sw::codeWrong | m_codeTries));
    }
    m_codeTries = codeTryLimit;
    m_issuerVerified = true;
    return answer(sw::ok);
}

Bytes SimSam::getChallenge(const Command &c)
{
    if (c.p1p2() != 0)
        return answer(sw::wrongP1P2);
    if (c.le != static_cast<int>(m_rndc.size()))
        return answer(static_cast<uint16_t>(sw::wrongLe | m_rndc.size()));
    m_random(m_rndc);
    m_challengeOpen = true;
    m_pending.clear();
    return answer(sw::ok, m_rndc);
}

Bytes SimSam::authenticate(const Command &c)
{
    if (c.p1p2() != 0)
        return answer(sw::wrongP1P2);
    if (c.data.size() != 16)
        return answer(sw::wrongLength);
    if (!m_challengeOpen)
        return answer(sw::noChallengeExpected);
    m_challengeOpen = false;
    const SamContents &k = m_contents;
    if (tripleDes(m_rndc, k.leftKt, k.rightKt) != toBlock(c.data, 0))
        return answer(sw::challengeFailed);
    const Block rndt = toBlock(c.data, 8);
    m_leftKs = tripleDes(tripleDes(m_rndc, k.leftKc, k.rightKc), k.leftKt, k.rightKt);
    m_rightKs = tripleDes(rndt, k.rightKt, k.leftKt);
    m_haveSessionKey = true;
    const Block y = tripleDes(rndt, m_leftKs, m_rightKs);
    m_pending.assign(y.begin(), y.end());
    return answer(moreData(m_pending.size()));
}

Bytes SimSam::getResponse(const Command &c)
{
    if (c.p1p2() != 0)
        return answer(sw::wrongP1P2);
    if (m_pending.empty())
        return answer(sw::noDataWaiting);
    if (c.le != static_cast<int>(m_pending.size()))
        return answer(static_cast<uint16_t>(sw::wrongLe | m_pending.size()));
    Bytes out;
    out.swap(m_pending);
    return answer(sw::ok, out);
}

} // namespace qrt::sim
