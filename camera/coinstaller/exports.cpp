// The co-installer's exports: plain C names, and no exception leaves them
// (a failure is logged and the caller gets the answer that lets the
// installation go on).

#include <cstdlib>
#include <exception>

#include "camera/coinstaller/coinstaller.h"
#include "camera/common/guarded.h"
#include "camera/common/trace.h"
#include "platform/win32/launcher.h"

using namespace rvcampn;
using namespace win32;

// Setup calls this in three steps. The first pass of DIF_INSTALLDEVICE notes the installation and
// asks to be called again; the second, with PostProcessing set, names the cameras;
// DIF_DESTROYPRIVATEDATA then starts or schedules the wizard with the count kept by the second.
// The note is made for whatever device is installed, while the camera check comes only in the
// second pass.
extern "C" __attribute__((visibility("default"))) DWORD
CoInstallerEntryPoint(DI_FUNCTION function, HDEVINFO set, SP_DEVINFO_DATA *device, COINSTALLER_CONTEXT_DATA *context)
{
    return rvcam::common::Guarded(static_cast<DWORD>(NO_ERROR), [&]() -> DWORD {
        if (function == DIF_INSTALLDEVICE && context != nullptr && !context->PostProcessing) {
            NoteInstallationSeen();
            // Without this answer setup would not make the second pass, and no camera would be
            // named.
            return ERROR_DI_POSTPROCESSING_REQUIRED;
        }
        if (function == DIF_INSTALLDEVICE && context != nullptr) {
            if (device != nullptr && IsCamera(set, device))
                PostInstallWork(nullptr, false);
            return NO_ERROR;
        }
        // The flag is used once: a later set's end starts nothing again.
        if (function == DIF_DESTROYPRIVATEDATA && TakeInstallationSeen())
            RunOnceOrStart(QueryCameraStatus(), LastCameraCount());
        return NO_ERROR;
    });
}

// Only Progress reads the parameter, as a pointer to a DWORD. An exception gives 0, the same
// answer as a handled message.
extern "C" __attribute__((visibility("default"))) DWORD rvDriverInsEntryPoint(HWND parent, UINT message,
                                                                              void *parameter)
{
    return rvcam::common::Guarded(static_cast<DWORD>(0), [&]() -> DWORD {
        switch (message) {
        case installer::Hello: return installer::HelloAnswer;
        case installer::PostInstall: PostInstallWork(parent, true); return 0;
        case installer::BeforeInstall:
            StopStillImageMonitoring();
            ShowWaitBox(parent);
            return 0;
        case installer::AfterInstall:
            CloseWaitBox();
            StartStillImageMonitoring();
            return 0;
        case installer::Progress:
            if (parameter != nullptr && *static_cast<const DWORD *>(parameter) == installer::ProgressDone)
                CloseWaitBox();
            return 0;
        default: return installer::UnknownMessage;
        }
    });
}

// Command 513 answers with RegisterApplication's result, 515 with 0 even if the installer could
// not be started, and others with the number less 515.
extern "C" __attribute__((visibility("default"))) int RunDLL32EP(HWND, HINSTANCE, LPSTR commandLine, int)
{
    return rvcam::common::Guarded(-1, [&]() -> int {
        // The leading decimal number; what follows it (a comma and any
        // text) is not read.
        long long command = 0;
        // Blanks and signs are not skipped: " 515" has no leading digit and counts as 0. A null
        // line is read as an empty one.
        for (const char *c = commandLine != nullptr ? commandLine : ""; *c >= '0' && *c <= '9'; ++c) {
            command = command * 10 + (*c - '0');
            // Checked after each digit, so a long row of digits cannot overflow the long long; the
            // answer stays within int.
            if (command > 0x7FFFFFFF)
                return 0x7FFFFFFF - 515;
        }
        if (command == 513)
            return RegisterApplication(ApplicationId);
        if (command == 515) {
            const std::string path = HostProgramPath(DriverInstaller);
            if (path.empty() || LaunchProgram(path, {"-setup", HardwareId, "-plugin", "RvcamPn.dll"}) == 0)
                rvcam::common::DebugTrace("cannot start %s", DriverInstaller);
            return 0;
        }
        return static_cast<int>(command) - 515;
    });
}

// An exception gives 0, as does a version that cannot be read.
extern "C" __attribute__((visibility("default"))) int GetOsKind()
{
    return rvcam::common::Guarded(0, [] { return OsKind(); });
}
