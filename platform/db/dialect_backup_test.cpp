/*
 * Exercises a dialect's backup, restore and row-moving calls on a live database for each engine,
 * then checks backup file names and dump listings with no database at all. The engine tests start
 * from one table, Kept, holding the single row (1, 'A'). The restore tests back that state up, add
 * a second row and read the table again, so the row count shows whether the old state came back.
 */
#include "platform/db/connection.h"
#include "platform/db/datalink.h"
#include "platform/db/dump_listing.h"
#include "platform/db/errors.h"
#include "platform/db/testing/engine_fixture.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace db {
namespace {

class DialectBackupTest : public testing::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skip in the base SetUp only ends that function, so without this check the lines below
        // would run with the test already skipped.
        if (IsSkipped())
            return;
        CreateTable("Kept", {{"Id", testing::Column::Long}, {"Name", testing::Column::Text}});
        conn.Execute("INSERT INTO Kept (Id, Name) VALUES (1, 'A')");
    }
    // Joins the row count and the greatest name: "1:A" for the starting row, "2:B" once (2, 'B')
    // is added.
    QString Names()
    {
        return conn.ExecuteScalar("SELECT COUNT(*) FROM Kept").ToString() + ":" +
               conn.ExecuteScalar("SELECT MAX(Name) FROM Kept").ToString();
    }
    // In a folder of its own: a SQLite backup has the live file's name.
    QString BackupFile() const
    {
        // mkpath also succeeds when the folder exists, so BackupFile() can be called again and
        // again within a test.
        QDir().mkpath(folder.filePath("backup"));
        return folder.filePath("backup/" + dialect().BackupFileName(Link()));
    }
    DataLink Link() const { return ResolveConnectionString(connectionString); }
    const Dialect &dialect() const { return conn.dialect(); }
    // The hidden files beside the SQLite database.
    QStringList HiddenFiles() const
    {
        // Looks at the test folder itself and not inside its subfolders.
        return QDir(folder.path()).entryList({".*"}, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};
CALVANE_BOTH_ENGINES(DialectBackupTest);

// Gives the permission bits alone, or -1 when stat fails, so a missing file can never pass for one
// with mode 0600.
int ModeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

TEST_P(DialectBackupTest, ABackupIsOwnerOnlyAndRestoresTheDataItHeld)
{
    // With no umask the file keeps the exact mode it was created with. Under a umask of 077 a file
    // made with 0666 would end as 0600 too, and the check would prove nothing.
    const mode_t old = ::umask(0);
    dialect().BackUp(conn, BackupFile());
    ::umask(old);
    EXPECT_EQ(ModeOf(BackupFile()), 0600);
    EXPECT_TRUE(dialect().BackupTables(BackupFile()).contains("kept"));
    // Added after the backup, so "1:A" further down can only come from the restore.
    conn.Execute("INSERT INTO Kept (Id, Name) VALUES (2, 'B')");
    EXPECT_EQ(Names(), "2:B");

    QString accepted;
    QStringList tables;
    // The callback receives the path of the copy and may inspect it. Returning normally lets the
    // restore go on; the next test refuses by throwing.
    EXPECT_EQ(dialect().Restore(conn, BackupFile(),
                                [&](const QString &file) {
                                    accepted = file;
                                    tables = dialect().BackupTables(file);
                                }),
              "");
    ASSERT_TRUE(conn.IsOpen());
    EXPECT_EQ(Names(), "1:A");
    EXPECT_TRUE(tables.contains("kept"));
    if (engine() == Engine::SQLite) {
        // The copy put in place was made beside the live file; the old file is kept.
        EXPECT_NE(accepted, BackupFile());
        EXPECT_TRUE(QFile::exists(Link().dataSource + ".before-restore"));
        EXPECT_EQ(HiddenFiles(), QStringList());
    }
}

// Nothing changes when the copy is refused or another program holds the
// database, and the connection is open again on the database as it was.
TEST_P(DialectBackupTest, ARefusedRestoreChangesNothing)
{
    dialect().BackUp(conn, BackupFile());
    conn.Execute("INSERT INTO Kept (Id, Name) VALUES (2, 'B')");
    try {
        // The callback's own error must come out of Restore with its number unchanged.
        dialect().Restore(conn, BackupFile(), [](const QString &) { Raise(77, "refused"); });
        ADD_FAILURE() << "restored a refused copy";
    } catch (const core::RuntimeError &e) {
        EXPECT_EQ(e.Number(), 77);
    }
    ASSERT_TRUE(conn.IsOpen());
    EXPECT_EQ(Names(), "2:B");
    {
        // The callback below accepts any copy, so only this second open connection can stop the
        // restore. It goes out of scope before the final checks.
        Connection other;
        other.Open(connectionString);
        try {
            dialect().Restore(conn, BackupFile(), [](const QString &) {});
            ADD_FAILURE() << "restored under another program";
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.Number(), errors::InUse);
        }
    }
    ASSERT_TRUE(conn.IsOpen());
    EXPECT_EQ(Names(), "2:B");
    if (engine() == Engine::SQLite) {
        EXPECT_EQ(HiddenFiles(), QStringList());
    }
}

