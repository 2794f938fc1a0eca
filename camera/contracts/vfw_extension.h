#pragma once

// What the platform's capture mapper and the camera's extension (RvcamVx)
// agree on: the extension's one export, which adds the camera's pages to
// the mapper's settings sheet, and the flags it answers with. C linkage, a
// plain name; the mapper binds it by the export below.

#include <cstdint>

#include "platform/dialogs/sheet_pages.h"
#include "platform/win32/modules.h"

constexpr uint32_t VFW_OEM_ADD_PAGE = 0x80000000;
constexpr uint32_t VFW_HIDE_SETTINGS_PAGE = 0x1;
constexpr uint32_t VFW_HIDE_CAMERACONTROL_PAGE = 0x4;

// The mapper's device-request function is not used.
extern "C" uint32_t VFWWDMExtension(void *deviceIoControl, sheets::LPFNADDPROPSHEETPAGE addPage, sheets::LPARAM lParam);

namespace vfwext::exports {
inline constexpr win32::Export<decltype(VFWWDMExtension)> Extension{"VFWWDMExtension"};
} // namespace vfwext::exports
