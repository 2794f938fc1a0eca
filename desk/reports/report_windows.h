#pragma once

namespace desk {

// Registers the report option windows, the purge, archive and
// restore-archive windows and the backup and restore windows under the names
// the main menu opens them by.
void RegisterReportWindows();

} // namespace desk
