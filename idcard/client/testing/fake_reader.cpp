/*
 * Stands in for the reader, the card and the security module so that client code can be tested
 * without hardware. FakeReader hands out handles and routes each exchange by handle, either to a
 * FakeSam that computes its answers or to a queue of scripted card answers. ParseScript and
 * FileAnswers build such queues. The module's authentication is stateful: a challenge, then the
 * terminal's random, then the answer made from both. TempFolder and ScopedEnv give a test its own
 * files and settings and undo them at scope end.
 */
#include "idcard/client/testing/fake_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <new>
#include <sstream>
#include <sys/stat.h>

namespace krd45::test {
namespace {

Answer StatusOnly(uint16_t sw) { return {{uint8_t(sw >> 8), uint8_t(sw)}}; }

// Takes the MD5 of the text read backwards and splits its 16 bytes into two blocks of 8.
void KeyHalves(const std::string &text, Block &first, Block &second)
{
    const std::string reversed(text.rbegin(), text.rend());
    const Digest d = Md5({reinterpret_cast<const uint8_t *>(reversed.data()), reversed.size()});
    std::copy_n(d.begin(), 8, first.begin());
    std::copy_n(d.begin() + 8, 8, second.begin());
}

} // namespace

std::deque<Answer> ParseScript(const Bytes &script)
{
    std::deque<Answer> answers;
    for (std::size_t at = 0; at < script.size();) {
        // A length running past the end is cut to what is left: 05 90 00 yields one answer of two
        // bytes. A length of zero yields an empty answer and still advances by one.
        const std::size_t n = std::min<std::size_t>(script[at], script.size() - at - 1);
        answers.push_back({Bytes(script.begin() + long(at) + 1, script.begin() + long(at + 1 + n))});
        at += 1 + n;
    }
    return answers;
}

// The first text supplies the left half of both keys and the second the right half, so swapping
// the arguments gives different keys.
FakeSam::FakeSam(const std::string &keySource1, const std::string &keySource2) : atr(GoodAtr())
{
    KeyHalves(keySource1, leftKc_, leftKt_);
    KeyHalves(keySource2, rightKc_, rightKt_);
}

Answer FakeSam::Respond(const ApduRecord &command)
{
    switch (command.INS) {
    case 0xA4: return StatusOnly(0x9000);
    case 0xB2: return {{0, 0, 0, 0, 0x90, 0x00}};
    case 0x84: {
        if (challengeSw != 0x9000)
            return StatusOnly(challengeSw);
        // Eight copies of a counter: 01 throughout for the first challenge, 02 for the second.
        // Runs are repeatable, yet successive challenges differ.
        challenge_.fill(nextChallenge_++);
        Answer a{Bytes(challenge_.begin(), challenge_.end())};
        a.bytes.insert(a.bytes.end(), {0x90, 0x00});
        return a;
    }
    case 0x82: {
        Block rndT;
        // Takes bytes 8 to 15 as the terminal's random. The first eight bytes are not checked, so
        // this step accepts any cryptogram.
        std::copy_n(command.Data + 8, 8, rndT.begin());
        terminalRandoms.push_back(rndT);
        return StatusOnly(0x9000);
    }
    case 0xC0: {
        // Needs an earlier 0x82 command, since it reads the last stored random.
        const Block &rndT = terminalRandoms.back();
        const Block leftKs = TripleDesEncrypt(TripleDesEncrypt(challenge_, leftKc_, rightKc_), leftKt_, rightKt_);
        // The right half of the session key uses the Kt halves in swapped order, and the left half
        // chains the challenge through Kc and then Kt.
        const Block rightKs = TripleDesEncrypt(rndT, rightKt_, leftKt_);
        Block z = TripleDesEncrypt(rndT, leftKs, rightKs);
        if (corruptAnswer)
            z[3] ^= 0x01;
        Answer a{Bytes(z.begin(), z.begin() + long(std::min<std::size_t>(answerLength, 8)))};
        a.bytes.insert(a.bytes.end(), {0x90, 0x00});
        return a;
    }
    default: return StatusOnly(0x6D00);
    }
}

bool FakeReader::IsSam(int32_t handle) const
{
    return std::find(samHandles_.begin(), samHandles_.end(), handle) != samHandles_.end();
}

void FakeReader::ThrowIfAsked() const
{
    if (throws)
        throw std::bad_alloc();
}

int32_t FakeReader::OpenPort(int32_t, int32_t)
{
    ThrowIfAsked();
    int32_t handle = 0;
    while (std::find(openHandles.begin(), openHandles.end(), handle) != openHandles.end())
        ++handle;
    openHandles.push_back(handle);
    // ClosePort leaves the module mark in place, so a reused number must lose it here. If 0 and 1
    // are open and 1 is closed, the third open gets 1 again, this time as the card.
    std::erase(samHandles_, handle);
    if (opens_++ % 2 == 1)
        samHandles_.push_back(handle);
    return handle;
}

int32_t FakeReader::ClosePort(int32_t handle)
{
    ThrowIfAsked();
    // Recorded before the lookup, so closing a handle that is not open shows up too.
    closed.push_back(handle);
    const auto it = std::find(openHandles.begin(), openHandles.end(), handle);
    if (it == openHandles.end())
        return -1;
    openHandles.erase(it);
    return 0;
}

int32_t FakeReader::StartSession(int32_t handle, CardSessionRecord *session)
{
    ThrowIfAsked();
    if (!IsSam(handle))
        return cardStartResult;
    if (!sam_)
        return -1;
    session->AtrLength = uint8_t(sam_->atr.size());
    std::copy(sam_->atr.begin(), sam_->atr.end(), session->Atr);
    return 0;
}

int32_t FakeReader::EndSession(int32_t)
{
    ThrowIfAsked();
    return 0;
}

int32_t FakeReader::Exchange(int32_t handle, ApduRecord *apdu)
{
    ThrowIfAsked();
    Answer a;
    if (IsSam(handle)) {
        if (!sam_)
            return -1;
        a = sam_->Respond(*apdu);
    } else {
        // Kept even when the script has run out, so tests see every command sent to the card.
        cardCommands.push_back(*apdu);
        if (cardScript.empty()) {
            a = StatusOnly(0x6F00);
        } else {
            a = cardScript.front();
            cardScript.pop_front();
        }
    }
    // A failed exchange returns before the record is touched.
    if (a.exchangeResult != 0)
        return a.exchangeResult;
    // Splits off the status word: 01 02 90 00 gives two response bytes, Le 2 and SW 9000. An
    // answer under two bytes gives Le 0 and SW 0.
    const std::size_t n = a.bytes.size() >= 2 ? a.bytes.size() - 2 : 0;
    std::copy_n(a.bytes.begin(), n, apdu->Response);
    apdu->Le = int32_t(n);
    apdu->SW = a.bytes.size() >= 2 ? uint16_t(a.bytes[n] << 8 | a.bytes[n + 1]) : 0;
    return 0;
}

int32_t FakeReader::GetInfo(int32_t, ReaderInfoRecord *info)
{
    ThrowIfAsked();
    info->CardStatus = cardStatus;
    return infoResult;
}

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "krd45-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer.
    path_ = ::mkdtemp(pattern.data());
}

