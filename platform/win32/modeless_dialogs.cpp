/*
 * Keeps the list of open modeless dialogs and passes each creation and removal to the host's
 * handlers. CreateDialogFromResource records a dialog before it is shown, and DestroyWindow drops
 * it before it is hidden, so a handler that asks IsWindow gets the new state. One lock guards the
 * list and the handlers; both calls copy the handler under it and run the copy after letting it
 * go.
 */
#include "platform/win32/modeless_dialogs.h"

#include <algorithm>
#include <mutex>

#include "platform/win32/last_error.h"

namespace win32 {
namespace {

struct Dialog {
    HWND window;
    int id;
};

struct Dialogs {
    std::mutex lock;
    DialogShowHandler show;
    DialogHideHandler hide;
    std::vector<Dialog> open;
    uintptr_t next = 0xD100;
};

Dialogs &dialogs()
{
    static Dialogs d;
    return d;
}

} // namespace

void SetModelessDialogHandlers(DialogShowHandler show, DialogHideHandler hide)
{
    Dialogs &d = dialogs();
    const std::lock_guard guard(d.lock);
    d.show = std::move(show);
    d.hide = std::move(hide);
}

HWND CreateDialogFromResource(HINSTANCE module, int id, HWND owner)
{
    const ResourceDialog *dialogTemplate = FindDialogResource(module, id);
    // A missing template ends the call before a handle is used up.
    if (dialogTemplate == nullptr)
        return nullptr;
    Dialogs &d = dialogs();
    DialogShowHandler show;
    HWND window;
    {
        const std::lock_guard guard(d.lock);
        // Handles are numbers, not addresses: 0xD100, then 0xD104, and so on. Closing a dialog
        // does not give its number back.
        window = reinterpret_cast<HWND>(d.next);
        d.next += 4;
        d.open.push_back({window, id});
        show = d.show;
    }
    // Outside the lock: the host's view may call back.
    if (show)
        show(window, *dialogTemplate, owner);
    return window;
}

BOOL DestroyWindow(HWND dialog)
{
    Dialogs &d = dialogs();
    DialogHideHandler hide;
    {
        const std::lock_guard guard(d.lock);
        const auto it = std::find_if(d.open.begin(), d.open.end(),
                                     [dialog](const Dialog &each) { return each.window == dialog; });
        // A second call for the same dialog ends here, so the host hides it once.
        if (it == d.open.end())
            return Fail(ERROR_INVALID_HANDLE);
        d.open.erase(it);
        hide = d.hide;
    }
    if (hide)
        hide(dialog);
    return TRUE;
}

BOOL IsWindow(HWND dialog)
{
    Dialogs &d = dialogs();
    const std::lock_guard guard(d.lock);
    return std::any_of(d.open.begin(), d.open.end(), [dialog](const Dialog &each) { return each.window == dialog; });
}

std::vector<int> ModelessDialogs::Open()
{
    Dialogs &d = dialogs();
    const std::lock_guard guard(d.lock);
    std::vector<int> ids;
    for (const Dialog &each : d.open)
        ids.push_back(each.id);
    return ids;
}

} // namespace win32
