// The exported functions: records in and out, the rest in the handle table.

#pragma GCC visibility push(default)
#include "platform/readeraccess/qrtapi.h"
#pragma GCC visibility pop

#include "platform/readeraccess/apdu_record.h"
#include "platform/readeraccess/qrtapi_ext.h"
#include "platform/readeraccess/reader_table.h"

#include <algorithm>
#include <cstring>

using qrt::readerTable;

namespace {

// No exception leaves the library for its C callers: one thrown inside a
// call (out of memory, a failing lock) ends that call with QR_E_INTERNAL.
template <typename Call>
int32_t Guarded(Call call) noexcept
{
    try {
        return call();
    } catch (...) {
        return QR_E_INTERNAL;
    }
}

} // namespace

int32_t QR_Open(int32_t /*readerType*/, int32_t port)
{
    return Guarded([&]() -> int32_t { return readerTable().Open(port); });
}

int32_t QR_Close(int32_t handle)
{
    return Guarded([&]() -> int32_t { return readerTable().Close(handle); });
}

int32_t QR_StartSession(int32_t handle, CardSessionRecord *session)
{
    if (session == nullptr)
        return QR_E_ARGUMENT;
    return Guarded([&]() -> int32_t {
        qrt::Bytes atr;
        const int32_t rc = readerTable().Start(handle, atr);
        if (rc != QR_OK)
            return rc;
        // The caller's card type and option bytes stay as they were.
        const size_t n = std::min(atr.size(), sizeof session->Atr);
        session->AtrLength = static_cast<uint8_t>(n);
        std::memcpy(session->Atr, atr.data(), n);
        return QR_OK;
    });
}

int32_t QR_EndSession(int32_t handle)
{
    return Guarded([&]() -> int32_t { return readerTable().end(handle); });
}

int32_t QR_ExchangeAPDU(int32_t handle, ApduRecord *apdu)
{
    if (apdu == nullptr)
        return QR_E_ARGUMENT;
    return Guarded([&]() -> int32_t {
        const auto command = qrt::EncodeApdu(*apdu);
        if (!command)
            return QR_E_ARGUMENT;
        qrt::Bytes answer;
        const int32_t rc = readerTable().Exchange(handle, *command, answer);
        if (rc != QR_OK)
            return rc;
        qrt::StoreResponse(answer, *apdu);
        return QR_OK;
    });
}

int32_t QR_GetInfo(int32_t handle, ReaderInfoRecord *info)
{
    if (info == nullptr)
        return QR_E_ARGUMENT;
    return Guarded([&]() -> int32_t {
        uint8_t status = QR_CARD_ABSENT;
        const int32_t rc = readerTable().QueryStatus(handle, status);
        if (rc == QR_OK)
            info->CardStatus = status;
        return rc;
    });
}

uint64_t QRX_CommandCount() { return readerTable().Commands(); }

void QRX_ResetCommandCount() { readerTable().ResetCommands(); }