TempFolder::~TempFolder() { std::filesystem::remove_all(path_); }

std::string TempFolder::Read(const std::string &name) const
{
    std::ifstream in(File(name), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string TempFolder::DemoProvisioning(unsigned mode) const
{
    const std::string target = File("demo.provisioning");
    // The mode is set after the copy, so it does not depend on that of the source file.
    std::filesystem::copy_file(KRD45_DEMO_PROVISIONING, target, std::filesystem::copy_options::overwrite_existing);
    ::chmod(target.c_str(), mode);
    return target;
}

ScopedEnv::ScopedEnv(const char *name, const std::string &value) : name_(name)
{
    const char *old = std::getenv(name);
    // Tells an unset variable from one set to empty, which old_ alone cannot.
    had_ = old != nullptr;
    old_ = old ? old : "";
    ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (had_)
        ::setenv(name_.c_str(), old_.c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

// With 424 bytes in pieces of 200, the fourth answer is 61C8, followed by 200 bytes and 61C8, 200
// bytes and 6118, then 24 bytes and 9000. An empty file gives 9000 as the fourth answer and no
// data. Keep piece between 1 and 255: zero would never advance, and a larger count does not fit
// SW2.
std::deque<Answer> FileAnswers(const Bytes &file, std::size_t piece)
{
    std::deque<Answer> answers{StatusOnly(0x9000), StatusOnly(0x9000), StatusOnly(0x9000)};
    auto announce = [&](std::size_t at) {
        const std::size_t left = file.size() - at;
        return left == 0 ? uint16_t(0x9000) : uint16_t(0x6100 | std::min(left, piece));
    };
    answers.push_back(StatusOnly(announce(0)));
    for (std::size_t at = 0; at < file.size();) {
        const std::size_t n = std::min(piece, file.size() - at);
        Answer a{Bytes(file.begin() + long(at), file.begin() + long(at + n))};
        at += n;
        const uint16_t sw = announce(at);
        a.bytes.insert(a.bytes.end(), {uint8_t(sw >> 8), uint8_t(sw)});
        answers.push_back(a);
    }
    return answers;
}

Bytes GoodAtr()
{
    Bytes atr(19, 0x00);
    atr[0] = 0x3B;
    atr[5] = 0x41;
    atr[6] = 0x01;
    atr[7] = 0x38;
    return atr;
}

} // namespace krd45::test
