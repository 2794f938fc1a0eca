/*
 * Runs database creation for real and inspects what it leaves: files, their modes, the zw.udl and
 * the stored ADMIN password. Most tests call RunCreate in the test process, some with injected
 * failures; the Program tests start calvane-db as a child to see its exit code, its output and the
 * effect of a kill. The password comes from an environment variable, which the fixtures clear, so
 * each test sets its own. Stored passwords are checked with crypto::VerifyPassword, since the
 * table does not hold the plain text.
 */
#include "db/admin_password.h"
#include "db/create_command.h"

#include "platform/core/fault.h"
#include "platform/core/runtime_error.h"
#include "platform/core/testing/traced_child.h"
#include "platform/core/testing/umask.h"
#include "platform/crypto/password_hash.h"
#include "platform/db/connection.h"
#include "platform/db/fault.h"
#include "platform/db/testing/engine_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace schema {
namespace {

// Fixed, so rows dated relative to today can be looked up: yesterday is 2024-02-29, a leap day.
const QDate Today(2024, 3, 1);

class CreateCommand : public testing::Test {
protected:
    // The environment belongs to the whole process. Clearing before the test too keeps a value set
    // in the calling shell from supplying a password where none is expected.
    void SetUp() override { qunsetenv(AdminPasswordVariable); }
    void TearDown() override { qunsetenv(AdminPasswordVariable); }

    QString Path(const QString &name) const { return dir_.filePath(name); }

