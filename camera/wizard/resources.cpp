#include "resources.h"

namespace wizard {

// No resource-module reader is on this platform yet: every load fails, so
// the program ends with 1 as it does without its module.
ResourceLoader PlatformResourceLoader()
{
    return [](const std::string &) -> std::unique_ptr<Resources> { return nullptr; };
}

} // namespace wizard
