/*
 * Answers where the system folder is by asking a replaceable source, which at first takes the
 * environment variable and then the module's own folder.
 */
#include "system_folder.h"

#include <QFileInfo>
#include <dlfcn.h>

namespace pages {
namespace {

QString ModuleFolder()
{
    Dl_info self{};
    // dladdr names the module that contains the given address.
    if (!::dladdr(reinterpret_cast<void *>(&SystemFolder), &self) || !self.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(self.dli_fname)).absolutePath();
}

QString Default()
{
    const QString named = qEnvironmentVariable("CALVANE_SYSTEM_FOLDER");
    return named.isEmpty() ? ModuleFolder() : named;
}

SystemFolderSource &Source()
{
    static SystemFolderSource source = Default;
    return source;
}

} // namespace

// An empty source yields an empty folder.
QString SystemFolder() { return Source() ? Source()() : QString(); }

SystemFolderSource InstallSystemFolderSource(SystemFolderSource source)
{
    SystemFolderSource old = std::move(Source());
    Source() = std::move(source);
    return old;
}

} // namespace pages
