#include "create_command.h"

#include "admin_password.h"
#include "create_database.h"

#include "core/runtime_error.h"
#include "db/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace schema {

namespace {

[[noreturn]] void Fail(const QString &message)
{
    throw core::RuntimeError(core::errors::Unspecified, message);
}

void RefuseToReplace(const QString &path, bool force)
{
    if (QFileInfo::exists(path) && !force)
        Fail(path + " already exists; give --force to replace it.");
}

// A database file and the journals SQLite may keep beside it: an old journal
// left beside a new file would be rolled back into it.
constexpr const char *SqliteFileSuffixes[] = {"", "-journal", "-wal", "-shm"};

void RemoveSqliteFiles(const QString &path)
{
    for (const char *suffix : SqliteFileSuffixes) {
        const QString file = path + suffix;
        if (QFileInfo::exists(file) && !QFile::remove(file))
            Fail("Cannot remove " + file + ".");
    }
}

// Removes a database file that a failed run began, unless released.
class NewFileGuard {
public:
    explicit NewFileGuard(QString path) : path_(std::move(path)) {}
    ~NewFileGuard()
    {
        if (!path_.isEmpty())
            for (const char *suffix : SqliteFileSuffixes)
                QFile::remove(path_ + suffix);
    }
    NewFileGuard(const NewFileGuard &) = delete;
    NewFileGuard &operator=(const NewFileGuard &) = delete;
    void release() { path_.clear(); }

private:
    QString path_;
};

void MakeFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        Fail("Cannot create the folder " + folder + ".");
}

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
    if (!udl.isEmpty())
        RefuseToReplace(udl, options.force);
    if (lite) {
        RefuseToReplace(target.dataSource, options.force);
        MakeFolder(QFileInfo(target.dataSource).absolutePath());
    }

    // A SQLite database is built beside its final name and moved there once
    // complete, so a failed run leaves no half-made file and keeps the old one.
    db::DataLink building = target;
    if (lite)
        building.dataSource += ".new";
    NewFileGuard guard(lite ? building.dataSource : QString());
    if (lite)
        RemoveSqliteFiles(building.dataSource);
    {
        db::Connection connection;
        connection.Open(db::initString(building), db::OpenMode::Create);
        CreateDatabase(connection, create);
        connection.Close();
    }
    if (lite) {
        RemoveSqliteFiles(target.dataSource);
        if (!QFile::rename(building.dataSource, target.dataSource))
            Fail("Cannot move the new database to " + target.dataSource + ".");
    }
    guard.release();

    QString summary = "Created " + Describe(target) + (options.demoRows ? " with demonstration rows." : ".");
    if (!udl.isEmpty()) {
        MakeFolder(options.writeUdlFolder);
        db::writeDataLinkFile(udl, LinkFrom(QFileInfo(udl).absolutePath(), target));
        summary += " Wrote " + udl + ".";
    }
    return summary;
}

} // namespace schema
