// Backup and restore of a PostgreSQL database with the server's client
// tools: a dump in their custom format, listed to check it, restored in one
// transaction while no other session is on the database.
#include "platform/db/backups.h"

#include "platform/db/connection.h"
#include "platform/db/datalink.h"
#include "platform/db/dump_listing.h"
#include "platform/db/errors.h"
#include "platform/db/fault.h"
#include "platform/db/temporaries.h"

#include <QProcess>

namespace db::postgres {

namespace {

// A value of a libpq connection string, quoted so that no character of it
// can start another keyword.
QString Quoted(const QString &value)
{
    QString v = value;
    v.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + v + u'\'';
}

QString Conninfo(const DataLink &link)
{
    QStringList parts;
    if (!link.host.isEmpty())
        parts << QStringLiteral("host=") + Quoted(link.host);
    if (link.port > 0)
        parts << QStringLiteral("port=") + Quoted(QString::number(link.port));
    if (!link.user.isEmpty())
        parts << QStringLiteral("user=") + Quoted(link.user);
    parts << QStringLiteral("dbname=") + Quoted(link.database);
    return parts.join(u' ');
}

// Runs one of the server's client tools, its arguments as they are (no
// shell); returns what it printed. A tool that fails raises its own words.
QByteArray RunTool(const QString &program, const QStringList &arguments)
{
    testing::CountCall();
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted())
        Raise(core::errors::Unspecified, QStringLiteral("Cannot start %1: %2").arg(program, process.errorString()));
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        Raise(core::errors::Unspecified,
              QStringLiteral("%1 failed: %2")
                  .arg(program, QString::fromLocal8Bit(process.readAllStandardError()).trimmed()));
    return process.readAllStandardOutput();
}

} // namespace

QString BackupFileName(const DataLink &link)
{
    // A name that could reach outside the folder is not a file name.
    if (link.database.contains(u'/') || link.database.startsWith(u'.') || link.database.isEmpty())
        Raise(core::errors::Unspecified, QStringLiteral("Bad file name or number"));
    return link.database + QStringLiteral(".dump");
}

void BackUp(Connection &connection, const QString &file)
{
    MakeEmptyOwnerOnly(file, QStringLiteral("Cannot write the backup"));
    RunTool(QStringLiteral("pg_dump"),
            {QStringLiteral("--format=custom"), QStringLiteral("--file=") + file,
             QStringLiteral("--dbname=") + Conninfo(ResolveConnectionString(connection.ConnectionString()))});
}

QStringList BackupTables(const QString &file)
{
    return ListedTables(RunTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}));
}

QString Restore(Connection &connection, const QString &file, const std::function<void(const QString &)> &accept)
{
    const QString connectionString = connection.ConnectionString();
    accept(file);
    connection.Close();
    try {
        qint64 others = 0;
        {
            Connection probe;
            probe.Open(connectionString);
            others = probe
                         .ExecuteScalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                                       "current_database() AND pid <> pg_backend_pid()"))
                         .ToLong();
        }
        if (others > 0)
            Raise(errors::InUse, QStringLiteral("The database is in use by another program. Close every other desk, "
                                                "then try again."));
        RunTool(QStringLiteral("pg_restore"),
                {QStringLiteral("--single-transaction"), QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                 QStringLiteral("--no-owner"),
                 QStringLiteral("--dbname=") + Conninfo(ResolveConnectionString(connectionString)), file});
    } catch (const core::RuntimeError &) {
        Reopen(connection, connectionString);
        throw;
    }
    return ReopenRestored(connection, connectionString);
}

} // namespace db::postgres
