#pragma once

#include <QString>

namespace db {

enum class Engine { SQLite, PostgreSQL };

// What a data link file names: the engine and where its database is.
// A data link never carries a password: PostgreSQL takes it from its own
// password file or PGPASSWORD.
struct DataLink {
    Engine engine = Engine::SQLite;
    QString dataSource; // SQLite: the database file, absolute once read from a file
    QString host;       // PostgreSQL: host name, address or socket folder
    int port = 0;       // PostgreSQL: 0 for the default port
    QString database;   // PostgreSQL: database name
    QString user;       // PostgreSQL: role; empty for the login's own

    bool operator==(const DataLink &) const = default;
};

// Parses the init string of a data link: "Provider=SQLite;Data Source=file"
// or "Provider=PostgreSQL;Host=...;Port=...;Database=...;User=...". Keys are
// matched in any case. A value may be enclosed in double or single quotes, a
// doubled quote inside standing for one, and then holds ';' and surrounding
// blanks; an unquoted value runs to the next ';', blanks trimmed. A relative
// SQLite Data Source is resolved against baseFolder. Raises Unspecified when the provider
// is missing or unknown, a required key is missing, or a Password key is
// present, or a quote is not closed or is followed by more than blanks.
DataLink ParseInitString(const QString &initString, const QString &baseFolder);

// The init string of a data link; the inverse of ParseInitString: a value
// that would not read back as it is goes in double quotes.
QString FormatInitString(const DataLink &link);

// Reads a data link file ("[oledb]", comment lines starting with ';', then the
// init string). UTF-16LE with a byte-order mark and UTF-8 (with or without a
// mark) are read. Raises Unspecified when the file cannot be read or holds no
// init string.
DataLink ReadDataLinkFile(const QString &path);

// The same over a file's contents; folder is the one a relative SQLite Data
// Source is taken against.
DataLink ParseDataLinkFile(const QByteArray &contents, const QString &folder);

// Writes a data link file the way the platform does: UTF-16LE with a
// byte-order mark, CR LF line ends. A relative SQLite Data Source is written
// as given. The file is written owner-only (0600) through a temporary file
// and one rename (core::WriteFile), so a kill or a full disk leaves the old
// file; the temporary of a write killed before its rename goes at the next
// write. Raises Unspecified when the file cannot be written or a value holds
// a line break.
void WriteDataLinkFile(const QString &path, const DataLink &link);

// Resolves a connection string: "File Name=<path of a data link file>" (path
// separators '/' or '\'; the rest of the string, or a quoted value) or an
// init string as ParseInitString reads it, whose
// relative Data Source is taken against the current folder.
DataLink ResolveConnectionString(const QString &connectionString);

} // namespace db
