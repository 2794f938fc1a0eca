// RvcamFlicker: no command line, no window. The machine it writes to is the
// emulated one in the folder CALVANE_MACHINE_FOLDER names (default: the
// folder "machine" beside the program); CALVANE_LANGID (hexadecimal) stands
// for the user's language when set.

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "flicker.h"
#include "kernel/machine.h"
#include "win32/language.h"

int main()
{
    try {
        namespace fs = std::filesystem;
        const char *named = std::getenv("CALVANE_MACHINE_FOLDER");
        std::error_code error;
        const fs::path folder = named != nullptr ? fs::path(named)
                                                 : fs::read_symlink("/proc/self/exe", error).parent_path() / "machine";
        kernel::MachineOptions options;
        options.folder = folder / "registry";
        options.systemRoot = folder / "WINDOWS";
        fs::create_directories(options.folder);
        fs::create_directories(options.systemRoot);
        if (const char *language = std::getenv("CALVANE_LANGID"))
            win32::SetUserDefaultLangID(static_cast<LANGID>(std::strtoul(language, nullptr, 16)));
        kernel::Machine machine(options);
        return rvflicker::RunFlickerSetup();
    } catch (...) {
        return 1;
    }
}
