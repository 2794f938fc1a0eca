#pragma once

#include "platform/readeraccess/qrtapi.h"

namespace krd45 {

// The six reader access functions as one table of operations, so that the
// library runs over the real reader access library and tests over a fake.
// Results and records are those of the QR_ functions.
class ReaderAccess {
public:
    virtual ~ReaderAccess() = default;
    virtual int32_t OpenPort(int32_t readerType, int32_t port) = 0;
    virtual int32_t ClosePort(int32_t handle) = 0;
    virtual int32_t StartSession(int32_t handle, CardSessionRecord *session) = 0;
    virtual int32_t EndSession(int32_t handle) = 0;
    virtual int32_t Exchange(int32_t handle, ApduRecord *apdu) = 0;
    virtual int32_t GetInfo(int32_t handle, ReaderInfoRecord *info) = 0;
};

} // namespace krd45
