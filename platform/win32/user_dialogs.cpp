/*
 * Keeps one process-wide handler for each user-interface service and passes calls on to it.
 * Setters replace a handler under the lock; callers take a copy under the same lock and run it
 * after the lock is released. A handler may therefore set handlers or call these services itself
 * without a deadlock, and one replaced during a call still runs to its end. An empty handler
 * counts as none.
 */
#include "platform/win32/user_dialogs.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/win32/files.h"

namespace win32 {
namespace {

std::mutex lock;
MessageBoxHandler boxHandler;
FolderChooserHandler chooserHandler;
std::function<void(int)> drainHandler;
std::function<void()> pumpHandler;
std::function<void(bool)> cursorHandler;
std::atomic<int> beeps{0};

template <typename H>
H Current(const H &handler)
{
    std::lock_guard guard(lock);
    return handler;
}

bool IsFolder(const std::string &path)
{
    // A failed query returns a value with all bits set, which would pass the directory test on its
    // own.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

void SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard guard(lock);
    boxHandler = std::move(handler);
}

void SetFolderChooserHandler(FolderChooserHandler handler)
{
    std::lock_guard guard(lock);
    chooserHandler = std::move(handler);
}

void SetInputDrainHandler(std::function<void(int)> handler)
{
    std::lock_guard guard(lock);
    drainHandler = std::move(handler);
}

void SetMessagePumpHandler(std::function<void()> handler)
{
    std::lock_guard guard(lock);
    pumpHandler = std::move(handler);
}

void PumpWindowMessages()
{
    const std::function<void()> handler = Current(pumpHandler);
    if (handler)
        handler();
}

void SetWaitCursorHandler(std::function<void(bool)> handler)
{
    std::lock_guard guard(lock);
    cursorHandler = std::move(handler);
}

void ShowWaitCursor(bool shown)
{
    const std::function<void(bool)> handler = Current(cursorHandler);
    if (handler)
        handler(shown);
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    const MessageBoxHandler handler = Current(boxHandler);
    // Only the low four bits name the buttons, so 0x24 is still a yes/no box and answers IDYES.
    if (!handler)
        return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    return handler(text ? text : "", caption ? caption : "", type);
}

BOOL MessageBeep(UINT)
{
    ++beeps;
    return TRUE;
}

int BeepCount() { return beeps; }

BOOL ChooseFolder(HWND, const std::string &title, const std::string &initial, LPSTR path)
{
    const FolderChooserHandler handler = Current(chooserHandler);
    if (!handler || !path)
        return FALSE;
    // Ends only on a valid folder or a cancel, so a scripted handler must come to one of them.
    for (;;) {
        const std::optional<std::string> chosen = handler(title, initial);
        if (!chosen)
            return FALSE;
        // The limit leaves room for the ending null: at most 259 characters fit the 260 bytes.
        if (chosen->size() < MAX_PATH && IsFolder(*chosen)) {
            std::memcpy(path, chosen->c_str(), chosen->size() + 1);
            return TRUE;
        }
        MessageBeep(0);
    }
}

void DiscardQueuedInput(int maximum)
{
    const std::function<void(int)> handler = Current(drainHandler);
    if (handler && maximum > 0)
        handler(maximum);
}

} // namespace win32
