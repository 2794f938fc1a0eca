// The extension library's one export and its load and unload work: the
// context is made from the profile beside the library when it loads and
// released when it unloads.

#include <dlfcn.h>

#include "camera/vfwext/settings_extension.h"

namespace {

std::unique_ptr<vfwext::SettingsExtension> &Context()
{
    static std::unique_ptr<vfwext::SettingsExtension> context;
    return context;
}

QString OwnPath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&OwnPath), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return QString::fromLocal8Bit(info.dli_fname);
}

__attribute__((constructor)) void Load()
{
    try {
        Context() = vfwext::SettingsExtension::Make(OwnPath());
    } catch (...) {
        Context().reset();
    }
}

__attribute__((destructor)) void Unload() { Context().reset(); }

} // namespace

extern "C" __attribute__((visibility("default"))) uint32_t
VFWWDMExtension(void * /*pfnDeviceIoControl*/, sheets::LPFNADDPROPSHEETPAGE addPage, sheets::LPARAM lParam)
{
    try {
        return Context() ? Context()->AddPages(addPage, lParam) : 0;
    } catch (...) {
        return 0;
    }
}
