// The exports over the one library state, which lives from load to unload.

#include "idcard/contracts/krd45_exports.h"

#include "idcard/client/krd45.h"

namespace {

// Forwards each operation unchanged to its QR_ function, so results and record contents reach the
// library exactly as the reader access library gave them.
class QrtApiReader : public krd45::ReaderAccess {
public:
    int32_t OpenPort(int32_t readerType, int32_t port) override { return QR_Open(readerType, port); }
    int32_t ClosePort(int32_t handle) override { return QR_Close(handle); }
    int32_t StartSession(int32_t handle, CardSessionRecord *session) override
    {
        return QR_StartSession(handle, session);
    }
    int32_t EndSession(int32_t handle) override { return QR_EndSession(handle); }
    int32_t Exchange(int32_t handle, ApduRecord *apdu) override { return QR_ExchangeAPDU(handle, apdu); }
    int32_t GetInfo(int32_t handle, ReaderInfoRecord *info) override { return QR_GetInfo(handle, info); }
};

// Must stay above library, which is constructed from it: objects in one source file are built in
// order of declaration and destroyed in reverse, so the reader outlives its user.
QrtApiReader reader;
krd45::Krd45 library(reader);

} // namespace

// Both arguments are ignored; the library is initialised without them.
int32_t SCRInit(int32_t, int32_t) { return library.Init(); }
int32_t SCRClose(int32_t) { return library.Close(); }
int32_t SCRResetCard(int32_t handle) { return library.ResetCard(handle); }
int32_t SCRGetCardStatus(int32_t handle) { return library.GetCardStatus(handle); }
// The handle is dropped here and in the next three exports, while the reset, status and balance
// exports pass theirs on.
int32_t SCRGetJPNCardInfo(int32_t, JPNCardInfo *info) { return library.GetJPNCardInfo(info); }
int32_t SCRGetJPJCardInfo(int32_t, JPJCardInfo *info) { return library.GetJPJCardInfo(info); }
int32_t SCRGetIMMCardInfo(int32_t, IMMCardInfo *info) { return library.GetIMMCardInfo(info); }
int32_t SCRGetPhotoImage(int32_t, PhotoImage *photo) { return library.GetPhotoImage(photo); }
int32_t SCRGetMepsBalance(int32_t handle, MepsBalance *balance) { return library.GetMepsBalance(handle, balance); }
