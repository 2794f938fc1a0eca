/*
 * Opens one port for the card and one for the security module, then proves that the module holds
 * the same keys as the provisioning. Authentication runs in a fixed order: open and derive keys,
 * start and check the session, fetch the challenge, send the reply, compare the answer. Commands
 * share one APDU record, which is cleared before each use. The session keys left by authentication
 * serve later code submission, and the two open flags decide which handles still have to be
 * closed.
 */
#include "idcard/client/quendel_sam.h"

#include "idcard/client/mt19937.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <sys/random.h>

namespace krd45 {
namespace {

constexpr uint16_t SwOk = 0x9000;
constexpr int32_t RefusedPort = 20;
constexpr int32_t PortRefused = -7001;

void PutBigEndian(uint32_t value, uint8_t *out)
{
    // The value 0xAAE64AC3 is stored as AA E6 4A C3, with shifts of 24, 16, 8 and 0.
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(value >> (24 - 8 * i));
}

// Keeps lengths within 256 bytes before they reach a memcpy: -1 becomes 0 and 300 becomes 256.
int32_t ClampLength(int32_t n) { return std::clamp<int32_t>(n, 0, 256); }

// The key halves come from the MD5 of the text with its bytes reversed.
Digest KeyDigest(const std::string &text)
{
    std::string reversed(text.rbegin(), text.rend());
    return Md5({reinterpret_cast<const uint8_t *>(reversed.data()), reversed.size()});
}

// Cuts the 16-byte digest in two: bytes 0 to 7 go to the first block, bytes 8 to 15 to the second.
void Split(const Digest &digest, Block &first, Block &second)
{
    std::copy_n(digest.begin(), 8, first.begin());
    std::copy_n(digest.begin() + 8, 8, second.begin());
}

} // namespace

uint32_t OsRandomSeed()
{
    uint32_t seed = 0;
    ssize_t got;
    do
        got = ::getrandom(&seed, sizeof seed, 0);
    while (got < 0 && errno == EINTR);
    // A failed or short read would leave the seed wholly or partly unset, so the standard
    // library's random device supplies it instead.
    return got == ssize_t(sizeof seed) ? seed : std::random_device{}();
}

CQuendelSam::CQuendelSam(ReaderAccess &reader, SeedSource seed, ProvisioningSource provisioning)
    : reader_(reader), seed_(std::move(seed)), provisioningSource_(std::move(provisioning))
{
}

CQuendelSam::~CQuendelSam()
{
    CloseSam();
    if (cardOpen_)
        reader_.ClosePort(cardHandle_);
}

// Clearing the flag makes a second call harmless, which matters because failure paths, CardClosed,
// Open and the destructor all come through here.
void CQuendelSam::CloseSam()
{
    if (samOpen_)
        reader_.ClosePort(samHandle_);
    samOpen_ = false;
}

void CQuendelSam::CardClosed()
{
    // Only the flag is cleared, since the caller has already closed this handle; the destructor or
    // the next Open would otherwise close it again.
    cardOpen_ = false;
    CloseSam();
}

int32_t CQuendelSam::Open(int32_t readerType, int32_t port)
{
    // Tested before anything is closed, so a refused port leaves the handles of an earlier Open as
    // they were.
    if (port == RefusedPort)
        return PortRefused;
    // Reopening over live handles would leak them and move the card off handle 0.
    CloseSam();
    if (cardOpen_)
        reader_.ClosePort(cardHandle_);
    // Both calls name the same reader type and port, so only their order tells card from module;
    // with free handles the test reader gives 0 to the card and 1 to the module.
    cardHandle_ = uint8_t(reader_.OpenPort(readerType, port));
    samHandle_ = uint8_t(reader_.OpenPort(readerType, port));
    cardOpen_ = samOpen_ = true;
    readerType_ = readerType;
    port_ = port;
    // Missing keys do not make Open fail: it still returns the card handle, and MutualAuthenticate
    // tests this flag before it talks to the module.
    keysReady_ = DeriveKeys();
    // Fresh terminal random for every authentication, so a recorded answer
    // cannot be replayed.
    Mt19937 generator(seed_());
    PutBigEndian(generator.Next(), samRndT_.data());
    PutBigEndian(generator.Next(), samRndT_.data() + 4);
    return cardHandle_;
}

bool CQuendelSam::DeriveKeys()
{
    // The source is asked again at every Open, so changed provisioning takes effect at the next
    // authentication.
    provisioning_ = provisioningSource_();
    if (!provisioning_) {
        // Blanks the keys so that none from an earlier Open stay in use.
        leftKc_ = leftKt_ = rightKc_ = rightKt_ = Block{};
        return false;
    }
    // The first text gives the left halves of Kc and Kt, the second text the right halves.
    Split(KeyDigest(provisioning_->keySource1), leftKc_, leftKt_);
    Split(KeyDigest(provisioning_->keySource2), rightKc_, rightKt_);
    return true;
}

int32_t CQuendelSam::StartSamSession()
{
    samSession_.CardType = mode_ == AuthenticationMode ? 0x10 : 0x0E;
    if (mode_ == AuthenticationMode)
        samSession_.Option = 0;
    if (reader_.StartSession(samHandle_, &samSession_) < 0) {
        CloseSam();
        return SessionFailed;
    }
    if (CheckAtr() < 0 || ReadOptionRegisters() < 0) {
        CloseSam();
        return CheckFailed;
    }
    return 0;
}

int32_t CQuendelSam::CheckAtr()
{
    if (mode_ == AuthenticationMode && samSession_.CardType != 0x10)
        return -1;
    // Must come before the byte checks, which index up to 7.
    if (samSession_.AtrLength < 19)
        return -2;
    if (samSession_.Atr[5] != 0x41)
        return -3;
    if (samSession_.Atr[6] != 0x01)
        return -4;
    // A minimum rather than an exact match: 0x37 gives -5, while 0x38 and 0x39 pass.
    if (samSession_.Atr[7] < 0x38)
        return -5;
    return 0;
}

int32_t CQuendelSam::ReadOptionRegisters()
{
    if (const uint16_t sw = SelectFile(0xFF02); sw != SwOk)
        return sw;
    uint8_t option[4];
    if (const uint16_t sw = ReadRecord(0, 4, option); sw != SwOk)
        return sw;
    std::copy(std::begin(option), std::end(option), option_);
    optionFlag_ = (option_[0] & 0x02) != 0;
    return 0;
}

int32_t CQuendelSam::MutualAuthenticate(int32_t mode)
{
    mode_ = mode;
    Open(0xFF, 15);
    if (!keysReady_) {
        // Without the provisioned keys no session can be set up.
        CloseSam();
        // The cast gives the positive 16-bit form: -7004 becomes 65536 - 7004 = 58532, which is
        // 0xE4A4.
        return uint16_t(SessionFailed);
    }
    if (const int32_t result = StartSamSession(); result != 0)
        return uint16_t(result);
    if (const uint16_t sw = GetChallenge(rndC_); sw != SwOk)
        return sw;
    // Answers the module's challenge under Kt and sends the terminal random as a challenge in
    // return. The verdict comes from the answer fetched next.
    Authenticate(TripleDesEncrypt(rndC_, leftKt_, rightKt_), samRndT_);
    Block answer{};
    // Goes in as the size wanted and comes back as the count received, so a 7-byte answer ends
    // with -1. If the exchange fails it stays 8 and the answer stays zero, which leaves the
    // decision to the comparison.
    int32_t length = 8;
    GetResponse(answer.data(), length);
    if (length != 8)
        return -1;
    // Each side computes the session keys for itself and they are not sent. The left half mixes
    // the module's random with Kc and then Kt; the right half uses the terminal random with the
    // halves of Kt swapped.
    leftKs_ = TripleDesEncrypt(TripleDesEncrypt(rndC_, leftKc_, rightKc_), leftKt_, rightKt_);
    rightKs_ = TripleDesEncrypt(samRndT_, rightKt_, leftKt_);
    // Only a module with the same Kc and Kt reaches the same session keys, and so the same
    // encryption of the terminal random.
    if (TripleDesEncrypt(samRndT_, leftKs_, rightKs_) != answer)
        return -2;
    return cardHandle_;
}

uint16_t CQuendelSam::Send(uint8_t ins, uint8_t p1, int32_t lc, const uint8_t *data, int32_t le, uint8_t *target)
{
    // Starts from a blank record so that no data or response of the previous command carries over.
    samApdu_ = ApduRecord{};
    samApdu_.CLA = 0x80;
    samApdu_.INS = ins;
    samApdu_.P1 = p1;
    samApdu_.Lc = ClampLength(lc);
    if (data)
        std::memcpy(samApdu_.Data, data, size_t(samApdu_.Lc));
    samApdu_.Le = ClampLength(le);
    // Saved before the exchange, which gets the whole record by pointer and may change Le, as
    // GetResponse relies on.
    const int32_t expected = samApdu_.Le;
    // The target is filled whenever the exchange itself succeeds, whatever the status word, so
    // callers must check the returned word before using the bytes.
    if (reader_.Exchange(samHandle_, &samApdu_) == 0 && target)
        std::memcpy(target, samApdu_.Response, size_t(expected));
    return samApdu_.SW;
}

uint16_t CQuendelSam::SelectFile(uint16_t fileId)
{
    // High byte first: 0xFF02 goes out as FF 02.
    const uint8_t id[2] = {uint8_t(fileId >> 8), uint8_t(fileId)};
    return Send(0xA4, 0, 2, id, 0, nullptr);
}

uint16_t CQuendelSam::ReadRecord(uint8_t record, int32_t length, uint8_t *target)
{
    return Send(0xB2, record, 0, nullptr, length, target);
}

uint16_t CQuendelSam::WriteRecord(uint8_t record, int32_t length, const uint8_t *data)
{
    return Send(0xD2, record, length, data, 0, nullptr);
}

uint16_t CQuendelSam::SubmitCode(uint8_t reference, const uint8_t *code, int32_t length)
{
    if (!code) {
        if (reference != 7 || !provisioning_)
            return 0xFFFF;
        // The stored issuer code has 8 bytes, so a larger requested length is cut to keep the copy
        // below inside it.
        code = provisioning_->issuerCode.data();
        length = std::min<int32_t>(length, 8);
    }
    uint8_t data[256] = {};
    length = ClampLength(length);
    std::memcpy(data, code, size_t(length));
    // When the option bit is set, the first 8 bytes are encrypted under the session keys, so
    // authentication must have run before. Further bytes, and codes shorter than 8, go out as
    // given.
    if ((option_[1] & 0x80) && length >= 8) {
        Block first;
        std::copy_n(data, 8, first.begin());
        first = TripleDesEncrypt(first, leftKs_, rightKs_);
        std::copy(first.begin(), first.end(), data);
    }
    return Send(0x20, reference, length, data, 0, nullptr);
}

uint16_t CQuendelSam::GetChallenge(Block &target) { return Send(0x84, 0, 0, nullptr, 8, target.data()); }

uint16_t CQuendelSam::Authenticate(const Block &a, const Block &b)
{
    uint8_t data[16];
    std::copy(a.begin(), a.end(), data);
    std::copy(b.begin(), b.end(), data + 8);
    return Send(0x82, 0, 16, data, 0, nullptr);
}

uint16_t CQuendelSam::GetResponse(uint8_t *target, int32_t &length)
{
    // Built here rather than through Send because the caller needs the Le that the exchange leaves
    // behind.
    samApdu_ = ApduRecord{};
    samApdu_.CLA = 0x80;
    samApdu_.INS = 0xC0;
    samApdu_.Le = ClampLength(length);
    if (reader_.Exchange(samHandle_, &samApdu_) == 0) {
        // Copies the requested length, not the received one, so the target needs room for the full
        // request.
        std::memcpy(target, samApdu_.Response, size_t(ClampLength(length)));
        length = ClampLength(samApdu_.Le);
    }
    return samApdu_.SW;
}

// Selects the file, submits the issuer code, then writes records of 8 bytes in list order. The
// first refusal stops the run and is returned, with the records before it already written. Success
// is 0, not 0x9000.
uint16_t CQuendelSam::Personalise(uint16_t fileId, std::initializer_list<RecordWrite> writes)
{
    if (const uint16_t sw = SelectFile(fileId); sw != SwOk)
        return sw;
    if (const uint16_t sw = SubmitCode(7, nullptr, 8); sw != SwOk)
        return sw;
    for (const RecordWrite &w : writes)
        if (const uint16_t sw = WriteRecord(w.record, 8, w.data->data()); sw != SwOk)
            return sw;
    return 0;
}

uint16_t CQuendelSam::PersonaliseKeys()
{
    // Provisioning is filled by Open, so an earlier Open is needed; without it nothing is sent.
    if (!provisioning_)
        return 0xFFFF;
    const Block &code = provisioning_->codeValue1;
    return Personalise(0xFF03, {{1, &code},
                                {2, &leftKc_},
                                {3, &leftKt_},
                                {0x0C, &rightKc_},
                                {0x0D, &rightKt_},
                                {5, &code},
                                {6, &code},
                                {7, &code},
                                {8, &code},
                                {9, &code}});
}

uint16_t CQuendelSam::PersonaliseIssuer()
{
    if (!provisioning_)
        return 0xFFFF;
    static const Block zeros{};
    return Personalise(0xFF01, {{0, &zeros}, {1, &provisioning_->codeValue2}});
}

} // namespace krd45