TEST_P(DialectBackupTest, AFileThatIsNoBackupIsRefused)
{
    QFile junk(BackupFile());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The file exists under the expected name and can be read, so the refusal must come from its
    // content.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    EXPECT_THROW(dialect().BackupTables(BackupFile()), core::RuntimeError);
}

// Rows with a key and without go by one copy each; the counts say what the
// move did.
TEST_P(DialectBackupTest, MoveRowsCopiesEachRowOnceAndDeletesIt)
{
    CreateTable("Live",
                {{"Id", testing::Column::Long}, {"Name", testing::Column::Text}, {"Day", testing::Column::Date}});
    CreateTable("Archived", {{"Name", testing::Column::Text}, {"LiveId", testing::Column::Long}});
    // The range in the move takes A and B. C, dated 1 March, falls outside it and must stay.
    conn.Execute("INSERT INTO Live (Id, Name, Day) VALUES (1, 'A', '2026-02-01'), (NULL, 'B', '2026-02-02'), "
                 "(3, 'C', '2026-03-01')");
    // The two conditions split the rows with no overlap: A has an Id and goes by the first INSERT,
    // B has none and goes by the second. Each INSERT stops after FROM, which leaves the source of
    // the rows to MoveRows.
    const RowMove move{"Live",
                       "Day BETWEEN ? AND ?",
                       {{"INSERT INTO Archived (Name, LiveId) SELECT Name, Id FROM ", "Id IS NOT NULL"},
                        {"INSERT INTO Archived (Name) SELECT Name FROM ", "Id IS NULL"}}};
    conn.BeginTrans();
    const RowsMoved moved = dialect().MoveRows(conn, move, {QDate(2026, 2, 1), QDate(2026, 2, 28)});
    conn.CommitTrans();
    // One row from each INSERT makes two, and the deletes must match that sum.
    EXPECT_EQ(moved.copied, 2);
    EXPECT_EQ(moved.deleted, 2);
    EXPECT_EQ(conn.ExecuteScalar("SELECT COUNT(*) FROM Live WHERE Name = 'C'").ToLong(), 1);
    EXPECT_EQ(conn.ExecuteScalar("SELECT COUNT(*) FROM Live").ToLong(), 1);
    EXPECT_EQ(conn.ExecuteScalar("SELECT LiveId FROM Archived WHERE Name = 'A'").ToLong(), 1);
    EXPECT_TRUE(conn.ExecuteScalar("SELECT LiveId FROM Archived WHERE Name = 'B'").IsNull());
}

TEST(DialectBackupName, IsTheFilesNameOrTheDatabasesWithDumpAndNeverAPath)
{
    DataLink file;
    file.dataSource = "/data/desk/zw.db";
    EXPECT_EQ(Dialect::Of(Engine::SQLite).BackupFileName(file), "zw.db");
    const Dialect &server = Dialect::Of(Engine::PostgreSQL);
    DataLink named;
    named.database = "calvane";
    EXPECT_EQ(server.BackupFileName(named), "calvane.dump");
    // With ".dump" added, "../calvane" would lead out of the backup folder, "a/b" into a
    // subfolder, and ".calvane" would name a hidden file.
    for (const char *bad : {"", "../calvane", ".calvane", "a/b"}) {
        named.database = bad;
        EXPECT_THROW(server.BackupFileName(named), core::RuntimeError) << bad;
    }
}

TEST(DumpListing, ListsTheTablesOnlyInLowerCase)
{
    // A table entry needs six words or more, with TABLE as the fourth and not DATA as the fifth.
    // The INDEX line fails on the fourth word, TABLE DATA on the fifth, and the last line has only
    // five words.
    const QByteArray listing = ";\n; Archive created at 2026-01-01\n;\n"
                               "215; 1259 16390 TABLE public Master calvane\n"
                               "216; 1259 16391 TABLE public ARCHREG calvane\n"
                               "3340; 0 16390 TABLE DATA public Master calvane\n"
                               "3190; 1259 16400 INDEX public master_id calvane\n"
                               "bad line TABLE public x\n";
    EXPECT_EQ(ListedTables(listing), QStringList({"master", "archreg"}));
    EXPECT_TRUE(ListedTables("").isEmpty());
}

} // namespace
} // namespace db