    static void WriteFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static QByteArray ReadFile(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, so compare with expected contents rather
        // than testing for emptiness.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    ToolOptions SqliteOptions(const QString &file) const
    {
        ToolOptions o;
        o.target.engine = db::Engine::SQLite;
        o.target.dataSource = Path(file);
        return o;
    }

    // The stored ADMIN password of the database a connection string names.
    static QString StoredAdminPassword(const QString &connectionString)
    {
        // The account is delivered as ADMIN, so this lower-case lookup counts on user_id matching
        // without regard to case.
        db::Connection c;
        c.Open(connectionString);
        return c.ExecuteScalar("SELECT user_Password FROM Passwords WHERE user_id = ?", {"admin"}).ToString();
    }

    // gtest builds a fresh fixture for each test, so each gets its own folder, removed with its
    // contents at the end.
    QTemporaryDir dir_;
};

TEST_F(CreateCommand, RefusesWithoutAPasswordAndMakesNothing)
{
    EXPECT_THROW(RunCreate(SqliteOptions("a.db"), Today), core::RuntimeError);
    // A variable that is set but empty counts as no password, just like an unset one.
    qputenv(AdminPasswordVariable, "");
    EXPECT_THROW(RunCreate(SqliteOptions("a.db"), Today), core::RuntimeError);
    WriteFile(Path("empty.txt"), "\n");
    ToolOptions fromEmptyFile = SqliteOptions("a.db");
    fromEmptyFile.adminPasswordFile = Path("empty.txt");
    EXPECT_THROW(RunCreate(fromEmptyFile, Today), core::RuntimeError);
    ToolOptions fromMissingFile = SqliteOptions("a.db");
    fromMissingFile.adminPasswordFile = Path("missing.txt");
    EXPECT_THROW(RunCreate(fromMissingFile, Today), core::RuntimeError);
    // RunCreate reads the password before it touches the disk, so only the file written by this
    // test may be there.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList({"empty.txt"}));
}

TEST_F(CreateCommand, TakesThePasswordFileFirstLineOverTheEnvironment)
{
    // This value has 16 characters, over the limit of 10, so a run that wrongly used it would
    // throw rather than store it.
    qputenv(AdminPasswordVariable, "from environment");
    // The carriage return must go with the line end; a password of "from file\r" would fail the
    // check below.
    WriteFile(Path("pw.txt"), "from file\r\nsecond line\n");
    ToolOptions o = SqliteOptions("a.db");
    o.adminPasswordFile = Path("pw.txt");
    const QString summary = RunCreate(o, Today);
    EXPECT_FALSE(summary.contains("from file"));
    const QString stored = StoredAdminPassword(db::FormatInitString(o.target));
    EXPECT_TRUE(crypto::VerifyPassword("from file", stored));
    EXPECT_FALSE(crypto::VerifyPassword("from environment", stored));
}

struct MissingFolderCase {
    const char *name;
    const char *database;  // relative to the test folder
    const char *udlFolder; // "" for none
    const char *missing;   // the folder named in the refusal
};

class CreateCommandFolders : public CreateCommand, public testing::WithParamInterface<MissingFolderCase> {};

// A mistyped path makes no tree: the run refuses before anything is made.
TEST_P(CreateCommandFolders, AMissingFolderIsRefusedAndNoneIsMade)
{
    const MissingFolderCase &c = GetParam();
    qputenv(AdminPasswordVariable, "pw");
    ToolOptions o = SqliteOptions(c.database);
    // A case without a udlFolder must leave the option unset: passed through Path, it would name
    // the test folder and ask for a zw.udl there.
    if (*c.udlFolder)
        o.writeUdlFolder = Path(c.udlFolder);
    try {
        RunCreate(o, Today);
        ADD_FAILURE() << "created";
    } catch (const core::RuntimeError &e) {
        // The message names the folder, not the file: for no/such/x.db it is the parent no/such.
        EXPECT_EQ(e.Description(), "The folder " + Path(c.missing) + " does not exist; make it first.");
    }
    // Hidden entries are listed too, so a leftover temporary would show.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Cases, CreateCommandFolders,
                         testing::Values(MissingFolderCase{"database", "no/such/x.db", "", "no/such"},
                                         MissingFolderCase{"dataLink", "x.db", "no/such", "no/such"}),
                         [](const auto &c) { return std::string(c.param.name); });

// A device or an endless pipe in place of the password file is read only as
// far as a password may go.
TEST_F(CreateCommand, APasswordFileWithoutAnEndIsReadBounded)
{
    // One byte over the 1024 limit. Cut to 1024 and ended by a carriage return and line feed, the
    // line passes that bound, because the line end is not counted, and meets the limit of 10
    // characters instead.
    const QString longLine(1025, u'p');
    WriteFile(Path("long.txt"), longLine.toUtf8() + "\n");
    WriteFile(Path("longest.txt"), longLine.left(1024).toUtf8() + "\r\n");
    for (const QString &file : {QString("/dev/zero"), Path("long.txt")}) {
        try {
            AdminPassword(file);
            ADD_FAILURE() << file.toStdString();
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.Description(),
                      "The first line of the administrator password file " + file + " is longer than 1024 bytes.");
        }
    }
    // A whole line within the bound is read, and then held to the password limit.
    try {
        AdminPassword(Path("longest.txt"));
        ADD_FAILURE() << "taken";
    } catch (const core::RuntimeError &e) {
        EXPECT_EQ(e.Description(), "The administrator password has 1024 characters. A password has at most 10 "
                                   "characters. No database is made.");
    }
}

// What the desk build does to stage a program folder.
TEST_F(CreateCommand, StagesADatabaseAndDataLinkInACleanFolder)
{
    qputenv(AdminPasswordVariable, "stage pw");
    const QString folder = Path("stage/bin");
    // RunCreate makes no folder, so the staging folder must exist first.
    ASSERT_TRUE(QDir().mkpath(folder));
    ToolOptions o = SqliteOptions("stage/bin/TarroDatabase.db");
    o.writeUdlFolder = folder;
    o.demoRows = true;
    RunCreate(o, Today);

    const QByteArray udl = ReadFile(folder + "/zw.udl");
    ASSERT_TRUE(udl.startsWith("\xFF\xFE"));
    // Skips the two bytes of the byte-order mark and counts the rest in 16-bit units: 102 bytes
    // give 50. The cast reads units in the machine's own byte order, so this assumes a
    // little-endian machine.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(udl.constData() + 2),
                                            (udl.size() - 2) / 2);
    EXPECT_TRUE(text.contains("Data Source=TarroDatabase.db")) << text.toStdString();
    // No trace of the absolute path may remain, so the staged folder can be moved elsewhere with
    // its link still valid.
    EXPECT_FALSE(text.contains(dir_.path()));

