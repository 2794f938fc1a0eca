#pragma once

#include <QString>
#include <functional>

namespace pages {

// The system folder, where the TWAIN dialog's localisation file lies. Until
// the platform's folder service is wired in, it is the folder named by
// CALVANE_SYSTEM_FOLDER, else the folder of this code's own module.
QString SystemFolder();

// Tests and the integration put another source here; returns the old one.
using SystemFolderSource = std::function<QString()>;
SystemFolderSource InstallSystemFolderSource(SystemFolderSource source);

} // namespace pages
