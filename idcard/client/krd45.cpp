#include "krd45.h"

#include "photo_file.h"

namespace krd45 {
namespace {

constexpr int32_t NoRecord = 1;  // a null record pointer fails like a refused step

} // namespace

Krd45::Krd45(ReaderAccess &reader, CQuendelSam::SeedSource seed, CQuendelSam::ProvisioningSource provisioning)
    : reader_(reader), sam_(reader, std::move(seed), std::move(provisioning)), session_(reader, cardHandle_) {}

int32_t Krd45::Init() {
    cardHandle_ = sam_.MutualAuthenticate(CQuendelSam::AuthenticationMode);
    return cardHandle_;
}

int32_t Krd45::Close() {
    reader_.endSession(cardHandle_);
    const int32_t result = reader_.close(cardHandle_);
    sam_.CardClosed();
    return result;
}

int32_t Krd45::ResetCard(int32_t handle) { return reader_.startSession(handle, &session_.sessionRecord()); }

int32_t Krd45::GetCardStatus(int32_t handle) {
    ReaderInfoRecord &info = session_.readerInfo();
    if (const int32_t result = reader_.getInfo(handle, &info); result != 0)
        return result;
    switch (info.CardStatus) {
    case QR_CARD_PRESENT:
        return 1;
    case QR_CARD_POWERED:
        return 2;
    default:
        return 0;
    }
}

int32_t Krd45::GetJPNCardInfo(JPNCardInfo *info) {
    if (!info)
        return NoRecord;
    if (session_.SCRReadJPNDataDF1(*info) != 0)
        return 2;
    if (session_.SCRReadJPNAddress(*info) != 0)
        return 3;
    return 0;
}

int32_t Krd45::GetJPJCardInfo(JPJCardInfo *info) {
    return info ? session_.SCRReadJPJ(*info) : NoRecord;
}

int32_t Krd45::GetIMMCardInfo(IMMCardInfo *info) {
    if (!info)
        return NoRecord;
    for (int group = 1; group <= 3; ++group)
        if (const int result = session_.SCRReadIMMData(group, *info); result != 0)
            return result;
    return 0;
}

int32_t Krd45::GetPhotoImage(PhotoImage *photo) {
    if (!photo)
        return NoRecord;
    const int result = session_.SCRReadJPNPhoto(*photo);
    if (result == 0 && !session_.photo().empty())
        writePhotoFile(session_.photo());
    return result;
}

int32_t Krd45::GetMepsBalance(int32_t handle, MepsBalance *balance) {
    if (!balance)
        return NoRecord;
    if (reader_.startSession(handle, &session_.sessionRecord()) != 0)
        return 3;
    double value = 0;
    const int result = session_.SCRReadMepsBalance(value);
    balance->Balance = value;
    balance->Zero = 0;
    return result;
}

} // namespace krd45
