/*
 * Drives backup and restore both through their window and by direct calls, on a real database and
 * real folders. The fixture sets up a drive "E", one badge, two photos and two entries that must
 * not be copied; the tests then change the live data and see which state comes back. Later tests
 * make each step fail in turn, swap a photo for a pipe during the copy, and kill a child process.
 * That child is this same test program started again, told by environment variables what to do.
 */
#include "desk/reports/backup.h"
#include "desk/reports/frm_backup.h"

#include "desk/base/session.h"
#include "desk/common/settings_file.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

#include "platform/core/fault.h"
#include "platform/core/runtime_error.h"
#include "platform/core/testing/traced_child.h"
#include "platform/db/connection.h"
#include "platform/db/datalink.h"
#include "platform/db/fault.h"
#include "platform/db/recordset.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace desk::reports {
namespace {

using desk::testing::Box;
using desk::testing::ErrorBox;
using forms::testing::Click;
using forms::testing::Type;

class BackupTest : public desk::testing::DeskTest {
protected:
    BackupTest() : DeskTest(Start::OpenTables) {}
    void SetUp() override
    {
        DeskTest::SetUp();
        UseImagesFolder();
        // The drive's folder exists but has no ZWBackup in it yet, so the first backup has to make
        // that folder.
        ASSERT_TRUE(QDir().mkpath(File("usb")));
        ASSERT_TRUE(WriteIniValue("Drives", "E", File("usb")));
        Badge("B1");
        // The two photos differ in the case of their extension, and both count. The next two
        // entries must stay out: one has another extension, the other is a folder with a photo's
        // name.
        MakeJpeg(ImagesFolder() + "/A1.jpg", Qt::red);
        MakeJpeg(ImagesFolder() + "/B2.JPG", Qt::blue);
        MakeJpeg(ImagesFolder() + "/notes.png", Qt::green);
        QDir().mkpath(ImagesFolder() + "/folder.jpg");
    }
    static void Badge(const QString &no) { desk::testing::BadgeRow(no, "Gate").Insert(); }
    static QStringList Badges()
    {
        // Read in badge order, so that the tests can compare whole lists.
        db::Recordset rs;
        rs.Open("SELECT badge_no FROM Badge ORDER BY badge_no", {}, DbConnection());
        QStringList list;
        for (qint64 r = 0; r < rs.RecordCount(); ++r)
            list << rs.ValueAt(r, 0).ToString();
        return list;
    }
    // Spelled out here instead of asking BackupFolderOfDrive, so the tests also hold that function
    // to its path.
    QString Backup() const { return File("usb/ZWBackup"); }
    QString Copy() const { return Backup() + "/" + BackupFileName(DbConnection()); }
    QStringList Files(const QString &folder) const
    {
        // Hidden files are listed too, so a temporary left behind makes the exact comparisons
        // fail.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Runs the window's OK with the drive typed, expecting these boxes.
    void Press(FrmBackup::Direction direction, const QString &drive, std::vector<forms::testing::ExpectedBox> expected)
    {
        FrmBackup window(direction);
        window.Show();
        // An empty drive types nothing and leaves the box as the window opened it.
        if (!drive.isEmpty())
            Type(window.txtTarget, drive);
        // The boxes have to be announced before the click, since they come up while it is being
        // handled.
        for (auto &box : expected)
            boxes->Expect(box);
        Click(window.cmdOK);
    }
    const forms::testing::ExpectedBox Done = Box("Processing Completed.", forms::VbExclamation);
};

TEST_F(BackupTest, TheDriveBoxTakesOneLetterInCapitals)
{
    FrmBackup window(FrmBackup::Direction::Backup);
    window.Show();
    EXPECT_EQ(window.Caption(), "Backup Process");
    EXPECT_EQ(window.lblRegfrom.Caption(), "Target Drive:");
    // Of these four characters only the letter stays, and it is raised to a capital.
    Type(window.txtTarget, "1 .e");
    EXPECT_EQ(window.txtTarget.Text(), "E");
    // The box is full with one letter: the f neither follows the E nor replaces it.
    Type(window.txtTarget, "f");
    EXPECT_EQ(window.txtTarget.Text(), "E");
    EXPECT_EQ(FrmBackup(FrmBackup::Direction::Restore).lblRegfrom.Caption(), "Source Drive:");
}

TEST_F(BackupTest, WhatIsRefusedBeforeAnythingIsCopied)
{
    Press(FrmBackup::Direction::Backup, "", {Box("Please Enter Target Drive!", forms::VbExclamation)});
    Press(FrmBackup::Direction::Restore, "", {Box("Please Enter Target Drive!", forms::VbExclamation)});
    // Drive Q has no entry in the settings, while F below has one whose folder does not exist.
    // Both must end in the same error.
    Press(FrmBackup::Direction::Backup, "q", {ErrorBox(DeviceUnavailable, "Device unavailable")});
    ASSERT_TRUE(WriteIniValue("Drives", "F", File("gone")));
    Press(FrmBackup::Direction::Backup, "f", {ErrorBox(DeviceUnavailable, "Device unavailable")});
    // Drive E itself is there, so this gets past the drive check and stops at the backup folder,
    // which no backup has made yet.
    Press(FrmBackup::Direction::Restore, "e", {ErrorBox(PathNotFound, "Path not found: " + Backup())});
    // An images folder that is not set and one that is set but missing are refused with the same
    // box.
    for (const QString &path : {QString(""), File("nowhere")}) {
        ASSERT_TRUE(WriteIniValue("Images Folder", "Path", path));
        Press(FrmBackup::Direction::Backup, "e", {Box("Failed to get image folder path.", forms::VbExclamation)});
    }
    // The backups refused for their images folder had a good drive, so this shows that they
    // stopped before making anything on it.
    EXPECT_FALSE(QDir(Backup()).exists());
}

TEST_F(BackupTest, BacksUpTheOpenDatabaseAndThePhotosThenRestoresThem)
{
    Press(FrmBackup::Direction::Backup, "e", {Done});
    // The folder named folder.jpg and notes.png are absent. The list is in name order, with the
    // database's copy after the photos.
    EXPECT_EQ(Files(Backup()), QStringList({"A1.jpg", "B2.JPG", BackupFileName(DbConnection())}));
    if (DbConnection().engine() == db::Engine::SQLite) {
        // The copy is opened as a database of its own, which shows that it is whole and does not
        // depend on the live file.
        db::Connection copy;
        copy.Open("Provider=SQLite;Data Source=" + Copy());
        EXPECT_EQ(copy.ExecuteScalar("PRAGMA integrity_check").ToString(), "ok");
        EXPECT_EQ(copy.ExecuteScalar("SELECT badge_no FROM Badge").ToString(), "B1");
    }
    // The desk goes on, and a second backup replaces the first.
    Badge("B2");
    // The drive is typed as a capital this time and must lead to the same folder.
    Press(FrmBackup::Direction::Backup, "E", {Done});

    // Three changes the backup does not know: a new badge, a photo removed and a photo added. Each
    // one shows a different side of the restore.
    Badge("B3");
    QFile::remove(ImagesFolder() + "/A1.jpg");
    MakeJpeg(ImagesFolder() + "/C3.jpg", Qt::black);
    Press(FrmBackup::Direction::Restore, "e", {Done});
    EXPECT_TRUE(DbConnection().IsOpen());
    // B2 came with the second backup and B3 after it, so this list proves that the second copy
    // replaced the first and that the restore used it.
    EXPECT_EQ(Badges(), QStringList({"B1", "B2"}));
    // A1 is back, and C3 stays although the backup lacks it: a restore adds and replaces photos
    // but removes none.
    EXPECT_EQ(Files(ImagesFolder()), QStringList({"A1.jpg", "B2.JPG", "C3.jpg", "notes.png"}));
    if (DbConnection().engine() == db::Engine::SQLite) {
        EXPECT_TRUE(QFile::exists(db::ResolveConnectionString(DbConnection().ConnectionString()).dataSource +
                                  ".before-restore"));
    }
}

TEST_F(BackupTest, RestoreRefusesABadCopyOrASecondDeskAndChangesNothing)
{
    Press(FrmBackup::Direction::Backup, "e", {Done});
    // B2 is not in the copy, so its presence below tells that the live database was not replaced.
    Badge("B2");
    // A second desk on the same database.
    {
        // The second connection lives only in this block. It must be gone before the next part,
        // which is to fail because of the copy and not because the database is in use.
        db::Connection other;
        other.Open(DbConnection().ConnectionString());
        Press(FrmBackup::Direction::Restore, "e",
              {ErrorBox(InUse, "The database is in use by another program. Close every other desk, then try again.")});
        // Read while the other desk is still connected: the refusal left this connection open and
        // usable.
        EXPECT_EQ(Badges(), QStringList({"B1", "B2"}));
    }
    // A copy that is not a database.
    QFile copy(Copy());
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
    copy.write(QByteArray(4096, 'x'));
    copy.close();
    try {
        // Called directly, not through the window, so that the error's number can be checked.
        RestoreDatabase(DbConnection(), Backup(), ImagesFolder());
        ADD_FAILURE() << "restored from a copy that is not a database";
    } catch (const core::RuntimeError &e) {
        EXPECT_EQ(e.Number(), core::errors::Unspecified);
    }
    EXPECT_EQ(Badges(), QStringList({"B1", "B2"}));
    EXPECT_EQ(Files(ImagesFolder()), QStringList({"A1.jpg", "B2.JPG", "notes.png"}));
}

// Every database and file step of a backup, failed in turn, leaves the
// earlier copy as it was; of a restore, leaves the old database or the new
// one, open for the desk.
TEST_F(BackupTest, AFailureAtAnyStepLeavesTheOldDataOrTheNew)
{
    const QString backupFolder = BackupFolderOfDrive("E");
    BackUpDatabase(DbConnection(), backupFolder);
    QFile first(Copy());
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    // The exact bytes of the first copy, against which later ones are compared.
    const QByteArray earlier = first.readAll();
    first.close();
    // From here on a new copy differs from the earlier one: it holds two badges, not one.
    Badge("B2");

    // Runs the action again and again, failing its first step, then its second and so on, first
    // for database calls and then for file steps. It stops when a run ends without reaching the
    // armed step. With 7 steps, n = 1 to 7 fire and are checked, and n = 8 ends the loop.
    const auto failEach = [](const std::function<void()> &run, const std::function<void()> &check) {
        for (int kind = 0; kind < 2; ++kind) {
            for (int n = 1;; ++n) {
                bool fired = false;
                {
                    // Lives in a block of its own so that the fault is disarmed before check()
                    // runs, which uses the database and files itself.
                    std::unique_ptr<core::testing::FailNth> fail;
                    if (kind == 0)
                        fail = std::make_unique<db::testing::FailNthCall>(n);
                    else
                        fail = std::make_unique<core::testing::FailNthFileStep>(n);
                    // Whether the run raises is left open, since a restore reports late failures
                    // in its outcome. What counts is the state that check() finds.
                    try {
                        run();
                    } catch (const core::RuntimeError &) {
                    }
                    // Has to be read before the block ends and destroys the object.
                    fired = fail->Fired();
                }
                if (!fired)
                    break;
                SCOPED_TRACE(QString("%1 step %2").arg(kind == 0 ? "database" : "file").arg(n).toStdString());
                check();
            }
        }
    };
    failEach([&] { BackUpDatabase(DbConnection(), backupFolder); },
             [&] {
                 QFile copy(Copy());
                 ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
                 const QByteArray now = copy.readAll();
                 // The earlier copy, or a whole new one.
                 if (now != earlier && DbConnection().engine() == db::Engine::SQLite) {
                     db::Connection probe;
                     probe.Open("Provider=SQLite;Data Source=" + Copy());
                     EXPECT_EQ(probe.ExecuteScalar("SELECT COUNT(*) FROM Badge").ToLong(), 2);
                 }
                 // The failing run has to remove its own temporary, without waiting for the next
                 // run to do it.
                 EXPECT_FALSE(Files(backupFolder).join(',').contains(".part"));
             });

    BackUpDatabase(DbConnection(), backupFolder); // B1 and B2
    failEach(
        [&] {
            // Back to the data the copy does not have, then the restore.
            if (!DbConnection().IsOpen())
                DbConnection().Open(File("zw.udl").prepend("File Name="));
            // B3 marks the old database. A round that failed before the swap leaves it in place,
            // so it is deleted first and never inserted twice.
            DbConnection().Execute("DELETE FROM Badge WHERE badge_no = 'B3'");
            Badge("B3");
            RestoreDatabase(DbConnection(), backupFolder, ImagesFolder());
        },
        [&] {
            ASSERT_TRUE(DbConnection().IsOpen());
            const QStringList badges = Badges();
            // With B3 it is the old database, without it the restored one. Any other list, an
            // empty one included, would be a mix or a loss.
            EXPECT_TRUE(badges == QStringList({"B1", "B2", "B3"}) || badges == QStringList({"B1", "B2"}))
                << badges.join(',').toStdString();
        });
}

int ModeOf(const QString &path)
{
    struct stat st {};
    // The mask keeps the nine permission bits. A file that cannot be examined gives -1, which
    // equals no mode the tests expect.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Sets the umask for a scope.
struct Umask {
    // umask() sets the new mask and returns the previous one, which is kept for the destructor.
    explicit Umask(mode_t mask) : old(::umask(mask)) {}
    // The mask belongs to the whole process, so it must also be put back when an ASSERT leaves the
    // test early.
    ~Umask() { ::umask(old); }
    mode_t old;
};

TEST_F(BackupTest, EveryFileItWritesIsOwnerOnlyWhateverTheUmask)
{
    // With a mask of 0 nothing is taken away from the mode a file is created with, so one created
    // too openly shows up below.
    const Umask open(0);
    const QString live = db::ResolveConnectionString(DbConnection().ConnectionString()).dataSource;
    const bool sqlite = DbConnection().engine() == db::Engine::SQLite;
    // A restored database keeps the group bits of the file it replaces, so the live file has to
    // start without any for the 0600 expected at the end.
    if (sqlite) {
        ASSERT_EQ(::chmod(QFile::encodeName(live).constData(), 0600), 0);
    }
    // The sources are made readable by all, so the 0600 of their copies cannot come from them.
    for (const QString &photo : Files(ImagesFolder()))
        ::chmod(QFile::encodeName(ImagesFolder() + "/" + photo).constData(), 0644);

    Press(FrmBackup::Direction::Backup, "e", {Done});
    EXPECT_EQ(ModeOf(Backup()), 0700) << "the backup folder";
    for (const QString &file : Files(Backup()))
        EXPECT_EQ(ModeOf(Backup() + "/" + file), 0600) << file.toStdString();

    // A copy made before, readable by all: the restore does not spread that.
    ::chmod(QFile::encodeName(Copy()).constData(), 0644);
    ::chmod(QFile::encodeName(Backup() + "/A1.jpg").constData(), 0644);
    // With the live photo gone, the mode seen afterwards belongs to the file the restore made, not
    // to one that was there before.
    QFile::remove(ImagesFolder() + "/A1.jpg");
    Press(FrmBackup::Direction::Restore, "e", {Done});
    EXPECT_EQ(ModeOf(ImagesFolder() + "/A1.jpg"), 0600);
    if (sqlite) {
        EXPECT_EQ(ModeOf(live), 0600);
        EXPECT_EQ(ModeOf(live + ".before-restore"), 0600);
    }
}

// From the drive box, Enter presses OK and Escape cancels, in both windows.
TEST_F(BackupTest, EnterPressesOkAndEscapeCancels)
{
    for (const auto direction : {FrmBackup::Direction::Backup, FrmBackup::Direction::Restore}) {
        FrmBackup window(direction);
        window.Show();
        forms::testing::FocusTo(window.txtTarget);
        // The drive box is still empty, so Enter is recognised by the complaint that OK raises,
        // and no backup starts.
        boxes->Expect(Box("Please Enter Target Drive!", forms::VbExclamation));
        forms::testing::PressKey(window, Qt::Key_Return);
        // The complaint leaves the window open, so the same window can then be closed with Escape.
        EXPECT_TRUE(window.IsLoaded());
        forms::testing::PressKey(window, Qt::Key_Escape);
        EXPECT_FALSE(window.IsLoaded());
    }
}

// A grabbed frame and the earlier photo a save keeps aside are no photos of
// anyone: neither goes into a backup nor comes back from one.
TEST_F(BackupTest, AFrameOrAKeptPhotoIsNoPhotoToBackUp)
{
    MakeJpeg(ImagesFolder() + "/A1..grab.jpg", Qt::yellow);
    MakeJpeg(ImagesFolder() + "/A1..kept.jpg", Qt::yellow);
    Press(FrmBackup::Direction::Backup, "e", {Done});
    // The same list as without the two extra files, although both end in .jpg.
    EXPECT_EQ(Files(Backup()), QStringList({"A1.jpg", "B2.JPG", BackupFileName(DbConnection())}));
    // Put there by hand, since a backup does not copy such files. This tests the restore's own
    // choice, with the extension in both cases.
    MakeJpeg(Backup() + "/B2..grab.JPG", Qt::yellow);
    MakeJpeg(Backup() + "/B2..kept.jpg", Qt::yellow);
    Press(FrmBackup::Direction::Restore, "e", {Done});
    EXPECT_FALSE(QFile::exists(ImagesFolder() + "/B2..grab.JPG"));
    EXPECT_FALSE(QFile::exists(ImagesFolder() + "/B2..kept.jpg"));
}

// A photo that turns into a pipe after the folder was listed, as a user or
// another program can make it: the copy reads it as every outside file is
// read, so it refuses it at once instead of waiting for a writer.
TEST_F(BackupTest, APhotoThatTurnsIntoAPipeDoesNotHoldTheCopy)
{
    const QString from = File("many"), to = File("copies");
    ASSERT_TRUE(QDir().mkpath(from) && QDir().mkpath(to));
    // The numbers are padded to three digits, as in P007, so that name order is number order and
    // P299 is copied last. The 299 files before it give the other thread time for the swap.
    for (int i = 0; i < 300; ++i) {
        QFile photo(from + QString("/P%1.jpg").arg(i, 3, 10, QChar(u'0')));
        ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
        // The content is no picture: the copy chooses files by name and does not look inside.
        photo.write("photo");
    }
    const QString last = from + "/P299.jpg";
    // Shared by both threads. It ends the other thread's waits as soon as the copy is over.
    std::atomic<bool> done = false;
    // Once the copy has begun, the last photo becomes a pipe; a copy still
    // waiting on it after 5 s is let go by a writer that closes at once.
    std::thread swap([&] {
        // P000 in the target shows that the list of photos has been taken, with P299 still in it
        // as a regular file. Watching done as well keeps the thread from waiting forever if the
        // copy fails before that.
        while (!QFile::exists(to + "/P000.jpg") && !done)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        // mkfifo fails on a name that exists, so the file has to go first.
        QFile::remove(last);
        ::mkfifo(QFile::encodeName(last).constData(), 0600);
        // 500 waits of 10 ms make the 5 s, cut short once the copy is done.
        for (int i = 0; i < 500 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // With O_NONBLOCK, opening a pipe that nobody reads fails at once, so this thread cannot
        // hang. If the copy is waiting on it, the open succeeds and the close gives the copy its
        // end of file.
        const int fd = ::open(QFile::encodeName(last).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    });
    QElapsedTimer clock;
    clock.start();
    QString error;
    try {
        CopyPhotos(from, to);
    } catch (const core::RuntimeError &e) {
        error = e.Description();
    }
    // Taken before the join, so that the other thread's last wait is not counted.
    const qint64 took = clock.elapsed();
    // Must come before the join, or the join would sit out the rest of the 5 s.
    done = true;
    swap.join();
    // Below the 5 s after which a waiting copy is let go, so a copy that had to be rescued fails
    // here.
    EXPECT_LT(took, 3000);
    EXPECT_EQ(error, "Cannot copy P299.jpg: is a device or a pipe, not a file");
    // The refused photo must not leave an empty or partial file under its name.
    EXPECT_FALSE(QFile::exists(to + "/P299.jpg"));
}

// The child's side of the kill test below: backs up or restores over and
// over until it is killed, or CALVANE_BACKUP_RUNS times when that is set.
TEST(BackupChild, RunsUntilKilled)
{
    const QString role = qEnvironmentVariable("CALVANE_BACKUP_CHILD");
    // An ordinary run of the tests does not set the variable and passes over this one.
    if (role.isEmpty())
        GTEST_SKIP() << "started by KilledRunsLeaveNoCopiesBehind";
    db::Connection connection;
    connection.Open(qEnvironmentVariable("CALVANE_BACKUP_DATABASE"));
    const QString folder = qEnvironmentVariable("CALVANE_BACKUP_FOLDER");
    const QString images = qEnvironmentVariable("CALVANE_BACKUP_IMAGES");
    const int runs = qEnvironmentVariableIsSet("CALVANE_BACKUP_RUNS")
                         ? qEnvironmentVariableIntValue("CALVANE_BACKUP_RUNS")
                         : -1;
    std::puts("ready");
    // Output to a pipe is held in a buffer, and the parent waits for output before it times its
    // kill.
    std::fflush(stdout);
    // Counting up from 0 does not meet -1, so without a limit the loop goes on until the kill.
    // With a limit of 1 it runs once.
    for (int run = 0; run != runs; ++run) {
        if (role == "backup") {
            BackUpDatabase(connection, folder);
            CopyPhotos(images, folder);
        } else {
            RestoreDatabase(connection, folder, images);
        }
    }
}

// Backups and restores killed at any moment leave their hidden copies
// behind (in the backup folder, beside the database, in the images folder);
// the next run takes them away. Besides the kills at a moment, some are
// aimed at the photo copy: the tracer kills the child (SIGKILL) as it
// enters the rename that puts one photo's copy in place, the how-manieth
// rename taken from a whole run's own, so that copy's hidden temporary is
// there for the next run to take away, every time.
TEST_F(BackupTest, KilledRunsLeaveNoCopiesBehind)
{
    if (DbConnection().engine() != db::Engine::SQLite)
        GTEST_SKIP() << "the copies beside the database are the SQLite file's";
    ASSERT_FALSE(QStandardPaths::findExecutable("strace").isEmpty()) << "strace is missing (scripts/setup.sh)";
    // The photos, and the 20000 rows of 200 digits below (about 4 MB), make a run long enough for
    // a kill to land in the middle of it.
    for (int i = 0; i < 40; ++i)
        MakeJpeg(ImagesFolder() + QString("/P%1.jpg").arg(i), Qt::darkCyan);
    DbConnection().Execute("CREATE TABLE Filler (Text TEXT)");
    DbConnection().Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                           "INSERT INTO Filler SELECT printf('%0200d', i) FROM n");
    const QString backupFolder = BackupFolderOfDrive("E");
    // A complete backup to start from: the child in the restore role needs one to restore.
    BackUpDatabase(DbConnection(), backupFolder);
    CopyPhotos(ImagesFolder(), backupFolder);
    const QString live =
        QFileInfo(db::ResolveConnectionString(DbConnection().ConnectionString()).dataSource).absoluteFilePath();
    const QString liveName = QFileInfo(live).fileName();
    // Finds hidden files whose name contains the given text. An empty text matches every hidden
    // file, which suits the backup and images folders; beside the database only names with its
    // file name count.
    const auto leftovers = [&](const QString &folder, const QString &prefix) {
        QStringList found;
        for (const QString &name : Files(folder)) {
            if (name.startsWith('.') && name.contains(prefix))
                found << name;
        }
        return found;
    };
    // The child is another program on the same database, and a restore refuses while this
    // connection holds it.
    DbConnection().Close();
    // The C library may use any of these three calls for a rename, so all of them are traced.
    const QString renames = "rename,renameat,renameat2";
    for (const QString role : {"backup", "restore"}) {
        SCOPED_TRACE(role.toStdString());
        // Runs the child, under a tracer when one is given.
        const auto child = [&](QProcess &process, const QStringList &tracer, int runs) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("CALVANE_BACKUP_CHILD", role);
            env.insert("CALVANE_BACKUP_DATABASE", "Provider=SQLite;Data Source=" + live);
            env.insert("CALVANE_BACKUP_FOLDER", backupFolder);
            env.insert("CALVANE_BACKUP_IMAGES", ImagesFolder());
            // With 0 the variable stays unset and the child runs until it is killed.
            if (runs > 0)
                env.insert("CALVANE_BACKUP_RUNS", QString::number(runs));
            // The leak check does not work in a process that is being traced.
            if (!tracer.isEmpty())
                core::testing::WithoutLeakCheck(env);
            process.setProcessEnvironment(env);
            // The child is this very program, limited by the filter to the one test that does the
            // work.
            const QStringList self{QCoreApplication::applicationFilePath(),
                                   "--gtest_filter=BackupChild.RunsUntilKilled"};
            // Without a tracer the program starts itself. With one, strace is started, and the
            // program and its filter follow strace's own options.
            process.start(tracer.isEmpty() ? self.first() : tracer.first(),
                          tracer.isEmpty() ? self.mid(1) : tracer.mid(1) + self);
        };
        int left = 0;
        for (int kill = 0; kill < 60; ++kill) {
            QProcess process;
            child(process, {}, 0);
            ASSERT_TRUE(process.waitForReadyRead(20000));
            // The delays run from 0 to 58 ms in steps of 2, each used twice over the 60 kills, to
            // hit different stages of a run.
            QThread::msleep(unsigned(kill % 30) * 2);
            process.kill();
            // The child must be gone before its leftovers are counted, or it could still be
            // changing the folders.
            process.waitForFinished();
            left += int(leftovers(backupFolder, "").size() + leftovers(Folder(), liveName).size() +
                        leftovers(ImagesFolder(), "").size());
        }
        // The kills did leave copies: the test sees what it is about.
        EXPECT_GT(left, 0);
        // The renames of one whole run, in order: which of them puts a photo
        // in place.
        const QString photosTo = role == "backup" ? backupFolder : ImagesFolder();
        // strace writes the calls to a file, apart from what the child itself prints.
        const QString trace = File("renames.trace");
        {
            QProcess process;
            // One run only, so that the child ends by itself and the trace holds the renames of a
            // single run.
            child(process, {"strace", "-f", "-qq", "-o", trace, "-e", "trace=" + renames}, 1);
            ASSERT_TRUE(process.waitForFinished(60000));
            ASSERT_EQ(process.exitCode(), 0);
        }
        QFile traced(trace);
        ASSERT_TRUE(traced.open(QIODevice::ReadOnly));
        const QStringList calls = QString::fromUtf8(traced.readAll()).split(u'\n', Qt::SkipEmptyParts);
        traced.remove();
        // Takes photos 3, 15, 27 and 39, spread over the whole copy.
        for (int photo = 3; photo < 40; photo += 12) {
            const QString target = photosTo + QString("/P%1.jpg").arg(photo);
            // Looks for the call whose last argument is the photo's final path. The 1 is added
            // because strace counts calls from 1. If none matches, the result is one more than the
            // number of calls, which the check below catches.
            const qsizetype nth = std::find_if(
                                      calls.begin(), calls.end(),
                                      [&](const QString &call) { return call.contains(", \"" + target + "\")"); }) -
                                  calls.begin() + 1;
            ASSERT_LE(nth, calls.size()) << "no rename onto " << target.toStdString();
            QProcess process;
            // The photos are copied in name order, so the position found in the traced run also
            // holds for this one. No run limit is set: a child that is missed goes on until the
            // wait below times out.
            child(process,
                  {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + renames, "-e",
                   QString("inject=%1:signal=KILL:when=%2").arg(renames).arg(nth)},
                  0);
            ASSERT_TRUE(process.waitForFinished(60000)) << "not killed at the copy of P" << photo;
            // Killed on entering the rename, the child has written the temporary but not put it in
            // place, so exactly one must be there.
            EXPECT_EQ(leftovers(photosTo, QString(".P%1.jpg.").arg(photo)).size(), 1) << "aimed at P" << photo;
        }
        // Opened only now that the child is gone. The run that follows is the one that must clean
        // up.
        DbConnection().Open(File("zw.udl").prepend("File Name="));
        if (role == "backup") {
            BackUpDatabase(DbConnection(), backupFolder);
            CopyPhotos(ImagesFolder(), backupFolder);
        } else {
            const RestoreOutcome outcome = RestoreDatabase(DbConnection(), backupFolder, ImagesFolder());
            // A photo that fails to copy does not raise in a restore, so the outcome has to be
            // looked at.
            EXPECT_EQ(outcome.error, "");
        }
        // Closed again for the next role, whose child restores the same database.
        DbConnection().Close();
        // The names are joined into one text so that a failure shows which files were left.
        EXPECT_EQ(leftovers(backupFolder, "").join(u' ').toStdString(), "");
        EXPECT_EQ(leftovers(Folder(), liveName).join(u' ').toStdString(), "");
        EXPECT_EQ(leftovers(ImagesFolder(), "").join(u' ').toStdString(), "");
    }
    // Leaves the fixture's connection open, as the test found it.
    DbConnection().Open(File("zw.udl").prepend("File Name="));
}

} // namespace
} // namespace desk::reports
