// The reads of the card applications, each a select, the file's length and
// range, then a chained read into the data buffer formatted into a record.

#include "idcard/client/card_session.h"

#include "idcard/client/qrt_log.h"
#include "idcard/client/record_format.h"

#include <algorithm>
#include <cstring>

namespace krd45 {

// Must run before each chained read: bytes or a count left from the last file would otherwise mix
// with the new one.
void CCardSession::StartRead()
{
    std::memset(dataBuffer_, 0, sizeof dataBuffer_);
    runningTotal_ = 0;
}

// Selects the identity application, then sets up the file given by row. The steps depend on each
// other, so the first failure is logged and ends the work with 1, whichever step it was.
int CCardSession::PrepareJpnFile(int row)
{
    if (SelectApp(CardApp::Identity) != 0) {
        WriteLog("Failed : AppID in SCRReadJPNDataDF1");
        return 1;
    }
    GetResp();
    if (SCRReadDF(row) != 0) {
        WriteLog("Failed to SCRReadDF in SCRReadJPNDataDF1");
        return 1;
    }
    if (SCRPresentParam(row) != 0) {
        WriteLog("Failed to SCRPresentParam in SCRReadJPNDataDF1");
        return 1;
    }
    return 0;
}

int CCardSession::SCRReadJPNDataDF1(JPNCardInfo &info)
{
    if (PrepareJpnFile(JpnPersonalRow) != 0)
        return 1;
    // The read starts from an empty buffer, and the record is formatted only when the whole read
    // succeeds, so a failure leaves info as it was.
    StartRead();
    if (SCRGetData(sw2_) != 0) {
        WriteLog("Failed to SCRGetData in SCRReadJPNDataDF1");
        return 1;
    }
    FormatJPNPersonal(dataBuffer_, info);
    return 0;
}

int CCardSession::SCRReadJPNAddress(JPNCardInfo &info)
{
    if (PrepareJpnFile(JpnAddressRow) != 0)
        return 1;
    StartRead();
    if (SCRGetData(sw2_) != 0) {
        WriteLog("Failed to SCRPresentParam in SCRReadJPNDataDF1");
        return 1;
    }
    FormatJPNAddress(dataBuffer_, info);
    return 0;
}

int CCardSession::SCRReadJPNPhoto(PhotoImage &photo)
{
    if (PrepareJpnFile(JpnPhotoRow) != 0)
        return 1;
    StartRead();
    // The picture is collected in its own buffer with its own count, so both are cleared besides
    // the data buffer, and the flag is set before the read begins.
    std::memset(photoBuffer_, 0, sizeof photoBuffer_);
    storedTotal_ = 0;
    photoFlag_ = true;
    // Passes on the read's own code, where the personal and address reads return 1.
    if (const int result = SCRGetData(sw2_); result != 0)
        return result;
    const std::size_t n = std::size_t(storedTotal_);
    // With nothing stored, the caller's record keeps its picture and length.
    if (n > 0) {
        std::memcpy(photo.Photo, photoBuffer_, n);
        photo.Length = uint32_t(n);
    }
    return 0;
}

// Select, fetch, length and range of one file; the first failing step's result.
int CCardSession::PrepareFile(int row, CardApp app)
{
    if (const int result = SelectApp(app); result != 0) {
        if (app == CardApp::DrivingLicence)
            WriteLog("Failed to SelectApp JPJFunc");
        return result;
    }
    GetResp();
    if (const int result = SCRReadDF(row); result != 0)
        return result;
    if (const int result = SCRPresentParam(row); result != 0)
        return result;
    // Done here, so callers go straight to the chained read; after PrepareJpnFile they must call
    // StartRead themselves.
    StartRead();
    return 0;
}

int CCardSession::SCRReadJPJ(JPJCardInfo &info)
{
    // A failed preparation keeps its own code, while a failed data read below gives 1.
    if (const int result = PrepareFile(JpjRow, CardApp::DrivingLicence); result != 0)
        return result;
    if (SCRGetData(sw2_) != 0) {
        WriteLog("Failed to SCRPresentParam in SCRReadJPJ Data DF1\r\n");
        return 1;
    }
    FormatJPJ(dataBuffer_, info);
    return 0;
}

int CCardSession::SCRReadIMMData(int group, IMMCardInfo &info)
{
    // Groups count from 1: group 1 uses ImmFirstRow itself and group 3 the row two further on.
    if (const int result = PrepareFile(ImmFirstRow + group - 1, CardApp::Immigration); result != 0)
        return result;
    if (const int result = SCRGetData(sw2_); result != 0)
        return result;
    FormatIMMGroup(group, dataBuffer_, info);
    return 0;
}

// Sends three commands in turn and takes the balance from the last answer. The balance is set to 0
// first, so a refused command returns 4 with 0 in the argument.
int CCardSession::SCRReadMepsBalance(double &balance)
{
    balance = 0;
    struct PurseCommand {
        uint8_t cla, ins, p2;
        int32_t lc, le;
    };
    // Fields a command does not set keep the previous command's values.
    constexpr PurseCommand commands[] = {
        {0xBC, 0xA4, 0x00, 2, -1}, // select the purse file
        {0xBC, 0xB0, 0x00, -1, 8}, // read binary
        {0xE1, 0xB4, 0x01, -1, 5}, // the purse's balance
    };
    for (const PurseCommand &c : commands) {
        purseApdu_.CLA = c.cla;
        purseApdu_.INS = c.ins;
        purseApdu_.P1 = 0;
        purseApdu_.P2 = c.p2;
        // -1 marks a length the command does not set. The two data bytes go only with the select,
        // which has a length of 2.
        if (c.lc >= 0) {
            purseApdu_.Lc = c.lc;
            purseApdu_.Data[0] = 0x29;
            purseApdu_.Data[1] = 0x01;
        }
        if (c.le >= 0)
            purseApdu_.Le = c.le;
        reader_.Exchange(cardHandle_, &purseApdu_);
        // Goes on only if the top digit of the status is 9 and its low byte is 0: 0x9000 passes,
        // 0x6A82 does not.
        if ((purseApdu_.SW >> 12) != 0x9 || (purseApdu_.SW & 0xFF) != 0)
            return 4;
    }
    const uint8_t *purse = purseApdu_.Response;
    // Three bytes, highest first: 01 02 03 gives 65536 + 512 + 3 = 66051. The value is in the
    // card's own units, with no scaling here.
    balance = purse[0] * 65536.0 + purse[1] * 256.0 + purse[2];
    return 0;
}

} // namespace krd45
