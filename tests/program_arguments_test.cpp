// The small programs' command lines as a user meets them: a bad argument
// ends the program with a one-line reason and the usage, and makes nothing;
// --help prints the usage and does nothing else; without a display dalmoor
// and the desk say so in a sentence of their own.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// What one run of a program left behind. Two exit codes are made up here: -1 for a crash, and -2
// for a run that did not start or did not end in time.
struct Outcome {
    int exitCode;
    QString out;
    QString err;
};

// Runs the program in folder with no display at all, as on a server.
Outcome RunWithoutDisplay(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program would otherwise inherit these from whoever runs the tests. A display, or a Qt
    // platform that needs none, would let a window program open its window and run on until the
    // wait below gives up, instead of reporting that it has no display.
    for (const char *variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "CALVANE_ADMIN_PASSWORD"})
        env.remove(QLatin1String(variable));
    p.setProcessEnvironment(env);
    // Relative names such as a.db resolve in this folder, so a file made by mistake lands where
    // the test looks for it.
    p.setWorkingDirectory(folder);
    p.start(program, arguments);
    // False also when the program could not be started, so a wrong path shows up as "did not end"
    // too.
    if (!p.waitForFinished(20000)) {
        p.kill();
        // The killed process is waited for, so that it is gone before the QProcess is destroyed.
        p.waitForFinished();
        return {-2, {}, QStringLiteral("did not end")};
    }
    // exitCode() means nothing after a crash, so a crash gives -1, which no test expects.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

struct Case {
    const char *name;
    // Chooses the executable and is also the name its message must begin with.
    const char *program;
    QStringList arguments;
    const char *reason; // the first line of what the program says; nullptr for --help
};

// GoogleTest finds this overload through the namespace of Case and prints the short name with a
// failure instead of the struct's bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

const QString CalvaneDb = QStringLiteral(CALVANE_DB_PROGRAM);
const QString Dalmoor = QStringLiteral(DALMOOR_PROGRAM);

class ProgramArguments : public testing::TestWithParam<Case> {};

TEST_P(ProgramArguments, ABadArgumentGivesItsReasonAndTheUsage)
{
    const Case &c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program = QLatin1String(c.program) == QLatin1String("dalmoor") ? Dalmoor : CalvaneDb;
    const Outcome o = RunWithoutDisplay(program, c.arguments, folder.path());
    if (!c.reason) {
        EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
        // Other text may come before the usage, but "Usage: " has to begin a line.
        EXPECT_TRUE(o.out.startsWith(QStringLiteral("Usage: ")) || o.out.contains(QStringLiteral("\nUsage: ")))
            << o.out.toStdString();
        EXPECT_EQ(o.err, QString());
    } else {
        EXPECT_EQ(o.exitCode, 2) << o.err.toStdString();
        const QStringList lines = o.err.split(QLatin1Char('\n'));
        // In the --overwrite case the line is "calvane-db: Unknown option 'overwrite'.", compared
        // whole; of the usage after it only the first word is checked.
        EXPECT_EQ(lines.front(), QLatin1String(c.program) + QStringLiteral(": ") + QLatin1String(c.reason));
        // Stops here when the output has no line break, since at(1) below needs a second element.
        ASSERT_GT(lines.size(), 1);
        EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("Usage:"))) << o.err.toStdString();
        EXPECT_EQ(o.out, QString());
    }
    // Nothing made: no database, no data link file.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// The last argument names each test after its case, so the names have to be unique. The prefix
// Cases/ keeps this suite apart from the plain test below, which shares the name ProgramArguments
// but not the fixture class; GoogleTest refuses two fixture classes in one suite.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramArguments,
    testing::Values(
        Case{"CalvaneDbHelp", "calvane-db", {"--help"}, nullptr},
        Case{"CalvaneDbNothing", "calvane-db", {}, "Give a command: \"create\" or \"upgrade\"."},
        Case{"CalvaneDbUnknownCommand",
             "calvane-db",
             {"drop", "--sqlite", "a.db"},
             "The command is \"create\" or \"upgrade\", not \"drop\"."},
        Case{"CalvaneDbTwoCommands",
             "calvane-db",
             {"create", "upgrade", "--sqlite", "a.db"},
             "One command at a time, not \"create upgrade\"."},
        Case{"CalvaneDbNoTarget", "calvane-db", {"create"}, "Give exactly one of --udl, --sqlite and --pg."},
        Case{"CalvaneDbTwoTargets",
             "calvane-db",
             {"create", "--sqlite", "a.db", "--pg", "dbname=x"},
             "Give exactly one of --udl, --sqlite and --pg."},
        Case{"CalvaneDbUnknownOption",
             "calvane-db",
             {"create", "--sqlite", "a.db", "--overwrite"},
             "Unknown option 'overwrite'."},
        Case{"CalvaneDbMissingValue", "calvane-db", {"create", "--sqlite"}, "Missing value after '--sqlite'."},
        Case{"CalvaneDbPostgresPassword",
             "calvane-db",
             {"create", "--pg", "dbname=x password=secret"},
             "--pg takes no password: use the PostgreSQL password file or PGPASSWORD."},
        Case{"CalvaneDbPostgresBadPair",
             "calvane-db",
             {"create", "--pg", "dbname=x port"},
             "--pg expects key=value pairs, not \"port\"."},
        Case{"CalvaneDbUpgradeWithDemoRows",
             "calvane-db",
             {"upgrade", "--sqlite", "a.db", "--demo-rows"},
             "upgrade takes no --demo-rows."},
        Case{"DalmoorHelp", "dalmoor", {"--help"}, nullptr}, Case{"DalmoorShortHelp", "dalmoor", {"-h"}, nullptr},
        Case{"DalmoorAnOption", "dalmoor", {"--udl", "zw.udl"}, "takes no arguments, not \"--udl\"."},
        Case{"DalmoorAWord", "dalmoor", {"migrate"}, "takes no arguments, not \"migrate\"."},
        Case{"DalmoorQtsOwnOption", "dalmoor", {"-platform", "offscreen"}, "takes no arguments, not \"-platform\"."}),
    [](const auto &c) { return std::string(c.param.name); });

// Both window programs, started where there is no display, say so in a
// sentence of their own instead of Qt's text.
TEST(ProgramArguments, AWindowProgramWithoutADisplaySaysSoInASentence)
{
    const struct {
        QString program;
        QString sentence;
    } programs[] = {
        {Dalmoor, QStringLiteral("dalmoor: no display to show its window on: set DISPLAY (or run it under "
                                 "xvfb-run).\n")},
        {QStringLiteral(CALVANE_PROGRAM), QStringLiteral("calvane: no display to show its windows on: set DISPLAY "
                                                         "(or run it under xvfb-run).\n")},
    };
    for (const auto &p : programs) {
        QTemporaryDir folder;
        // No arguments, so there is nothing to refuse and the run gets as far as the missing
        // display.
        const Outcome o = RunWithoutDisplay(p.program, {}, folder.path());
        EXPECT_EQ(o.exitCode, 1) << p.program.toStdString();
        // The whole error output is compared, so a line of Qt's own before or after the sentence
        // fails the test.
        EXPECT_EQ(o.err, p.sentence);
    }
}

} // namespace