    db::Connection c;
    // Opening through the link shows that the relative data source is resolved against the folder
    // of zw.udl, not the current directory.
    c.Open("File Name=" + folder + "/zw.udl");
    // Finds the demonstration visit checked in yesterday.
    EXPECT_EQ(c.ExecuteScalar("SELECT count(*) FROM Registration WHERE DATEIN = ?", {Today.addDays(-1)}).ToLong(), 1);
    EXPECT_FALSE(QFileInfo::exists(Path("stage/bin/TarroDatabase.db.new")));
}

TEST_F(CreateCommand, ReplacesAnExistingFileOnlyWhenForced)
{
    qputenv(AdminPasswordVariable, "pw");
    WriteFile(Path("a.db"), "old contents");
    WriteFile(Path("zw.udl"), "old link");

    ToolOptions existingDatabase = SqliteOptions("a.db");
    EXPECT_THROW(RunCreate(existingDatabase, Today), core::RuntimeError);
    EXPECT_EQ(ReadFile(Path("a.db")), "old contents");

    ToolOptions existingLink = SqliteOptions("new.db");
    existingLink.writeUdlFolder = dir_.path();
    EXPECT_THROW(RunCreate(existingLink, Today), core::RuntimeError);
    // The link is checked before any building starts, so a refusal over zw.udl leaves no database
    // behind.
    EXPECT_FALSE(QFileInfo::exists(Path("new.db")));
    EXPECT_EQ(ReadFile(Path("zw.udl")), "old link");

    ToolOptions forced = SqliteOptions("a.db");
    forced.writeUdlFolder = dir_.path();
    forced.force = true;
    RunCreate(forced, Today);
    // Opens the database through the rewritten link, so one check covers both replacements:
    // neither old file's contents could lead to a password.
    EXPECT_TRUE(crypto::VerifyPassword("pw", StoredAdminPassword("File Name=" + Path("zw.udl"))));
}

TEST_F(CreateCommand, AFailedRunKeepsTheOldFileAndLeavesNoNewOne)
{
    qputenv(AdminPasswordVariable, "pw");
    WriteFile(Path("a.db"), "old contents");
    ToolOptions o = SqliteOptions("a.db");
    o.force = true;
    {
        // The block ends the injection before the files are examined. Fired() shows that the run
        // got as far as the injected failure; otherwise an earlier error could satisfy
        // EXPECT_THROW.
        db::testing::FailNthCall failure(10);
        EXPECT_THROW(RunCreate(o, Today), core::RuntimeError);
        EXPECT_TRUE(failure.Fired());
    }
    EXPECT_EQ(ReadFile(Path("a.db")), "old contents");
    // NewFileGuard must have removed a.db.new and its journals.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList({"a.db"}));
}

