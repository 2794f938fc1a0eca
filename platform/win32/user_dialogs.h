#pragma once

// The few user-interface services the camera libraries call outside their
// own windows: message boxes, the folder chooser, the beep, and throwing
// away queued input. Each goes through a handler the host sets (a Qt dialog
// in a program, a script in tests); without one, a box answers its first
// button and the chooser is cancelled, so that nothing waits for a user who
// is not there.

#include <functional>
#include <optional>
#include <string>

#include "platform/win32/types.h"

#pragma GCC visibility push(default)

namespace win32 {

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

using MessageBoxHandler = std::function<int(const std::string &text, const std::string &caption, UINT type)>;
// The chooser's handler: the title and the folder to start at; the folder
// chosen, or none when cancelled.
using FolderChooserHandler =
    std::function<std::optional<std::string>(const std::string &title, const std::string &initial)>;

void SetMessageBoxHandler(MessageBoxHandler handler);
void SetFolderChooserHandler(FolderChooserHandler handler);
// Handles the window messages already queued (paint, timers), without
// waiting: what a long wait on the window thread calls to stay responsive.
void SetMessagePumpHandler(std::function<void()> handler);
// Called with at most the given number of queued input messages to drop.
void SetInputDrainHandler(std::function<void(int maximum)> handler);

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
BOOL MessageBeep(UINT type);
// The beeps so far, for tests.
int BeepCount();

// A folder chosen by the user into path (MAX_PATH bytes): TRUE, or FALSE when
// cancelled. A choice that is not an existing folder of the machine's disk,
// or does not fit, beeps and is asked again, as the chooser stays open on a
// name that does not validate.
BOOL ChooseFolder(HWND owner, const std::string &title, const std::string &initial, LPSTR path);

void PumpWindowMessages();

// The wait cursor while a long call runs on the window thread: shown and
// restored in pairs.
void SetWaitCursorHandler(std::function<void(bool shown)> handler);
void ShowWaitCursor(bool shown);

// Drops queued input (key and mouse messages) of the calling thread, at most
// maximum of them; never waits for more, and leaves a quit request queued.
void DiscardQueuedInput(int maximum);

} // namespace win32

#pragma GCC visibility pop
