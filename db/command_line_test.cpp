/*
 * Checks the parsing of calvane-db arguments without making a database. Accepted command lines are
 * compared field by field with the ToolOptions they give, and a table of refused ones must each
 * raise core::RuntimeError. The help text is checked for the option names and the password
 * variable.
 */
#include "db/command_line.h"

#include "platform/core/runtime_error.h"

#include <gtest/gtest.h>

#include <QDir>

namespace schema {
namespace {

TEST(CommandLine, ReadsASqliteCreate)
{
    const ToolOptions o = ParseCommandLine({"create", "--sqlite", "out/TarroDatabase.db", "--write-udl", "out",
                                            "--demo-rows", "--force", "--admin-password-file", "pw.txt"});
    EXPECT_FALSE(o.help);
    EXPECT_EQ(o.target.engine, db::Engine::SQLite);
    // The relative path must come back resolved against the current directory.
    EXPECT_EQ(o.target.dataSource, QDir::current().absoluteFilePath("out/TarroDatabase.db"));
    EXPECT_EQ(o.writeUdlFolder, "out");
    EXPECT_EQ(o.adminPasswordFile, "pw.txt");
    EXPECT_TRUE(o.demoRows);
    EXPECT_TRUE(o.force);
}

TEST(CommandLine, ReadsAnUpgrade)
{
    const ToolOptions o = ParseCommandLine({"upgrade", "--sqlite", "TarroDatabase.db"});
    EXPECT_EQ(o.command, ToolOptions::Command::Upgrade);
    EXPECT_EQ(o.target.dataSource, QDir::current().absoluteFilePath("TarroDatabase.db"));
    EXPECT_EQ(ParseCommandLine({"create", "--sqlite", "a.db"}).command, ToolOptions::Command::Create);
}

TEST(CommandLine, ReadsHelp)
{
    EXPECT_TRUE(ParseCommandLine({"--help"}).help);
    // The variable name is no option: it reaches the help through the %1 of the description.
    for (const char *option : {"--udl", "--sqlite", "--pg", "--write-udl", "--admin-password-file", "--demo-rows",
                               "--force", "CALVANE_ADMIN_PASSWORD", "upgrade"})
        EXPECT_TRUE(HelpText().contains(option)) << option;
}

TEST(CommandLine, ReadsAPostgresTarget)
{
    // The two blanks before dbname check that empty parts between pairs are skipped.
    const db::DataLink link = ParsePostgresTarget("host=/tmp/pg port=5433  dbname=desk user=clerk");
    EXPECT_EQ(link.engine, db::Engine::PostgreSQL);
    EXPECT_EQ(link.host, "/tmp/pg");
    EXPECT_EQ(link.port, 5433);
    EXPECT_EQ(link.database, "desk");
    EXPECT_EQ(link.user, "clerk");
}

struct BadCommand {
    const char *name;
    QStringList arguments;
};

// gtest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const BadCommand &c, std::ostream *os) { *os << c.name; }

class CommandLineRefuses : public testing::TestWithParam<BadCommand> {};

TEST_P(CommandLineRefuses, WithAUsageMessage)
{
    EXPECT_THROW(ParseCommandLine(GetParam().arguments), core::RuntimeError);
}

// Only the exception type is checked, not the message, so each case should hold a single fault;
// otherwise another check could raise the error and hide a broken one. The names become test name
// suffixes, which gtest limits to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineRefuses,
    testing::Values(BadCommand{"NoCommand", {"--sqlite", "a.db"}},
                    BadCommand{"UnknownCommand", {"drop", "--sqlite", "a.db"}}, BadCommand{"NoTarget", {"create"}},
                    BadCommand{"TwoTargets", {"create", "--sqlite", "a.db", "--pg", "dbname=x"}},
                    BadCommand{"UnknownOption", {"create", "--sqlite", "a.db", "--overwrite"}},
                    BadCommand{"MissingValue", {"create", "--sqlite"}},
                    BadCommand{"PostgresPassword", {"create", "--pg", "dbname=x password=secret"}},
                    BadCommand{"PostgresWithoutDatabase", {"create", "--pg", "host=localhost"}},
                    BadCommand{"PostgresBadPair", {"create", "--pg", "dbname=x port"}},
                    BadCommand{"PostgresBadPort", {"create", "--pg", "dbname=x port=abc"}},
                    BadCommand{"MissingDataLinkFile", {"create", "--udl", "/nonexistent/zw.udl"}},
                    BadCommand{"UpgradeNoTarget", {"upgrade"}},
                    BadCommand{"UpgradeWithDemoRows", {"upgrade", "--sqlite", "a.db", "--demo-rows"}},
                    BadCommand{"UpgradeWithUdlToWrite", {"upgrade", "--sqlite", "a.db", "--write-udl", "out"}}),
    [](const auto &badCase) { return std::string(badCase.param.name); });

} // namespace
} // namespace schema
