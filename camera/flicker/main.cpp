// RvcamFlicker: no command line, no window. The machine it writes to is the
// process's (services/process_machine.h), booted from the machine folder the
// driver installer set up. The user's language comes from the locale
// (LC_ALL, LC_MESSAGES, LANG); CALVANE_LANGID (hexadecimal) overrides it.

#include <cstdio>

#include "camera/flicker/flicker.h"
#include "camera/flicker/locale_language.h"
#include "platform/services/process_machine.h"
#include "platform/win32/language.h"

int main()
{
    try {
        win32::SetUserDefaultLangID(rvflicker::UserLanguage());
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
