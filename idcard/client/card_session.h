#pragma once

#include "idcard/client/card_tables.h"
#include "idcard/client/reader_access.h"
#include "idcard/contracts/krd45_records.h"

#include <cstdint>
#include <span>

namespace krd45 {

// The card side of the library: one command record for every card command,
// the last status word, and the buffers that chained reads fill. Commands and
// reads work on the card handle the caller owns (the result of the last
// authentication). Command results are those of CheckStatusWord (0 passes,
// 1 error, 2 no or damaged card) unless documented otherwise.
class CCardSession {
public:
    CCardSession(ReaderAccess &reader, const int32_t &cardHandle);
    CCardSession(const CCardSession &) = delete;
    CCardSession &operator=(const CCardSession &) = delete;

    // Selects the application, retrying once with its alternate identifier
    // when the card refuses the first.
    int SelectApp(CardApp app);
    // Fetches what a select left waiting; never fails.
    int GetResp();
    int SCRReadDF(int row);
    int SCRPresentParam(int row);
    // Reads a chain of pieces, the first n bytes long, each announcing the
    // next piece's length in its SW2. Returns 0, 1 for a refused or empty
    // piece or a chain longer than its buffer, or the failing exchange's
    // result.
    int SCRGetData(int n);
    // Judges the status word and logs its message.
    int CheckStatusWord(uint8_t sw1, uint8_t sw2);

    // The reads of the card applications; 0 on success. Identity personal
    // data and address, the photo, driving licence, one immigration group.
    int SCRReadJPNDataDF1(JPNCardInfo &info);
    int SCRReadJPNAddress(JPNCardInfo &info);
    int SCRReadJPNPhoto(PhotoImage &photo);
    int SCRReadJPJ(JPJCardInfo &info);
    int SCRReadIMMData(int group, IMMCardInfo &info);
    // The purse balance; 0, or 4 with balance 0 when a purse command is refused.
    int SCRReadMepsBalance(double &balance);

    CardSessionRecord &SessionRecord() { return session_; }
    ReaderInfoRecord &ReaderInfo() { return info_; }
    // The photo bytes of the last photo read.
    std::span<const uint8_t> Photo() const { return {photoBuffer_, std::size_t(storedTotal_)}; }

private:
    int ExchangeAndJudge();
    void StoreStatusWord(const ApduRecord &apdu);
    int PrepareJpnFile(int row);
    int PrepareFile(int row, CardApp app);
    void StartRead();

    ReaderAccess &reader_;
    const int32_t &cardHandle_;
    ApduRecord apdu_{};
    ApduRecord purseApdu_{}; // the purse read's own record, never cleared
    CardSessionRecord session_{};
    ReaderInfoRecord info_{};
    uint8_t sw1_ = 0;
    uint8_t sw2_ = 0;
    uint8_t dataBuffer_[1500] = {};
    uint8_t photoBuffer_[4096] = {};
    bool photoFlag_ = false;
    int32_t runningTotal_ = 0;
    int32_t storedTotal_ = 0;
};

} // namespace krd45
