#pragma once

#include "idcard/client/card_session.h"
#include "idcard/client/quendel_sam.h"
#include "idcard/contracts/krd45_records.h"

namespace krd45 {

// The whole state of the client library and what each export does; the
// exports run one instance over the reader access library. Results are as
// the exports document them (scr_api.h); nothing is thrown.
class Krd45 {
public:
    explicit Krd45(ReaderAccess &reader, CQuendelSam::SeedSource seed = OsRandomSeed,
                   CQuendelSam::ProvisioningSource provisioning = LoadProvisioning);
    Krd45(const Krd45 &) = delete;
    Krd45 &operator=(const Krd45 &) = delete;

    int32_t Init();
    int32_t Close();
    int32_t ResetCard(int32_t handle);
    int32_t GetCardStatus(int32_t handle);
    int32_t GetJPNCardInfo(JPNCardInfo *info);
    int32_t GetJPJCardInfo(JPJCardInfo *info);
    int32_t GetIMMCardInfo(IMMCardInfo *info);
    int32_t GetPhotoImage(PhotoImage *photo);
    int32_t GetMepsBalance(int32_t handle, MepsBalance *balance);

    int32_t CardHandle() const { return cardHandle_; }

private:
    ReaderAccess &reader_;
    CQuendelSam sam_;
    int32_t cardHandle_ = 0;
    CCardSession session_;
};

} // namespace krd45
