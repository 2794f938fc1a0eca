// RvcamFlicker: no command line, no window. The machine it writes to is the
// process's (services/process_machine.h), booted from the machine folder the
// driver installer set up; CALVANE_LANGID (hexadecimal) stands for the
// user's language when set.

#include <cstdio>
#include <cstdlib>

#include "camera/flicker/flicker.h"
#include "platform/services/process_machine.h"
#include "platform/win32/language.h"

int main()
{
    try {
        if (const char *language = std::getenv("CALVANE_LANGID"))
            win32::SetUserDefaultLangID(static_cast<LANGID>(std::strtoul(language, nullptr, 16)));
        std::string why;
        if (services::ProcessMachine::Get(why) == nullptr) {
            std::fprintf(stderr, "RvcamFlicker: %s\n", why.c_str());
            return 1;
        }
        const int code = rvflicker::RunFlickerSetup();
        services::ProcessMachine::End();
        return code;
    } catch (...) {
        return 1;
    }
}
