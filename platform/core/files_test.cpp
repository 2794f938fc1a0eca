#include "platform/core/fault.h"
#include "platform/core/files.h"
#include "platform/core/folder_run.h"
#include "platform/core/testing/umask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using core::testing::ModeOf;
using core::testing::ScopedUmask;

TEST(FileHelpers, OnlyVisiblePlainFilesCount)
{
    QTemporaryDir dir;
    const auto touch = [&](const char *name) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch("Pelmo.jpg");
    touch(".hidden.jpg");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("photos")));
    ASSERT_TRUE(QFile::link(dir.filePath("Pelmo.jpg"), dir.filePath("link.jpg")));

    const struct {
        QString path;
        bool file;
        bool folder;
    } cases[] = {
        {dir.filePath("Pelmo.jpg"), true, false},    {dir.filePath("link.jpg"), true, false},
        {dir.filePath(".hidden.jpg"), false, false}, {dir.filePath("photos"), false, true},
        {dir.filePath("missing.jpg"), false, false}, {QString(), false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(core::FileExists(c.path), c.file) << c.path.toStdString();
        EXPECT_EQ(core::FolderExists(c.path), c.folder) << c.path.toStdString();
    }
}

// A folder with "old" (the file a helper replaces) and "src" (what it takes).
class FileWrites : public ::testing::Test {
public:
    QString Path(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }

protected:
    void SetUp() override
    {
        Put("old", "old contents");
        Put("src", "new contents");
    }
    void Put(const char *name, const QByteArray &bytes) const
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray Contents(const char *name) const
    {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Every name in the folder, hidden ones included.
    QStringList Names() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir dir_;
};

// Makes "written" as a writer that goes back over its file does.
bool MakeWritten(QIODevice &file)
{
    if (file.write("writ_en") != 7 || !file.seek(4) || file.read(1) != "_" || !file.seek(4))
        return false;
    return file.write("t") == 1;
}

struct WriteCase {
    const char *name;
    std::function<core::FileResult(const FileWrites &)> run;
    QByteArray before; // "old" before the call and after a failed one
    QByteArray after;  // "old" after the call succeeded
    QStringList left;  // the folder's names after success
};

class EveryFailingStep : public FileWrites, public ::testing::WithParamInterface<WriteCase> {};

// Each step of each helper fails in turn: the target stays as it was and
// nothing is left beside it, until the call runs through.
TEST_P(EveryFailingStep, LeavesTheTargetAsItWas)
{
    const WriteCase &c = GetParam();
    if (c.before.isNull())
        QFile::remove(Path("old"));
    const QStringList start = Names();
    int n = 1;
    for (;; ++n) {
        core::testing::FailNthFileStep fail(n);
        const core::FileResult result = c.run(*this);
        if (!fail.Fired()) {
            ASSERT_TRUE(result) << result.Message().toStdString();
            break;
        }
        EXPECT_FALSE(result) << "step " << n;
        EXPECT_EQ(result.Error(), EIO) << "step " << n;
        EXPECT_EQ(Contents("old"), c.before.isNull() ? QByteArray("<missing>") : c.before) << "step " << n;
        EXPECT_EQ(Names(), start) << "step " << n;
    }
    EXPECT_GT(n, 1) << "no step counted";
    EXPECT_EQ(Contents("old"), c.after);
    EXPECT_EQ(Names(), c.left);
}

INSTANTIATE_TEST_SUITE_P(
    Helpers, EveryFailingStep,
    ::testing::Values(WriteCase{"WriteReplaces",
                                [](const FileWrites &f) { return core::WriteFile(f.Path("old"), "written"); },
                                "old contents",
                                "written",
                                {"old", "src"}},
                      WriteCase{"WriteMakes",
                                [](const FileWrites &f) { return core::WriteFile(f.Path("old"), "written", 0600); },
                                QByteArray(),
                                "written",
                                {"old", "src"}},
                      WriteCase{"WriteAsMade",
                                [](const FileWrites &f) { return core::WriteFileAsMade(f.Path("old"), MakeWritten); },
                                "old contents",
                                "written",
                                {"old", "src"}},
                      WriteCase{"WriteNewMakes",
                                [](const FileWrites &f) { return core::WriteNewFile(f.Path("old"), "written", 0640); },
                                QByteArray(),
                                "written",
                                {"old", "src"}},
                      WriteCase{"Copy",
                                [](const FileWrites &f) { return core::CopyFile(f.Path("src"), f.Path("old")); },
                                "old contents",
                                "new contents",
                                {"old", "src"}},
                      WriteCase{"Rename",
                                [](const FileWrites &f) { return core::RenameFile(f.Path("src"), f.Path("old")); },
                                "old contents",
                                "new contents",
                                {"old"}},
                      WriteCase{"Remove",
                                [](const FileWrites &f) { return core::RemoveFile(f.Path("old")); },
                                "old contents",
                                "<missing>",
                                {"src"}},
                      WriteCase{"Sync",
                                [](const FileWrites &f) { return core::SyncFile(f.Path("old")); },
                                "old contents",
                                "old contents",
                                {"old", "src"}}),
    [](const auto &p) { return std::string(p.param.name); });

// Nothing written is opened to other users, by the umask or by an older,
// looser file it replaces; an explicit mode is applied as given.
TEST_F(FileWrites, ModesHoldWhateverTheUmask)
{
    const struct {
        const char *name;
        int before; // mode of the file there before, -1 for none
        std::function<core::FileResult(const QString &)> write;
        int mode;
    } cases[] = {
        {"explicit owner only", -1, [](const QString &to) { return core::WriteFile(to, "x", 0600); }, 0600},
        {"explicit group read", -1, [](const QString &to) { return core::WriteNewFile(to, "x", 0640); }, 0640},
        {"new file", -1, [](const QString &to) { return core::WriteFile(to, "x"); }, 0600},
        {"replaced open file", 0666, [](const QString &to) { return core::WriteFile(to, "y"); }, 0660},
        {"replaced private file", 0640, [](const QString &to) { return core::WriteFile(to, "y"); }, 0640},
        {"new copy of an open file", -1, [this](const QString &to) { return core::CopyFile(Path("open"), to); }, 0600},
        {"copy over a private file", 0600, [this](const QString &to) { return core::CopyFile(Path("open"), to); },
         0600},
        {"new appended file", -1, [](const QString &to) { return core::AppendFile(to, "x"); }, 0600},
        {"appended open file", 0666, [](const QString &to) { return core::AppendFile(to, "y"); }, 0660},
    };
    Put("open", "open to all");
    ASSERT_EQ(::chmod(QFile::encodeName(Path("open")).constData(), 0666), 0);
    const ScopedUmask mask(0);
    int n = 0;
    for (const auto &c : cases) {
        const QByteArray name = "t" + QByteArray::number(++n);
        const QString target = Path(name.constData());
        if (c.before >= 0) {
            Put(name.constData(), "before");
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), mode_t(c.before)), 0) << c.name;
        }
        ASSERT_TRUE(c.write(target)) << c.name;
        EXPECT_EQ(ModeOf(target), c.mode) << c.name;
    }
}

