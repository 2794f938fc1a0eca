#pragma once

#include "db/command_line.h"

#include <QDate>
#include <QString>

namespace schema {

// Makes the database the options name (demonstration visits relative to
// today) and then, when asked, the zw.udl naming it. Checks first that there
// is an administrator password, that the folders of the SQLite file and of
// zw.udl exist (none is made) and that no existing SQLite file or zw.udl
// would be replaced without --force; a SQLite file that this run began is
// removed again when the run fails. A SQLite database is built beside its
// name and replaces the old one in one rename; it and zw.udl are owner-only
// (0600) whatever the umask. Returns a line for the user, which never holds
// the password. Raises core::RuntimeError on any failure.
QString RunCreate(const ToolOptions &options, const QDate &today);

// Brings the existing database the options name up to this version's
// indexes (UpgradeDatabase). Returns a line for the user; raises
// core::RuntimeError on any failure, the database then as it was.
QString RunUpgrade(const ToolOptions &options);

} // namespace schema