TEST_F(CreateCommand, AForcedRunKeepsTheOldDatabaseUntilTheNewOneReplacesIt)
{
    qputenv(AdminPasswordVariable, "old pw");
    ToolOptions o = SqliteOptions("a.db");
    RunCreate(o, Today);
    qputenv(AdminPasswordVariable, "new pw");
    o.force = true;
    // Fails file step 1, then 2 and so on, until a run finishes without reaching the nth step.
    // With 5 steps, runs 1 to 5 fail and run 6 completes and ends the loop, so the steps need not
    // be counted by hand.
    int n = 1;
    QString lastFailure;
    for (;; ++n) {
        core::testing::FailNthFileStep fail(n);
        try {
            RunCreate(o, Today);
        } catch (const core::RuntimeError &e) {
            lastFailure = e.Description();
        }
        if (!fail.Fired())
            break;
        // Also catches a failing step that RunCreate ignored: that run would have gone on to
        // install the new password.
        EXPECT_TRUE(crypto::VerifyPassword("old pw", StoredAdminPassword(db::FormatInitString(o.target))))
            << "step " << n;
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"a.db"})) << "step " << n;
    }
    // The last step is the one rename that replaces the old file.
    EXPECT_TRUE(lastFailure.startsWith("Cannot move the new database")) << lastFailure.toStdString();
    // Only the run without an injected failure may have replaced the database.
    EXPECT_TRUE(crypto::VerifyPassword("new pw", StoredAdminPassword(db::FormatInitString(o.target))));
}

TEST_F(CreateCommand, MakesTheDatabaseADataLinkFileNames)
{
    qputenv(AdminPasswordVariable, "pw");
    db::DataLink link;
    // Relative to the link's own folder, so the database belongs in cfg/data. The engine is left
    // at the DataLink default, which this test needs to be SQLite.
    link.dataSource = "data/desk.db";
    ASSERT_TRUE(QDir().mkpath(Path("cfg/data")));
    db::WriteDataLinkFile(Path("cfg/zw.udl"), link);
    // Goes through ParseCommandLine because that is where a --udl file is read into the target.
    const ToolOptions o = ParseCommandLine({"create", "--udl", Path("cfg/zw.udl")});
    RunCreate(o, Today);
    EXPECT_TRUE(QFileInfo::exists(Path("cfg/data/desk.db")));
    EXPECT_TRUE(crypto::VerifyPassword("pw", StoredAdminPassword("File Name=" + Path("cfg/zw.udl"))));
}

// The connection, its connection string and the folder come from EngineTest, not from
// CreateCommand, so the password variable has to be set and cleared here.
class CreateCommandOnServer : public db::testing::EngineTest {
protected:
    void SetUp() override
    {
        qputenv(AdminPasswordVariable, "server pw");
        EngineTest::SetUp();
    }
    void TearDown() override
    {
        EngineTest::TearDown();
        qunsetenv(AdminPasswordVariable);
    }
};

TEST_P(CreateCommandOnServer, MakesTheTablesInTheDatabaseThePgOptionNames)
{
    const db::DataLink link = db::ParseInitString(connectionString, {});
    ToolOptions o;
    // Each value must be non-empty and free of blanks, or ParsePostgresTarget refuses the pair.
    o.target = ParsePostgresTarget(
        QString("host=%1 port=%2 dbname=%3 user=%4").arg(link.host).arg(link.port).arg(link.database, link.user));
    o.writeUdlFolder = folder.path();
    RunCreate(o, Today);

    // Only a SQLite path is rewritten for zw.udl; a server link must read back equal in every
    // compared field.
    EXPECT_EQ(db::ReadDataLinkFile(folder.filePath("zw.udl")), link);
    const QString stored =
        conn.ExecuteScalar("SELECT user_Password FROM passwords WHERE user_id = ?", {"ADMIN"}).ToString();
    EXPECT_TRUE(crypto::VerifyPassword("server pw", stored));

    // A database that already holds the tables is left as it was.
    o.force = true;
    // A different password, so that a rewritten account would show as a changed value. The force
    // option covers files only and does not clear a server database.
    qputenv(AdminPasswordVariable, "other pw");
    EXPECT_THROW(RunCreate(o, Today), core::RuntimeError);
    EXPECT_EQ(conn.ExecuteScalar("SELECT user_Password FROM passwords").ToString(), stored);
}

INSTANTIATE_TEST_SUITE_P(Server, CreateCommandOnServer, testing::Values(db::Engine::PostgreSQL),
                         db::testing::EngineName);

