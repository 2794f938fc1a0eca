#pragma once

#include "platform/db/datalink.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace schema {

// What one run of calvane-db is asked to do.
struct ToolOptions {
    enum class Command { Create, Upgrade };
    bool help = false;
    Command command = Command::Create;
    db::DataLink target;       // the database to make or upgrade
    QString writeUdlFolder;    // --write-udl: folder to write zw.udl naming target
    QString adminPasswordFile; // --admin-password-file
    bool force = false;        // replace an existing SQLite file or zw.udl
    bool demoRows = false;
};

// Reads the arguments (without the program name). Raises core::RuntimeError
// with a usage message when they are not one valid command.
ToolOptions ParseCommandLine(const QStringList &arguments);

// The text --help prints.
QString HelpText();

// The short usage printed under the reason for a bad argument.
QString UsageText();

// Reads a PostgreSQL target given as "host=... port=... dbname=... [user=...]".
// A password is refused: it comes from the password file or PGPASSWORD.
db::DataLink ParsePostgresTarget(const QString &conninfo);

} // namespace schema
