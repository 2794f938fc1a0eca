#pragma once

// Starting and ending other programs: a program file and its arguments, each
// argument handed over as it is (no shell reads them, so no text of an
// argument can become a command). The viewer of a file kind is a program the
// host names by extension. In recording mode nothing starts: each launch and
// end is recorded for tests.

#include <string>
#include <vector>

#include "platform/win32/types.h"

#pragma GCC visibility push(default)

namespace win32 {

// A process id (non-zero), or 0 when the program could not be started.
DWORD LaunchProgram(const std::string &program, const std::vector<std::string> &arguments);
// Ends a process this layer started, and reaps it; FALSE for any other id.
BOOL EndLaunchedProgram(DWORD process);

// The viewer program for files ending with the extension (".AVI"; compared
// without regard to case); an empty program removes it. Empty when none.
void SetFileViewer(const std::string &extension, const std::string &program);
std::string FileViewer(const std::string &extension);

class LaunchLedger {
public:
    struct Launch {
        std::string program;
        std::vector<std::string> arguments;
        DWORD process;
        bool ended;
    };
    static void SetRecording(bool on);
    static bool Recording();
    // Every launch since recording began, in order.
    static std::vector<Launch> Launches();
};

} // namespace win32

#pragma GCC visibility pop
