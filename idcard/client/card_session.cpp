#include "idcard/client/card_session.h"

#include "idcard/client/qrt_log.h"
#include "idcard/client/status_words.h"

#include <algorithm>
#include <cstring>

namespace krd45 {
namespace {

void SetHeader(ApduRecord &apdu, uint8_t cla, uint8_t ins)
{
    apdu.CLA = cla;
    apdu.INS = ins;
    apdu.P1 = 0;
    apdu.P2 = 0;
}

template <std::size_t N>
void SetData(ApduRecord &apdu, const std::array<uint8_t, N> &data)
{
    apdu.Lc = int32_t(N);
    std::copy(data.begin(), data.end(), apdu.Data);
}

// A command whose exchange failed has no answer to judge: it fails even when
// the status word left in the record would pass.
int Judged(bool exchanged, int result) { return exchanged || result != 0 ? result : 1; }

} // namespace

CCardSession::CCardSession(ReaderAccess &reader, const int32_t &cardHandle) : reader_(reader), cardHandle_(cardHandle)
{
}

int CCardSession::CheckStatusWord(uint8_t sw1, uint8_t sw2)
{
    const StatusVerdict verdict = JudgeStatusWord(sw1, sw2);
    if (!verdict.message.empty())
        WriteLog(verdict.message);
    return verdict.result;
}

void CCardSession::StoreStatusWord(const ApduRecord &apdu)
{
    sw1_ = uint8_t(apdu.SW >> 8);
    sw2_ = uint8_t(apdu.SW);
}

// A failed exchange leaves the record's status word stale, so the last
// stored one is judged instead.
int CCardSession::ExchangeAndJudge()
{
    const bool exchanged = reader_.Exchange(cardHandle_, &apdu_) == 0;
    if (exchanged)
        StoreStatusWord(apdu_);
    return Judged(exchanged, CheckStatusWord(sw1_, sw2_));
}

int CCardSession::SelectApp(CardApp app)
{
    apdu_ = ApduRecord{};
    SetHeader(apdu_, 0x00, 0xA4);
    apdu_.P1 = 0x04;
    SetData(apdu_, AidOf(app));
    const bool exchanged = reader_.Exchange(cardHandle_, &apdu_) == 0;
    StoreStatusWord(apdu_);
    const int result = CheckStatusWord(sw1_, sw2_);
    if (!exchanged || result == 0)
        return Judged(exchanged, result);
    SetData(apdu_, AlternateAidOf(app));
    reader_.Exchange(cardHandle_, &apdu_);
    StoreStatusWord(apdu_);
    return CheckStatusWord(sw1_, sw2_);
}

int CCardSession::GetResp()
{
    // Keeps the rest of the record as the select left it: cards take the
    // fetch in whatever form, and its answer is not judged.
    SetHeader(apdu_, 0x00, 0xC0);
    SetData(apdu_, std::array<uint8_t, 5>{});
    reader_.Exchange(cardHandle_, &apdu_);
    StoreStatusWord(apdu_);
    return 0;
}

int CCardSession::SCRReadDF(int row)
{
    SetHeader(apdu_, 0xC8, 0x32);
    SetData(apdu_, ReadDfData(row));
    return ExchangeAndJudge();
}

int CCardSession::SCRPresentParam(int row)
{
    apdu_ = ApduRecord{};
    SetHeader(apdu_, 0xCC, 0x00);
    SetData(apdu_, PresentParamData(row));
    return ExchangeAndJudge();
}

int CCardSession::SCRGetData(int n)
{
    const std::span<uint8_t> target = photoFlag_ ? std::span<uint8_t>(photoBuffer_) : std::span<uint8_t>(dataBuffer_);
    int result = 0;
    for (;;) {
        SetHeader(apdu_, 0xCC, 0x06);
        apdu_.Lc = 0;
        apdu_.Le = n;
        std::memset(apdu_.Data, 0, sizeof apdu_.Data);
        if (const int32_t rc = reader_.Exchange(cardHandle_, &apdu_); rc != 0) {
            result = rc;
            break;
        }
        StoreStatusWord(apdu_);
        if (CheckStatusWord(sw1_, sw2_) != 0) {
            result = 1;
            break;
        }
        // Every piece must bring data: a card that only announces more would
        // keep the chain going for ever, and one that sends more than the
        // buffer holds would run past it.
        const int32_t count = std::clamp<int32_t>(apdu_.Le, 0, int32_t(sizeof apdu_.Response));
        if (count == 0) {
            WriteLog("Card data piece is empty");
            result = 1;
            break;
        }
        if (std::size_t(runningTotal_ + count) > target.size()) {
            WriteLog("Card data exceeds the read buffer");
            result = 1;
            break;
        }
        std::memcpy(target.data() + runningTotal_, apdu_.Response, std::size_t(count));
        runningTotal_ += count;
        if (sw2_ == 0)
            break;
        n = sw2_;
    }
    // A chain that failed part way reports the failure rather than a short file.
    if (result == 0)
        storedTotal_ = runningTotal_;
    photoFlag_ = false;
    return result;
}

} // namespace krd45
