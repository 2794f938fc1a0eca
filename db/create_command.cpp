#include "db/create_command.h"

#include "db/admin_password.h"
#include "db/create_database.h"

#include "platform/core/files.h"
#include "platform/core/folder_run.h"
#include "platform/core/runtime_error.h"
#include "platform/db/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace schema {

namespace {

[[noreturn]] void Fail(const QString &message) { throw core::RuntimeError(core::errors::Unspecified, message); }

void RefuseToReplace(const QString &path, bool force)
{
    if (QFileInfo::exists(path) && !force)
        Fail(path + " already exists; give --force to replace it.");
}

// The journals SQLite may keep beside a database file: an old journal left
// beside a new file would be rolled back into it.
constexpr const char *JournalSuffixes[] = {"-journal", "-wal", "-shm"};

void RemoveIfThere(const QString &file)
{
    if (QFileInfo::exists(file))
        if (const core::FileResult removed = core::RemoveFile(file); !removed)
            Fail("Cannot remove " + file + ": " + removed.Message());
}

void RemoveJournals(const QString &database)
{
    for (const char *suffix : JournalSuffixes)
        RemoveIfThere(database + suffix);
}

// Removes a database file that a failed run began, unless released.
class NewFileGuard {
public:
    explicit NewFileGuard(QString path) : path_(std::move(path)) {}
    ~NewFileGuard()
    {
        if (path_.isEmpty())
            return;
        QFile::remove(path_);
        for (const char *suffix : JournalSuffixes)
            QFile::remove(path_ + suffix);
    }
    NewFileGuard(const NewFileGuard &) = delete;
    NewFileGuard &operator=(const NewFileGuard &) = delete;
    void Release() { path_.clear(); }

private:
    QString path_;
};

// The tool makes no folder: one it made for a run that then failed would
// stay behind, and a mistyped path would make a tree anywhere.
void RequireFolder(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        Fail("The folder " + folder + " does not exist; make it first.");
}

// The name a SQLite database is built under, beside its own.
QString BuildingName(const QString &database) { return database + QStringLiteral(".new"); }

// The link as zw.udl in folder gives it: a SQLite file relative to the folder.
db::DataLink LinkFrom(const QString &folder, db::DataLink link)
{
    if (link.engine == db::Engine::SQLite)
        link.dataSource = QDir(folder).relativeFilePath(link.dataSource);
    return link;
}

QString Describe(const db::DataLink &link)
{
    if (link.engine == db::Engine::SQLite)
        return "SQLite database " + link.dataSource;
    return "PostgreSQL database " + link.database + (link.host.isEmpty() ? QString() : " on " + link.host);
}

} // namespace

QString RunCreate(const ToolOptions &options, const QDate &today)
{
    const CreateOptions create{AdminPassword(options.adminPasswordFile), options.demoRows, today};
    const db::DataLink &target = options.target;
    const bool lite = target.engine == db::Engine::SQLite;
    const QString udl = options.writeUdlFolder.isEmpty() ? QString()
                                                         : QDir(options.writeUdlFolder).absoluteFilePath("zw.udl");
    if (!udl.isEmpty()) {
        RequireFolder(options.writeUdlFolder);
        RefuseToReplace(udl, options.force);
    }
    if (lite) {
        RequireFolder(QFileInfo(target.dataSource).absolutePath());
        RefuseToReplace(target.dataSource, options.force);
    }

    // A SQLite database is built beside its final name and moved there once
    // complete, so a failed run leaves no half-made file and keeps the old one.
    db::DataLink building = target;
    if (lite)
        building.dataSource = BuildingName(target.dataSource);
    // The hidden temporaries of the file built, which a killed run leaves,
    // go now (unless another create is building there).
    const std::optional<core::FolderRun> run = lite ? std::make_optional<core::FolderRun>(building.dataSource)
                                                    : std::nullopt;
    NewFileGuard guard(lite ? building.dataSource : QString());
    if (lite) {
        RemoveIfThere(building.dataSource);
        RemoveJournals(building.dataSource);
    }
    {
        db::Connection connection;
        connection.Open(db::FormatInitString(building), db::OpenMode::Create);
        CreateDatabase(connection, create);
        connection.Close();
    }
    if (lite) {
        // The old database stays whole under its name until one rename puts
        // the new one there: a kill at any point leaves one or the other. Its
        // journals go first; a kill just after that leaves the old file as
        // its last checkpoint left it.
        RemoveJournals(target.dataSource);
        if (const core::FileResult moved = core::RenameFile(building.dataSource, target.dataSource); !moved)
            Fail("Cannot move the new database to " + target.dataSource + ": " + moved.Message());
    }
    guard.Release();

    QString summary = "Created " + Describe(target) + (options.demoRows ? " with demonstration rows." : ".");
    if (!udl.isEmpty()) {
        db::WriteDataLinkFile(udl, LinkFrom(QFileInfo(udl).absolutePath(), target));
        summary += " Wrote " + udl + ".";
    }
    return summary;
}

QString RunUpgrade(const ToolOptions &options)
{
    // What a killed create left beside the database goes here too.
    const std::optional<core::FolderRun> run = options.target.engine == db::Engine::SQLite
                                                   ? std::make_optional<core::FolderRun>(
                                                         BuildingName(options.target.dataSource))
                                                   : std::nullopt;
    db::Connection connection;
    connection.Open(db::FormatInitString(options.target));
    UpgradeDatabase(connection);
    connection.Close();
    return "Brought the indexes of " + Describe(options.target) + " up to date.";
}

} // namespace schema
