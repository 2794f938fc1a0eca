#pragma once

#include "idcard/client/card_crypto.h"
#include "idcard/client/reader_access.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace krd45::test {

using Bytes = std::vector<uint8_t>;

// One scripted answer: response data then SW1 SW2, or a failing exchange.
struct Answer {
    Bytes bytes;
    int32_t exchangeResult = 0;
};

// Answers from a length-prefixed byte script: each answer is one length byte
// then that many bytes, the status word last.
std::deque<Answer> ParseScript(const Bytes &script);

// A security module holding the keys derived from two key source texts; it
// answers the client's side of the mutual authentication.
class FakeSam {
public:
    FakeSam(const std::string &keySource1, const std::string &keySource2);
    Answer Respond(const ApduRecord &command);

    Bytes atr; // answer to reset
    uint16_t challengeSw = 0x9000;
    std::size_t answerLength = 8; // bytes of the authentication answer
    bool corruptAnswer = false;
    std::vector<Block> terminalRandoms; // RNDt of each AUTHENTICATE

private:
    Block leftKc_, rightKc_, leftKt_, rightKt_;
    Block challenge_{};
    uint8_t nextChallenge_ = 1;
};

// The reader: handles numbered lowest free from 0; even-numbered opens are the
// card, odd-numbered the security module. Card commands take the next answer
// of the card script; an exhausted script answers 6F00.
class FakeReader : public ReaderAccess {
public:
    explicit FakeReader(FakeSam *sam = nullptr) : sam_(sam) {}

    int32_t OpenPort(int32_t readerType, int32_t port) override;
    int32_t ClosePort(int32_t handle) override;
    int32_t StartSession(int32_t handle, CardSessionRecord *session) override;
    int32_t EndSession(int32_t handle) override;
    int32_t Exchange(int32_t handle, ApduRecord *apdu) override;
    int32_t GetInfo(int32_t handle, ReaderInfoRecord *info) override;

    // Every call throws, as a reader access layer that ran out of memory
    // and broke its promise not to throw would.
    bool throws = false;
    std::deque<Answer> cardScript;
    std::vector<ApduRecord> cardCommands;
    int32_t cardStartResult = 0;
    int32_t infoResult = 0;
    uint8_t cardStatus = QR_CARD_POWERED;
    std::vector<int32_t> openHandles;
    std::vector<int32_t> closed;

private:
    bool IsSam(int32_t handle) const;
    void ThrowIfAsked() const;
    FakeSam *sam_;
    int opens_ = 0;
    std::vector<int32_t> samHandles_;
};

// A scratch folder removed with the fixture, and the demo provisioning copied
// into it with mode 0600.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    const std::string &Path() const { return path_; }
    std::string File(const std::string &name) const { return path_ + "/" + name; }
    std::string Read(const std::string &name) const;
    std::string DemoProvisioning(unsigned mode = 0600) const;

private:
    std::string path_;
};

// Sets an environment variable for the scope and restores it after.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const std::string &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    std::string name_;
    bool had_;
    std::string old_;
};

// The answers of one file read: select, fetch, length, range, then the file
// in pieces of `piece` bytes, each announcing the next length in its SW2
// (61xx), the last ending 9000.
std::deque<Answer> FileAnswers(const Bytes &file, std::size_t piece = 200);

// An answer to reset that passes the module's checks.
Bytes GoodAtr();

} // namespace krd45::test
