/*
 * Saves and loads pictures in temporary folders and checks both the round trip and the failures.
 * The error tests build paths that could block or never end if opened carelessly, then compare the
 * error number and, for paths that are no usable file, the message as well.
 */
#include "platform/imaging/image_file.h"

#include "platform/core/runtime_error.h"
#include "platform/core/testing/error_of.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QImage Sample()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    return image;
}

using core::testing::ErrorOf;

// A failed assertion in here returns from this helper alone; the calling test is marked as failed
// but runs on.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(ImageFile, SavedJpegLoadsBackWithItsSizeAndColour)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("770101015555.jpg");
    imaging::SaveJpeg(Sample(), path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(3).startsWith("\xFF\xD8\xFF")); // JPEG start-of-image marker

    const QImage back = imaging::LoadPicture(path);
    EXPECT_EQ(back.size(), QSize(40, 30));
    const QColor c = back.pixelColor(20, 15);
    // JPEG is lossy, so the colour comes back near the saved one, not equal to it.
    EXPECT_NEAR(c.red(), 200, 8);
    EXPECT_NEAR(c.green(), 30, 8);
}

TEST(ImageFile, FormatIsTakenFromContentNotName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("OwnerPhoto.dat");
    imaging::SaveJpeg(Sample(), dir.filePath("x.jpg"));
    // The copy has the bytes of a JPEG under a name that does not say so, so loading by extension
    // would fail.
    ASSERT_TRUE(QFile::copy(dir.filePath("x.jpg"), path));
    EXPECT_EQ(imaging::LoadPicture(path).size(), QSize(40, 30));
}

TEST(ImageFile, LoadErrors)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath("empty.jpg"), {});
    WriteFile(dir.filePath("text.jpg"), "not a picture at all");
    // Not empty and well under the size limit, so this file has to be refused by the decoder.
    WriteFile(dir.filePath("zeros.jpg"), QByteArray(5001, '\0'));
    struct Case {
        const char *file;
        long error;
    } cases[] = {
        {"missing.jpg", imaging::errors::FileNotFound},
        {"empty.jpg", imaging::errors::InvalidPicture},
        {"text.jpg", imaging::errors::InvalidPicture},
        {"zeros.jpg", imaging::errors::InvalidPicture},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ErrorOf([&] { imaging::LoadPicture(dir.filePath(c.file)); }), c.error) << c.file;
}

// A path that names no plain file: the load ends at once and says what is
// there, as the reader of every outside file does; only a path with nothing
// there is "File not found".
TEST(ImageFile, ALoadOfWhatIsNoFileSaysWhatIsThere)
{
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath("fifo.jpg"));
    // A pipe without a writer would block a plain open for reading, so a wrong order of checks
    // shows as a test that hangs.
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(dir.filePath("zero.jpg")).constData()), 0);
    // The link points to itself, which the system reports as ELOOP.
    ASSERT_EQ(::symlink("loop.jpg", QFile::encodeName(dir.filePath("loop.jpg")).constData()), 0);
    // A plain file, used below as if it were a folder: "plain/a.jpg" gives ENOTDIR, which must not
    // be reported as "File not found".
    WriteFile(dir.filePath("plain"), "x");
    QFile huge(dir.filePath("huge.jpg"));
    // One MiB over the limit: 65 << 20 is 68157440 bytes against 67108864. Resizing sets the
    // length without writing a picture's worth of data.
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(65) << 20));
    struct Case {
        QString path;
        long error;
        QString text;
    } cases[] = {
        {dir.filePath("missing.jpg"), imaging::errors::FileNotFound, "File not found: " + dir.filePath("missing.jpg")},
        {dir.path(), imaging::errors::FileNotFound, dir.path() + " is a folder, not a file"},
        {"/dev/null", imaging::errors::FileNotFound, "/dev/null is a device or a pipe, not a file"},
        {dir.filePath("zero.jpg"), imaging::errors::FileNotFound, " is a device or a pipe, not a file"},
        {dir.filePath("fifo.jpg"), imaging::errors::FileNotFound, " is a device or a pipe, not a file"},
        {dir.filePath("loop.jpg"), imaging::errors::FileNotFound,
         " cannot be reached (" + QString::fromLocal8Bit(std::strerror(ELOOP)) + ")"},
        {dir.filePath("plain/a.jpg"), imaging::errors::FileNotFound,
         " cannot be reached (" + QString::fromLocal8Bit(std::strerror(ENOTDIR)) + ")"},
        {dir.filePath("huge.jpg"), imaging::errors::InvalidPicture, " is larger than 67108864 bytes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            imaging::LoadPicture(c.path);
            ADD_FAILURE() << "loaded";
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.Number(), c.error);
            // Compares the end of the message, so that rows can leave out the path in front.
            EXPECT_TRUE(e.Description().endsWith(c.text)) << e.Description().toStdString();
        }
    }
}

TEST(ImageFile, SaveErrors)
{
    QTemporaryDir dir;
    EXPECT_EQ(ErrorOf([&] { imaging::SaveJpeg(QImage(), dir.filePath("a.jpg")); }), imaging::errors::CannotSave);
    // The picture is valid, so the error comes from the write into a folder that does not exist,
    // not from the check for an empty image.
    EXPECT_EQ(ErrorOf([&] { imaging::SaveJpeg(Sample(), dir.filePath("no/such/folder/a.jpg")); }),
              imaging::errors::CannotSave);
}

} // namespace
