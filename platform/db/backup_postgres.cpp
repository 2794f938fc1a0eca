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

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <chrono>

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

// What a tool said of its problems: its lines but for those of its
// progress ("pg_dump: reading tables"), which --verbose adds.
QString Problems(const QString &program, const QString &said)
{
    QStringList kept;
    const QString own = program + QStringLiteral(": ");
    for (const QString &line : said.split(u'\n', Qt::SkipEmptyParts)) {
        const bool progress = line.startsWith(own) && !line.mid(own.size()).contains(QStringLiteral(": "));
        if (!progress)
            kept << line;
    }
    return kept.join(u'\n').trimmed();
}

// Runs one of the server's client tools, its arguments as they are (no
// shell); returns what it printed. A tool that fails raises its own words.
// The tool is held to the session's bound as the session's statements are:
// its connection is made within it, each of its statements is cancelled by
// the server past it, and a tool that prints nothing for that long (the
// ones that reach the server run --verbose, a line a step) waits on a
// server gone silent: it is stopped, and said so.
QByteArray RunTool(const QString &program, const QStringList &arguments, std::chrono::seconds bound)
{
    testing::CountCall();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // libpq takes no connect timeout under 2 seconds.
    environment.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QString::number(std::max<qint64>(bound.count(), 2)));
    environment.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c statement_timeout=%1s").arg(bound.count()));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted())
        Raise(core::errors::Unspecified, QStringLiteral("Cannot start %1: %2").arg(program, process.errorString()));
    process.closeWriteChannel();
    QByteArray output, said;
    QElapsedTimer quiet;
    quiet.start();
    while (!process.waitForFinished(100)) {
        if (process.state() == QProcess::NotRunning)
            break;
        const QByteArray out = process.readAllStandardOutput(), err = process.readAllStandardError();
        if (!out.isEmpty() || !err.isEmpty())
            quiet.restart();
        output += out;
        said += err;
        if (std::chrono::milliseconds(quiet.elapsed()) >= bound) {
            process.kill();
            process.waitForFinished(-1);
            Raise(core::errors::Unspecified,
                  QStringLiteral("%1 was stopped: the database server did not answer for %2 seconds.")
                      .arg(program)
                      .arg(bound.count()));
        }
    }
    output += process.readAllStandardOutput();
    said += process.readAllStandardError();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        Raise(core::errors::Unspecified,
              QStringLiteral("%1 failed: %2").arg(program, Problems(program, QString::fromLocal8Bit(said))));
    return output;
}

std::chrono::seconds BoundOf(const Connection &connection) { return std::chrono::seconds(connection.CommandTimeout()); }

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
    try {
        RunTool(QStringLiteral("pg_dump"),
                {QStringLiteral("--format=custom"), QStringLiteral("--verbose"), QStringLiteral("--file=") + file,
                 QStringLiteral("--dbname=") + Conninfo(ResolveConnectionString(connection.ConnectionString()))},
                BoundOf(connection));
    } catch (const core::RuntimeError &) {
        // What a stopped or failed dump wrote is no backup.
        QFile::remove(file);
        throw;
    }
}

QStringList BackupTables(const QString &file)
{
    // Reads the file only; the bound of a session's statement.
    return ListedTables(
        RunTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}, std::chrono::seconds(30)));
}

QString Restore(Connection &connection, const QString &file, const std::function<void(const QString &)> &accept)
{
    const QString connectionString = connection.ConnectionString();
    const std::chrono::seconds bound = BoundOf(connection);
    accept(file);
    connection.Close();
    try {
        qint64 others = 0;
        {
            Connection probe;
            probe.SetCommandTimeout(int(bound.count()));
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
                 QStringLiteral("--no-owner"), QStringLiteral("--verbose"),
                 QStringLiteral("--dbname=") + Conninfo(ResolveConnectionString(connectionString)), file},
                bound);
    } catch (const core::RuntimeError &) {
        Reopen(connection, connectionString);
        throw;
    }
    return ReopenRestored(connection, connectionString);
}

} // namespace db::postgres