TEST_F(FileWrites, WriteFollowsALinkToTheFileItNames)
{
    ASSERT_TRUE(QFile::link(Path("old"), Path("link")));
    ASSERT_TRUE(core::WriteFile(Path("link"), "through the link"));
    EXPECT_TRUE(QFileInfo(Path("link")).isSymLink());
    EXPECT_EQ(Contents("old"), "through the link");
}

// An append adds at the end of the one file there, through a link too;
// anything but a plain file is refused at once with what is there, a pipe
// that no one reads or one that someone does alike.
TEST_F(FileWrites, AppendAddsToAPlainFileOnly)
{
    ASSERT_TRUE(QFile::link(Path("old"), Path("link")));
    ASSERT_TRUE(core::AppendFile(Path("link"), ", more"));
    EXPECT_EQ(Contents("old"), "old contents, more");
    const core::FileResult folder = core::AppendFile(dir_.path(), "x");
    EXPECT_EQ(folder.Error(), EISDIR);
    EXPECT_EQ(folder.Message(), "is a folder, not a file");
    const QByteArray pipe = QFile::encodeName(Path("pipe"));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    EXPECT_EQ(core::AppendFile(Path("pipe"), "x").Message(), "is a device or a pipe, not a file");
    const int reader = ::open(pipe.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(core::AppendFile(Path("pipe"), "x").Message(), "is a device or a pipe, not a file");
    char byte;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing was written into the pipe";
    ::close(reader);
    EXPECT_EQ(core::AppendFile(Path("none/a"), "x").Error(), ENOENT);
}

TEST_F(FileWrites, WriteNewFileKeepsAFileThatIsThere)
{
    const core::FileResult result = core::WriteNewFile(Path("old"), "other", 0600);
    EXPECT_EQ(result.Error(), EEXIST);
    EXPECT_FALSE(result.Message().isEmpty());
    EXPECT_EQ(Contents("old"), "old contents");
    EXPECT_EQ(Names(), QStringList({"old", "src"}));
}

// A writer that gives up, or throws, leaves the old file and no temporary.
TEST_F(FileWrites, AWriterThatFailsLeavesTheOldFile)
{
    const core::FileResult refused = core::WriteFileAsMade(Path("old"), [](QIODevice &file) {
        file.write("part");
        return false;
    });
    EXPECT_EQ(refused.Error(), EIO);
    EXPECT_THROW((void)core::WriteFileAsMade(Path("old"),
                                             [](QIODevice &file) -> bool {
                                                 file.write("part");
                                                 throw std::runtime_error("stopped");
                                             }),
                 std::runtime_error);
    EXPECT_EQ(Contents("old"), "old contents");
    EXPECT_EQ(Names(), QStringList({"old", "src"}));
}

TEST_F(FileWrites, MissingFolderOrSourceIsReported)
{
    EXPECT_EQ(core::WriteFile(Path("none/a"), "x").Error(), ENOENT);
    EXPECT_EQ(core::CopyFile(Path("none"), Path("a")).Error(), ENOENT);
    const core::FileResult folder = core::CopyFile(dir_.path(), Path("a"));
    EXPECT_EQ(folder.Error(), EISDIR);
    EXPECT_EQ(folder.Message(), "is a folder, not a file");
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe")).constData(), 0600), 0);
    EXPECT_EQ(core::CopyFile(Path("pipe"), Path("a")).Message(), "is a device or a pipe, not a file");
    EXPECT_TRUE(QFile::remove(Path("pipe")));
    EXPECT_EQ(core::RenameFile(Path("none"), Path("a")).Error(), ENOENT);
    EXPECT_EQ(core::RemoveFile(Path("none")).Error(), ENOENT);
    EXPECT_EQ(Names(), QStringList({"old", "src"}));
}

// Every folder made, and every missing one above it, is the owner's alone
// whatever the umask; one already there is left as it is.
TEST(FileHelpers, MadeFoldersAreOwnerOnlyWhateverTheUmask)
{
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(0277)}) {
        SCOPED_TRACE(mask);
        QTemporaryDir dir;
        const QString there = dir.filePath("there");
        ASSERT_TRUE(QDir().mkdir(there));
        ::chmod(QFile::encodeName(there).constData(), 0755);
        const ScopedUmask umask(mask);
        const QString deep = there + "/a/b/c";
        ASSERT_TRUE(core::MakeFolder(deep));
        for (const QString &folder : {there + "/a", there + "/a/b", deep})
            EXPECT_EQ(ModeOf(folder), 0700) << folder.toStdString();
        EXPECT_EQ(ModeOf(there), 0755);
        EXPECT_TRUE(core::MakeFolder(deep)) << "a folder already there";
        QFile(dir.filePath("file")).open(QIODevice::WriteOnly);
        EXPECT_EQ(core::MakeFolder(dir.filePath("file")).Error(), EEXIST);
        EXPECT_EQ(core::MakeFolder(dir.filePath("file/below")).Error(), EEXIST);
    }
}

// The run of a job that writes one file takes away that file's temporaries,
// the ones a killed write of it left, and nothing else: not another file's,
// not a name that only looks like one, not a link; and none while another
// run of a job writes in the folder.
TEST_F(FileWrites, AFileRunSweepsOnlyThatFilesTemporaries)
{
    const QStringList leftovers{".old.1f3a", ".old.0"};
    const QStringList kept{".old.part", ".old.xyz", ".old.1f3a.bak", "old", "old.1f3a", "src"};
    for (const QString &name : leftovers + kept)
        Put(qPrintable(name), "x");
    ASSERT_EQ(::symlink("src", qPrintable(Path(".old.beef"))), 0);
    {
        // Another job writing there holds the folder: nothing goes.
        const core::FolderRun writing(Path("src"));
        const core::FolderRun waiting(Path("old"));
        EXPECT_TRUE(Names().contains(".old.1f3a"));
    }
    Put(".src.1f3a", "another file's");
    const core::FolderRun run(Path("old"));
    QStringList expected = kept + QStringList{".old.beef", ".src.1f3a"};
    expected.sort();
    EXPECT_EQ(Names().join(u' ').toStdString(), expected.join(u' ').toStdString());
}

} // namespace