// exitCode is -1 when the program did not exit normally, for example when a signal ended it.
struct ProgramRun {
    int exitCode;
    QString out;
    QString err;
};

// Runs calvane-db with arguments, under the command before when one is given
// (a tracer that runs it).
ProgramRun RunProgram(const QStringList &arguments, const QString &password, QStringList before = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removes an inherited value first, so an empty password argument means the variable is not
    // set at all.
    env.remove(AdminPasswordVariable);
    if (!password.isEmpty())
        env.insert(AdminPasswordVariable, password);
    // Leak checking does not work under ptrace, which strace relies on, and its complaint would
    // spoil the exit code.
    if (!before.isEmpty())
        core::testing::WithoutLeakCheck(env);
    p.setProcessEnvironment(env);
    if (before.isEmpty())
        p.start(CALVANE_DB_PROGRAM, arguments);
    else
        p.start(before.takeFirst(), before + QStringList{CALVANE_DB_PROGRAM} + arguments);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

TEST_F(CreateCommand, ProgramExitsNonZeroWithAMessageWithoutAPassword)
{
    const ProgramRun run = RunProgram({"create", "--sqlite", Path("a.db")}, {});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains(AdminPasswordVariable)) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path("a.db")));
}

TEST_F(CreateCommand, ProgramNeverPrintsThePassword)
{
    const ProgramRun made = RunProgram({"create", "--sqlite", Path("a.db"), "--write-udl", dir_.path(), "--demo-rows"},
                                       "Visible-42");
    EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
    // The second run is refused because a.db now exists, so the output of a failure is searched as
    // well as that of a success.
    const ProgramRun refused = RunProgram({"create", "--sqlite", Path("a.db")}, "Visible-42");
    EXPECT_NE(refused.exitCode, 0);
    for (const QString &text : {made.out, made.err, refused.out, refused.err})
        EXPECT_FALSE(text.contains("Visible-42"));
}

TEST_F(CreateCommand, ProgramMakesItsFilesOwnerOnlyWhateverTheUmask)
{
    // The child inherits this umask, under which a file created with mode 0666 would get 0644.
    // Finding 0600 shows that the program restricts the files itself.
    const core::testing::ScopedUmask mask(022);
    const ProgramRun run = RunProgram({"create", "--sqlite", Path("a.db"), "--write-udl", dir_.path(), "--demo-rows"},
                                      "pw");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(core::testing::ModeOf(Path("a.db")), 0600);
    EXPECT_EQ(core::testing::ModeOf(Path("zw.udl")), 0600);
    // A forced run renames a newly built file into place, so the mode has to be right on that file
    // as well.
    const ProgramRun forced = RunProgram({"create", "--sqlite", Path("a.db"), "--write-udl", dir_.path(), "--force"},
                                         "pw");
    ASSERT_EQ(forced.exitCode, 0) << forced.err.toStdString();
    EXPECT_EQ(core::testing::ModeOf(Path("a.db")), 0600);
    EXPECT_EQ(core::testing::ModeOf(Path("zw.udl")), 0600);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"a.db", "zw.udl"}));
}

TEST_F(CreateCommand, ProgramUpgradesAnExistingDatabase)
{
    ASSERT_EQ(RunProgram({"create", "--sqlite", Path("a.db")}, "pw").exitCode, 0);
    // No password is passed, since upgrade needs none.
    const ProgramRun run = RunProgram({"upgrade", "--sqlite", Path("a.db")}, {});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("up to date")) << run.out.toStdString();
    // SQLite can create a missing file on opening, so the upgrade must both fail and leave no
    // empty database behind.
    EXPECT_NE(RunProgram({"upgrade", "--sqlite", Path("missing.db")}, {}).exitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(Path("missing.db")));
}

