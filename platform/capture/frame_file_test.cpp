#include "capture/frame_file.h"

#include "capture/errors.h"
#include "core/testing/error_of.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace capture {
namespace {

using core::testing::ErrorOf;

class FrameFileTest : public ::testing::Test {
protected:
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
    QImage read(root.filePath("photos/A123.jpg"), "jpg");
    EXPECT_EQ(read.size(), frame.size());
    EXPECT_EQ(Tree(), QStringList({"/photos", "/plain", "photos/A123.jpg"}));
}

TEST_F(FrameFileTest, AFileThatCannotBeWrittenRaisesAndLeavesNothing)
{
    struct Case {
        const char *what;
        QString path;
    } cases[] = {
        {"no file name", ""},
        {"missing folder", root.filePath("missing/A123.jpg")},
        {"folder is a file", root.filePath("plain/A123.jpg")},
        {"name is a folder", root.filePath("photos")},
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
    QFile::setPermissions(root.filePath("photos"), QFile::ReadOwner | QFile::ExeOwner);
    const QStringList before = Tree();
    EXPECT_EQ(ErrorOf([&] { WriteFrameFile(frame, root.filePath("photos/A123.jpg")); }), errors::FileNotWritten);
    EXPECT_EQ(Tree(), before);
    QFile::setPermissions(root.filePath("photos"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile file(root.filePath("photos/A123.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "earlier photo");
}

} // namespace
} // namespace capture
