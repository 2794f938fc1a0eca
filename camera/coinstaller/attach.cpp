// The library's attach and detach, when it is loaded and unloaded.

#include "camera/coinstaller/coinstaller.h"

namespace {

__attribute__((constructor)) void Attached()
{
    try {
        rvcampn::Attach();
    } catch (...) {
        // Without its resources the library still does its work.
    }
}

__attribute__((destructor)) void Detached()
{
    try {
        rvcampn::Detach();
    } catch (...) {
    }
}

} // namespace