// The tracer that kills calvane-db (SIGKILL) as it enters its nth unlink,
// the unlink not done.
QStringList KilledAtUnlink(int n)
{
    // Sending the trace to /dev/null keeps it off standard error, where the program's own messages
    // are read.
    return {QStringLiteral("strace"),
            QStringLiteral("-f"),
            QStringLiteral("-qq"),
            QStringLiteral("-o"),
            QStringLiteral("/dev/null"),
            QStringLiteral("-e"),
            QStringLiteral("trace=unlink,unlinkat"),
            QStringLiteral("-e"),
            QStringLiteral("inject=unlink,unlinkat:signal=KILL:when=%1").arg(n)};
}

// A create killed at each of its unlinks in turn, their number taken from a
// whole create's own: the hidden temporaries the kills leave go with the
// next upgrade, and the next create leaves nothing of the database it built.
TEST_F(CreateCommand, ProgramKilledAtEachUnlinkLeavesNothingAfterTheNextRun)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("strace").isEmpty()) << "strace is missing (scripts/setup.sh)";
    const QStringList create{"create", "--sqlite", Path("a.db"), "--force"};
    // Makes a.db first, so the create whose unlinks are counted replaces an existing database, as
    // each killed one does.
    ASSERT_EQ(RunProgram(create, "pw").exitCode, 0);
    const QString trace = Path("unlinks.trace");
    ASSERT_EQ(RunProgram(create, "pw", {"strace", "-f", "-qq", "-o", trace, "-e", "trace=unlink,unlinkat"}).exitCode,
              0);
    // The trace is limited to unlink calls and has one line for each, so 3 lines mean kills at n =
    // 1, 2 and 3.
    const int unlinks = int(QString::fromUtf8(ReadFile(trace)).count(u'\n'));
    QFile::remove(trace);
    ASSERT_GT(unlinks, 0);
    // What is there of the database being built; hidden only, or all.
    const auto building = [&](bool hiddenOnly) {
        QStringList found;
        for (const QString &name : QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden))
            if (name.contains(QLatin1String("a.db.new")) && (name.startsWith(u'.') || !hiddenOnly))
                found << name;
        return found;
    };
    // An upgrade clears only the hidden temporaries and may leave a.db.new itself; a create must
    // clear everything under that name.
    const struct {
        QStringList next;
        bool hiddenOnly; // what the next run takes away
    } nextRuns[] = {{{"upgrade", "--sqlite", Path("a.db")}, true}, {create, false}};
    bool hiddenLeft = false;
    for (int n = 1; n <= unlinks; ++n) {
        for (const auto &c : nextRuns) {
            SCOPED_TRACE(::testing::Message() << "killed at unlink " << n << ", then " << c.next.first().toStdString());
            // Starts each case clean, because an upgrade before it may have left a visible
            // a.db.new.
            for (const QString &name : building(false))
                QFile::remove(Path(name));
            const ProgramRun killed = RunProgram(create, "pw", KilledAtUnlink(n));
            // strace ends itself with the signal that killed its program, so the exit code here is
            // -1, not 0.
            ASSERT_NE(killed.exitCode, 0) << "the run was not killed";
            hiddenLeft = hiddenLeft || !building(true).isEmpty();
            // Success here also shows that the kill left a usable a.db for the upgrade.
            const ProgramRun whole = RunProgram(c.next, "pw");
            ASSERT_EQ(whole.exitCode, 0) << whole.err.toStdString();
            EXPECT_EQ(building(c.hiddenOnly).join(u' ').toStdString(), "");
        }
    }
    // The kills did leave hidden files: the test sees what it is about.
    EXPECT_TRUE(hiddenLeft);
}

TEST_F(CreateCommand, ProgramPrintsHelp)
{
    // Help needs neither a password nor a target, and goes to standard output with exit code 0.
    const ProgramRun run = RunProgram({"--help"}, {});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains("--write-udl"));
}

} // namespace
} // namespace schema
