#pragma once

#include "idcard/contracts/krd45_records.h"

#include <cstdint>
#include <memory>
#include <string>

namespace lectora {

// The client library's nine exports as the reader object calls them: each
// gives the low 16 bits of the export's result.
class Krd45Api {
public:
    virtual ~Krd45Api() = default;
    virtual int16_t Init(int32_t readerType, int32_t port) = 0;
    virtual int16_t Close(int32_t handle) = 0;
    virtual int16_t ResetCard(int32_t handle) = 0;
    virtual int16_t GetCardStatus(int32_t handle) = 0;
    virtual int16_t GetJPNCardInfo(int32_t handle, JPNCardInfo *info) = 0;
    virtual int16_t GetJPJCardInfo(int32_t handle, JPJCardInfo *info) = 0;
    virtual int16_t GetIMMCardInfo(int32_t handle, IMMCardInfo *info) = 0;
    virtual int16_t GetPhotoImage(int32_t handle, PhotoImage *photo) = 0;
    virtual int16_t GetMepsBalance(int32_t handle, MepsBalance *balance) = 0;
};

// The client library loaded by name at the first call, from the folder of
// the library holding this code, else from the search path; kept loaded, each export looked up at its first call. A library that cannot
// be loaded raises FileNotFound, a missing export DllFunctionNotFound, at
// that call.
std::shared_ptr<Krd45Api> BindKrd45(const std::string &libraryName);

} // namespace lectora
