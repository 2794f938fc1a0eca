/*
 * Turns the arguments of calvane-db into a ToolOptions, or throws core::RuntimeError with a
 * message meant for the user. One option table feeds both the parser and the help text, so they
 * agree on which options exist. ParseCommandLine settles the syntax first, then --help, the
 * command word, the target, and last the options that fit the command. No database is opened here,
 * but a --udl target has its data link file read during parsing.
 */
#include "db/command_line.h"

#include "db/admin_password.h"

#include "platform/core/runtime_error.h"
#include "platform/crypto/password_limit.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace schema {

namespace {

// Callers rely on this not returning: ParseCommandLine takes command.front() right after refusing
// an empty list.
[[noreturn]] void UsageError(const QString &message)
{
    throw core::RuntimeError(core::errors::InvalidProcedureCall, message);
}

struct OptionEntry {
    const char *name;
    const char *valueName; // nullptr: a switch
    const char *description;
};

// An entry added here is parsed and shown in the help, but has no effect until ParseCommandLine
// reads it.
constexpr OptionEntry Options[] = {
    {"udl", "path", "Make the database that the data link file <path> names (SQLite or PostgreSQL)."},
    {"sqlite", "file", "Make a SQLite database in <file>."},
    {"pg", "conninfo",
     "Make the tables in an existing, empty PostgreSQL database, given as \"host=... port=... dbname=... "
     "[user=...]\". The password comes from the PostgreSQL password file or PGPASSWORD, never from here."},
    {"write-udl", "folder",
     "Also write <folder>/zw.udl naming the new database (UTF-16LE with a byte-order mark; a SQLite path "
     "relative to <folder>)."},
    {"admin-password-file", "file",
     "Read the ADMIN account's password from the first line of <file> instead of CALVANE_ADMIN_PASSWORD."},
    {"demo-rows", nullptr,
     "Add made-up demonstration rows: badges, departments, visitor categories, four "
     "visitors, a visit checked in yesterday and still on site, one checked in today, "
     "one finished visit, a black-listed person, an expired safety training, today's "
     "pending appointment and the card reader on the simulated port."},
    {"force", nullptr, "Replace an existing SQLite database file and zw.udl instead of refusing."},
};

// The forms of a run, as the usage and the help give them.
constexpr char Synopsis[] = "  calvane-db create --sqlite FILE [--write-udl FOLDER] [options]\n"
                            "  calvane-db create --udl PATH/zw.udl [options]\n"
                            "  calvane-db create --pg \"host=... port=... dbname=...\" [--write-udl FOLDER] [options]\n"
                            "  calvane-db upgrade --sqlite FILE | --udl PATH/zw.udl | --pg \"...\"\n";

void Configure(QCommandLineParser &p)
{
    p.setApplicationDescription(
        QString("Makes a delivered database: every table and index, the tracking codes and the level-1 "
                "account ADMIN.\n") +
        QString(Synopsis) +
        QString("The ADMIN password is taken from the environment variable %1 or from "
                "--admin-password-file; without one no database is made. %2 Everything is created in one "
                "transaction. upgrade brings the indexes of a database made by an earlier version up to "
                "date, also in one transaction.")
            .arg(AdminPasswordVariable)
            .arg(crypto::PasswordLimitText()));
    p.addHelpOption();
    p.addPositionalArgument("create|upgrade", "Make a database, or bring an existing one up to date.");
    for (const OptionEntry &o : Options) {
        if (o.valueName)
            p.addOption({o.name, o.description, o.valueName});
        else
            p.addOption({o.name, o.description});
    }
}

db::DataLink Target(const QCommandLineParser &p)
{
    // Counting catches no target as well as several: --sqlite with --pg gives 2 and is refused.
    const int given = int(p.isSet("udl")) + int(p.isSet("sqlite")) + int(p.isSet("pg"));
    if (given != 1)
        UsageError("Give exactly one of --udl, --sqlite and --pg.");
    if (p.isSet("udl"))
        return db::ReadDataLinkFile(p.value("udl"));
    if (p.isSet("pg"))
        return ParsePostgresTarget(p.value("pg"));
    db::DataLink link;
    link.engine = db::Engine::SQLite;
    // Made absolute here because QDir::relativeFilePath, which later rebases the path onto the
    // zw.udl folder, hands a relative path back unchanged.
    link.dataSource = QFileInfo(p.value("sqlite")).absoluteFilePath();
    return link;
}

} // namespace

db::DataLink ParsePostgresTarget(const QString &conninfo)
{
    db::DataLink link;
    link.engine = db::Engine::PostgreSQL;
    // Blanks always separate pairs and there is no quoting, so a value cannot hold a space;
    // repeated blanks are skipped.
    for (const QString &pair : conninfo.split(' ', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf('=');
        // Cuts at the first equals sign, so a value may contain others. Without one, eq is -1 and
        // key and value both become the whole word; the eq <= 0 test refuses that, and an empty
        // key such as "=x".
        const QString key = pair.left(eq).toLower();
        const QString value = pair.mid(eq + 1);
        if (eq <= 0 || value.isEmpty())
            UsageError("--pg expects key=value pairs, not \"" + pair + "\".");
        // A port that is not a positive number fails its condition and falls through to the last
        // branch: port=abc converts to 0 and is refused there. A key given twice keeps the later
        // value.
        if (key == "host")
            link.host = value;
        else if (key == "port" && value.toInt() > 0)
            link.port = value.toInt();
        else if (key == "dbname")
            link.database = value;
        else if (key == "user")
            link.user = value;
        else if (key == "password")
            UsageError("--pg takes no password: use the PostgreSQL password file or PGPASSWORD.");
        else
            UsageError("--pg does not know \"" + pair + "\".");
    }
    if (link.database.isEmpty())
        UsageError("--pg needs dbname=.");
    return link;
}

QString UsageText() { return QString("Usage:\n") + Synopsis + "calvane-db --help tells more."; }

QString HelpText()
{
    QCommandLineParser p;
    Configure(p);
    return p.helpText();
}

ToolOptions ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser p;
    Configure(p);
    // parse() expects the program name first. Unlike process(), it reports an error instead of
    // printing it and ending the program.
    if (!p.parse(QStringList{"calvane-db"} + arguments))
        UsageError(p.errorText());
    ToolOptions options;
    // Checked before the command and target, so --help works alone.
    if (p.isSet("help")) {
        options.help = true;
        return options;
    }
    const QStringList command = p.positionalArguments();
    if (command.isEmpty())
        UsageError("Give a command: \"create\" or \"upgrade\".");
    if (command.size() > 1)
        UsageError("One command at a time, not \"" + command.join(' ') + "\".");
    if (command.front() != "create" && command.front() != "upgrade")
        UsageError("The command is \"create\" or \"upgrade\", not \"" + command.front() + "\".");
    options.target = Target(p);
    if (command.front() == "upgrade") {
        // These options matter only to create. A new one of that kind belongs in this list too, or
        // upgrade would silently ignore it.
        for (const char *creating : {"write-udl", "admin-password-file", "demo-rows", "force"})
            if (p.isSet(creating))
                UsageError(QString("upgrade takes no --%1.").arg(creating));
        options.command = ToolOptions::Command::Upgrade;
        return options;
    }
    // An option not given yields an empty string, which RunCreate reads as no zw.udl wanted. The
    // command stays at its default, Create.
    options.writeUdlFolder = p.value("write-udl");
    options.adminPasswordFile = p.value("admin-password-file");
    options.force = p.isSet("force");
    options.demoRows = p.isSet("demo-rows");
    return options;
}

} // namespace schema
