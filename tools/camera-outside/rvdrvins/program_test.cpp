// The driver installer and the wizard as the README runs them in the
// program folder: RvDrvIns's usage, the Run value a first run without a
// camera leaves on the machine setup made, and the wizard of a machine with
// cameras, which shows and takes the Run value away.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

#include "platform/registry/store.h"
#include "platform/registry/value.h"

namespace {

const QString ProgramFolder = QStringLiteral(PROGRAM_DIR);
constexpr const char *RunKey = "Machine\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char *CameraId = "USB\\VID_F1C7&PID_401A";

struct Outcome {
    int exitCode; // -1 for a crash, -2 when it was still running at the limit
    QString out;
    QString err;
};

// A program of the program folder run from there on the machine folder,
// stopped after limit milliseconds.
Outcome RunProgram(const QString &program, const QStringList &arguments, const QString &machine, int limit = 60000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CALVANE_MACHINE_FOLDER"), machine);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(ProgramFolder);
    p.start(ProgramFolder + '/' + program, arguments);
    int code = -2;
    if (p.waitForFinished(limit))
        code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    else {
        p.kill();
        p.waitForFinished();
    }
    return {code, QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// The machine's Run values, read from its registry once the programs ended.
std::map<std::string, std::string> RunValues(const QString &machine)
{
    std::string error;
    const auto store = registry::Store::Open((machine + QStringLiteral("/registry")).toStdString(), error);
    EXPECT_NE(store, nullptr) << error;
    std::map<std::string, std::string> values;
    if (store == nullptr)
        return values;
    EXPECT_TRUE(store->KeyExists(RunKey)) << "a machine setup made has the Run key";
    for (const std::string &name : store->ValueNames(RunKey))
        values[name] = registry::ToUtf8(store->value(RunKey, name)->AsString().value_or(u"?"));
    return values;
}

TEST(DriverInstallerProgram, HelpPrintsTheUsageAndABadArgumentItsReason)
{
    const struct {
        QStringList arguments;
        int exitCode;
        const char *firstLine; // of standard error; nullptr for the usage on standard output
    } cases[] = {
        {{QStringLiteral("--help")}, 0, nullptr},
        {{QStringLiteral("-h")}, 0, nullptr},
        {{}, 2, "RvDrvIns: give the camera's hardware id with -setup."},
        {{QStringLiteral("-setup"), QString::fromLatin1(CameraId), QStringLiteral("-cameras"), QStringLiteral("9")},
         2,
         "RvDrvIns: -cameras takes 0 to 8."},
        {{QStringLiteral("-setup"), QString::fromLatin1(CameraId), QStringLiteral("--force")},
         2,
         "RvDrvIns: unknown or incomplete option --force."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QTemporaryDir folder;
        const QString machine = folder.filePath(QStringLiteral("machine"));
        const Outcome o = RunProgram(QStringLiteral("RvDrvIns"), c.arguments, machine);
        EXPECT_EQ(o.exitCode, c.exitCode) << o.err.toStdString();
        if (c.firstLine == nullptr) {
            EXPECT_TRUE(o.out.startsWith(QStringLiteral("Usage: RvDrvIns -setup"))) << o.out.toStdString();
            EXPECT_EQ(o.err, QString());
        } else {
            const QStringList lines = o.err.split('\n');
            EXPECT_EQ(lines.value(0), QString::fromLatin1(c.firstLine));
            EXPECT_TRUE(lines.value(1).startsWith(QStringLiteral("Usage: RvDrvIns"))) << o.err.toStdString();
            EXPECT_EQ(o.out, QString());
        }
        EXPECT_FALSE(QDir(machine).exists()) << "no machine booted";
    }
}

TEST(DriverInstallerProgram, TheWizardsFirstRunWithoutACameraLeavesItsRunValueAndTheNextRunTakesItAway)
{
    QTemporaryDir folder;
    const QString machine = folder.filePath(QStringLiteral("machine"));
    const QStringList setup = {QStringLiteral("-setup"),  QString::fromLatin1(CameraId),
                               QStringLiteral("-plugin"), QStringLiteral("RvcamPn.dll"),
                               QStringLiteral("-record"), QStringLiteral("-cameras")};
    Outcome o = RunProgram(QStringLiteral("RvDrvIns"), setup + QStringList{QStringLiteral("0")}, machine);
    ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();

    o = RunProgram(QStringLiteral("RvcamCf"), {QStringLiteral("/first"), QStringLiteral("/d:1")}, machine);
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    const std::map<std::string, std::string> afterFirst = RunValues(machine);
    EXPECT_EQ(afterFirst, (std::map<std::string, std::string>{{"RvcamCf.exe Config", "\"C:\\WINDOWS\\SYSTEM32\\RvcamCf."
                                                                                     "exe\" /d:1"}}));

    // The README's steps: two cameras, then the wizard with its wait box,
    // which stays until it is closed.
    o = RunProgram(QStringLiteral("RvDrvIns"), setup + QStringList{QStringLiteral("2")}, machine);
    ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
    o = RunProgram(QStringLiteral("RvcamCf"), {QStringLiteral("/s"), QStringLiteral("/first"), QStringLiteral("/d:2")},
                   machine, 8000);
    EXPECT_EQ(o.exitCode, -2) << "the wizard shows until it is closed: " << o.err.toStdString();
    EXPECT_EQ(RunValues(machine), (std::map<std::string, std::string>{})) << "the run that found the camera";
}

} // namespace
