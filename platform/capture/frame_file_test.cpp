/*
 * Checks WriteFrameFile on a real temporary folder: what it writes, what it raises and what it
 * leaves behind when it fails. The failure tests list the tree before and after, so a leftover
 * temporary file shows up as well as a missing photo. Some tests change process-wide state (the
 * umask, the file size limit, a signal's handling) and put it back themselves.
 */
#include "platform/capture/frame_file.h"

#include "platform/capture/errors.h"
#include "platform/core/fault.h"
#include "platform/core/runtime_error.h"
#include "platform/core/testing/error_of.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace capture {
namespace {

using core::testing::ErrorOf;

class FrameFileTest : public ::testing::Test {
protected:
    // The earlier A123.jpg holds plain text, so an untouched file is easily told from a replaced
    // one. The file named plain stands where a path needs a folder.
    void SetUp() override
    {
        frame.fill(Qt::darkCyan);
        ASSERT_TRUE(QDir(root.path()).mkdir("photos"));
        QFile file(root.filePath("photos/A123.jpg"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier photo");
        file.close();
        QFile plain(root.filePath("plain"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }

    // Every file and folder under the root, hidden ones too.
    QStringList Tree() const
    {
        // Looks into the root, under the empty name, and into photos, no deeper. Root entries thus
        // begin with a slash, as in "/plain", and the others read "photos/A123.jpg".
        QStringList names;
        for (const QString &folder : {QString(), QString("photos")})
            for (const QString &name :
                 QDir(root.filePath(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                names << folder + "/" + name;
        return names;
    }

    QImage frame{64, 48, QImage::Format_RGB32};
    QTemporaryDir root;
};

TEST_F(FrameFileTest, ReplacesTheEarlierFileWhole)
{
    WriteFrameFile(frame, root.filePath("photos/A123.jpg"));
    // Only a real JPEG decodes here, so a matching size proves that the earlier text is gone.
    QImage read(root.filePath("photos/A123.jpg"), "jpg");
    EXPECT_EQ(read.size(), frame.size());
    EXPECT_EQ(Tree(), QStringList({"/photos", "/plain", "photos/A123.jpg"}));
}

TEST_F(FrameFileTest, AFileThatCannotBeWrittenRaisesAndLeavesNothing)
{
    // Only the missing folder and the folder that is a file get as far as core::WriteFile. The
    // other paths are refused before it, for an empty name or for an ending that is not written.
    struct Case {
        const char *what;
        QString path;
    } cases[] = {
        {"no file name", ""},
        {"missing folder", root.filePath("missing/A123.jpg")},
        {"folder is a file", root.filePath("plain/A123.jpg")},
        {"name is a folder", root.filePath("photos")},
        {"a kind it cannot write", root.filePath("photos/A123.pic")},
        {"no kind at all", root.filePath("photos/A123")},
    };
    const QStringList before = Tree();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErrorOf([&] { WriteFrameFile(frame, c.path); }), errors::FileNotWritten);
        EXPECT_EQ(Tree(), before);
    }
}

TEST_F(FrameFileTest, AReadOnlyFolderRaisesAndLeavesTheEarlierFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into a read-only folder";
    // Without write permission no file can be made or replaced in the folder; read and execute
    // remain so that Tree can still list it.
    QFile::setPermissions(root.filePath("photos"), QFile::ReadOwner | QFile::ExeOwner);
    const QStringList before = Tree();
    EXPECT_EQ(ErrorOf([&] { WriteFrameFile(frame, root.filePath("photos/A123.jpg")); }), errors::FileNotWritten);
    EXPECT_EQ(Tree(), before);
    // Given back so that the temporary folder can be removed with its content.
    QFile::setPermissions(root.filePath("photos"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile file(root.filePath("photos/A123.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "earlier photo");
}

// A disk that runs out (here a file size limit, which fails the write as a
// full disk does) and each failing step of the write say the system's
// reason and leave the earlier photo as it was.
TEST_F(FrameFileTest, AFailedWriteSaysTheSystemsReason)
{
    struct Case {
        const char *what;
        int step; // the failing file step, 0 for the size limit
        int error;
    } cases[] = {
        {"the disk fills up", 0, EFBIG}, {"making the file", 1, EIO}, {"writing it", 2, EIO},
        {"setting its mode", 3, EIO},    {"syncing it", 4, EIO},      {"putting it in place", 5, EIO},
    };
    const QString path = root.filePath("photos/A123.jpg");
    const QStringList before = Tree();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString message;
        // Keeps the description, which the message check below needs. If nothing is raised,
        // message stays empty and that check fails.
        auto write = [&] {
            try {
                WriteFrameFile(frame, path);
            } catch (const core::RuntimeError &e) {
                message = e.Description();
            }
        };
        if (c.step == 0) {
            rlimit old{};
            getrlimit(RLIMIT_FSIZE, &old);
            // Writing past the limit raises SIGXFSZ, which by default ends the process. With the
            // signal ignored, the write fails with EFBIG instead.
            const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = old;
            // A JPEG's two quantisation tables alone take 128 bytes, so this frame cannot fit in
            // 100. Only the soft limit is lowered, as an unprivileged process could not raise the
            // hard one again.
            small.rlim_cur = 100;
            setrlimit(RLIMIT_FSIZE, &small);
            write();
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldSignal);
        } else {
            core::testing::FailNthFileStep fail(c.step);
            write();
            // Shows that the write really reached the step meant to fail, so a change in the
            // number of steps is noticed here.
            EXPECT_TRUE(fail.Fired());
        }
        EXPECT_EQ(message,
                  "Cannot write the frame file " + path + ": " + QString::fromLocal8Bit(std::strerror(c.error)));
        EXPECT_EQ(Tree(), before);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "earlier photo");
}

TEST_F(FrameFileTest, APhotoIsTheOwnersAloneWhateverTheUmask)
{
    // With a umask of 0 the system takes no permission bits away, so the 0600 seen below must come
    // from the write itself.
    const mode_t old = umask(0);
    WriteFrameFile(frame, root.filePath("photos/B456.jpg"));
    umask(old);
    // Qt reports the owner's rights and the current user's rights separately; the test owns the
    // file, so both sets appear.
    EXPECT_EQ(QFile::permissions(root.filePath("photos/B456.jpg")),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

} // namespace
} // namespace capture
