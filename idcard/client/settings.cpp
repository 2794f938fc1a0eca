/*
 * Looks up environment settings, giving an empty string for an unset name.
 */
#include "idcard/client/settings.h"

#include <cstdlib>

namespace krd45 {

std::string Setting(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

} // namespace krd45
