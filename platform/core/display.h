#pragma once

namespace core {

// Whether the program has a display to show its windows on.
bool HasDisplay();

// The one display check of every window program, made before its
// application object: Qt, started with no display, ends the program with
// its own plug-in text. True with a display; without one, false once the
// program's sentence is on standard error ("calvane: no display to show its
// windows on: set DISPLAY (or run it under xvfb-run).", "window" for a
// program that shows one).
bool DisplayOrSay(const char *program, const char *windows);

} // namespace core
