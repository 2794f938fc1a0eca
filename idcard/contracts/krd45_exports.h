#pragma once

// The exports of the client library KRD45, which the automation library
// Lectora binds through the table at the end. Every result is a 32-bit integer
// (callers may keep its low 16 bits); nothing is thrown. Handle arguments
// marked "ignored" are accepted for the callers' sake only. A failure inside
// the library itself (out of memory, say) gives 0xE4A4 from SCRInit,
// QR_E_INTERNAL from SCRClose, SCRResetCard and SCRGetCardStatus, 2 from
// SCRGetJPNCardInfo, 3 from SCRGetMepsBalance and 1 from the other reads.

#include <cstdint>

#include "idcard/contracts/krd45_records.h"
#include "platform/win32/modules.h"

#define KRD45_EXPORT __attribute__((visibility("default")))

extern "C" {

// Opens the card and the security module and authenticates the module; both
// arguments ignored. The card handle (0 to 255) on success, else 0xE4A4 (the
// module's session failed), 0xE4A3 (its checks failed), the module's status
// word refusing the challenge, -1 (answer not 8 bytes) or -2 (answer wrong).
KRD45_EXPORT int32_t SCRInit(int32_t readerType, int32_t port);
// Ends the card session and closes the card; 0 when closed. Handle ignored.
KRD45_EXPORT int32_t SCRClose(int32_t handle);
// Powers the card on the handle; 0 when the card is ready.
KRD45_EXPORT int32_t SCRResetCard(int32_t handle);
// 0 no card, 1 card present, 2 card powered, or the reader's error unchanged.
KRD45_EXPORT int32_t SCRGetCardStatus(int32_t handle);
// Identity application: 0, 2 when the personal data fails, 3 when the
// address fails (the personal fields then stay written).
KRD45_EXPORT int32_t SCRGetJPNCardInfo(int32_t handle, JPNCardInfo *info);
// Driving-licence application: 0 or the failing step's result.
KRD45_EXPORT int32_t SCRGetJPJCardInfo(int32_t handle, JPJCardInfo *info);
// Immigration groups 1 to 3 in turn: 0 or the first failing result.
KRD45_EXPORT int32_t SCRGetIMMCardInfo(int32_t handle, IMMCardInfo *info);
// The chip photo; on success also replaces the photo file of the
// KRD45_PHOTO_PATH setting. 0 or the read's failing result.
KRD45_EXPORT int32_t SCRGetPhotoImage(int32_t handle, PhotoImage *photo);
// Powers the card on the handle and reads the purse: 0, 3 when the card
// cannot be powered (record unchanged), 4 when a purse command is refused.
KRD45_EXPORT int32_t SCRGetMepsBalance(int32_t handle, MepsBalance *balance);

} // extern "C"

// The exports by name, each typed by its declaration above.
namespace krd45::exports {
inline constexpr win32::Export<decltype(SCRInit)> SCRInit{"SCRInit"};
inline constexpr win32::Export<decltype(SCRClose)> SCRClose{"SCRClose"};
inline constexpr win32::Export<decltype(SCRResetCard)> SCRResetCard{"SCRResetCard"};
inline constexpr win32::Export<decltype(SCRGetCardStatus)> SCRGetCardStatus{"SCRGetCardStatus"};
inline constexpr win32::Export<decltype(SCRGetJPNCardInfo)> SCRGetJPNCardInfo{"SCRGetJPNCardInfo"};
inline constexpr win32::Export<decltype(SCRGetJPJCardInfo)> SCRGetJPJCardInfo{"SCRGetJPJCardInfo"};
inline constexpr win32::Export<decltype(SCRGetIMMCardInfo)> SCRGetIMMCardInfo{"SCRGetIMMCardInfo"};
inline constexpr win32::Export<decltype(SCRGetPhotoImage)> SCRGetPhotoImage{"SCRGetPhotoImage"};
inline constexpr win32::Export<decltype(SCRGetMepsBalance)> SCRGetMepsBalance{"SCRGetMepsBalance"};
} // namespace krd45::exports
