// RvcamPn.crl: the co-installer's wait box and the camera's still-image
// event labels, in English.

#include "platform/win32/resource_modules.h"

namespace {

using win32::ResourceControlKind;
using win32::ResourceTextAlign;

// The installer test expects the text of 1200, word for word, as the default value of the
// LaunchApp event key.
const win32::ResourceString strings[] = {
    {1200, "Start the camera program"},
    {1201, "Show the new picture"},
};

const win32::ResourceControl WaitControls[] = {
    {1000, ResourceControlKind::Text, "Please wait while the camera is installed...", 10, 12, 160, 10, false,
     ResourceTextAlign::Center},
};

// The closing 1 is the length of WaitControls and must follow it.
const win32::ResourceDialog dialogs[] = {
    {106, "Camera installation", 180, 36, "MS Sans Serif", 8, WaitControls, 1},
};

// Two strings and one dialog, in step with the arrays above.
const win32::ResourceTable Table = {win32::RESOURCE_TABLE_VERSION, strings, 2, dialogs, 1};

} // namespace

extern "C" RESOURCE_MODULE_EXPORT const win32::ResourceTable *ResourceModuleTable() { return &Table; }
