/*
 * Implements each export as a method that runs the authentication module, the card session or the
 * reader, and turns the outcome into that export's result code. Init stores its result as the card
 * handle, which the session reads by reference for its card commands, so it has to come before the
 * card reads. Every call that reaches the reader runs inside Guarded, which turns an exception
 * into the export's failure code.
 */
#include "idcard/client/krd45.h"

#include "idcard/client/photo_file.h"

#include "platform/readeraccess/qrtapi_ext.h"

namespace krd45 {
namespace {

constexpr int32_t NoRecord = 1; // a null record pointer fails like a refused step

// What an export gives when something throws inside it (out of memory, a
// reader access layer that broke its word): the failure it documents.
constexpr int32_t InitFailed = uint16_t(CQuendelSam::SessionFailed);
constexpr int32_t ReaderFailed = QR_E_INTERNAL;
constexpr int32_t ReadFailed = 1;
constexpr int32_t PersonalDataFailed = 2;
constexpr int32_t CardNotPowered = 3;

// The exports are called from C: nothing may be thrown through them.
template <typename Call>
int32_t Guarded(int32_t failure, Call call) noexcept
{
    try {
        return call();
    } catch (...) {
        return failure;
    }
}

} // namespace

// The session keeps a reference to cardHandle_, so it sees the handle of each new Init without
// being told.
Krd45::Krd45(ReaderAccess &reader, CQuendelSam::SeedSource seed, CQuendelSam::ProvisioningSource provisioning)
    : reader_(reader), sam_(reader, std::move(seed), std::move(provisioning)), session_(reader, cardHandle_)
{
}

int32_t Krd45::Init()
{
    // A failed authentication, however it failed, becomes the card handle.
    cardHandle_ = Guarded(InitFailed, [&] { return sam_.MutualAuthenticate(CQuendelSam::AuthenticationMode); });
    return cardHandle_;
}

int32_t Krd45::Close()
{
    // The session is ended before the port is closed, as both need the handle. The result is that
    // of ClosePort alone, and CardClosed runs even when ClosePort reports an error.
    return Guarded(ReaderFailed, [&] {
        reader_.EndSession(cardHandle_);
        const int32_t result = reader_.ClosePort(cardHandle_);
        sam_.CardClosed();
        return result;
    });
}

int32_t Krd45::ResetCard(int32_t handle)
{
    return Guarded(ReaderFailed, [&] { return reader_.StartSession(handle, &session_.SessionRecord()); });
}

int32_t Krd45::GetCardStatus(int32_t handle)
{
    return Guarded(ReaderFailed, [&] {
        ReaderInfoRecord &info = session_.ReaderInfo();
        // A reader error is returned unchanged, so callers can get values other than 0, 1 and 2.
        if (const int32_t result = reader_.GetInfo(handle, &info); result != 0)
            return result;
        switch (info.CardStatus) {
        case QR_CARD_PRESENT: return 1;
        case QR_CARD_POWERED: return 2;
        default: return 0;
        }
    });
}

int32_t Krd45::GetJPNCardInfo(JPNCardInfo *info)
{
    if (!info)
        return NoRecord;
    // An exception gives 2 whichever half it came from; 3 is returned just for an address read
    // that reports failure. By then the personal data is already in the record.
    return Guarded(PersonalDataFailed, [&] {
        if (session_.SCRReadJPNDataDF1(*info) != 0)
            return 2;
        if (session_.SCRReadJPNAddress(*info) != 0)
            return 3;
        return 0;
    });
}

int32_t Krd45::GetJPJCardInfo(JPJCardInfo *info)
{
    if (!info)
        return NoRecord;
    return Guarded(ReadFailed, [&] { return session_.SCRReadJPJ(*info); });
}

int32_t Krd45::GetIMMCardInfo(IMMCardInfo *info)
{
    if (!info)
        return NoRecord;
    return Guarded(ReadFailed, [&] {
        // Stops at the first failing group; the groups read before it stay filled in.
        for (int group = 1; group <= 3; ++group)
            if (const int result = session_.SCRReadIMMData(group, *info); result != 0)
                return result;
        return 0;
    });
}

int32_t Krd45::GetPhotoImage(PhotoImage *photo)
{
    if (!photo)
        return NoRecord;
    return Guarded(ReadFailed, [&] {
        const int result = session_.SCRReadJPNPhoto(*photo);
        // A failed or empty read leaves an existing photo file untouched.
        if (result == 0 && !session_.Photo().empty())
            WritePhotoFile(session_.Photo());
        return result;
    });
}

int32_t Krd45::GetMepsBalance(int32_t handle, MepsBalance *balance)
{
    if (!balance)
        return NoRecord;
    return Guarded(CardNotPowered, [&] {
        // When the card does not start, the caller's record is left as it was.
        if (reader_.StartSession(handle, &session_.SessionRecord()) != 0)
            return CardNotPowered;
        double value = 0;
        const int result = session_.SCRReadMepsBalance(value);
        // Stored even when the purse read fails, so a refused command (result 4) gives a balance
        // of 0.
        balance->Balance = value;
        balance->Zero = 0;
        return result;
    });
}

} // namespace krd45
