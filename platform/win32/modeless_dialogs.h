#pragma once

// Modeless dialogs made from a resource module's template, as a library
// shows a box that stays up while its caller goes on. The host shows and
// hides them through its handlers (a view of the template, centred on the
// screen, in a program); without handlers they only exist, so tests see
// which are open.

#include <functional>
#include <vector>

#include "platform/win32/resource_modules.h"

#pragma GCC visibility push(default)

namespace win32 {

using DialogShowHandler = std::function<void(HWND dialog, const ResourceDialog &dialogTemplate, HWND owner)>;
using DialogHideHandler = std::function<void(HWND dialog)>;

void SetModelessDialogHandlers(DialogShowHandler show, DialogHideHandler hide);

// Null when the module has no such dialog (the last error says why).
HWND CreateDialogFromResource(HINSTANCE module, int id, HWND owner);
// FALSE with ERROR_INVALID_HANDLE for a window that is no open dialog.
BOOL DestroyWindow(HWND dialog);
BOOL IsWindow(HWND dialog);

class ModelessDialogs {
public:
    // The template ids of the open dialogs, in the order they were made.
    static std::vector<int> Open();
};

} // namespace win32

#pragma GCC visibility pop
