#include "platform/imaging/image_file.h"

#include "platform/core/runtime_error.h"
#include "platform/core/testing/error_of.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace {

QImage Sample()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    return image;
}

using core::testing::ErrorOf;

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
    EXPECT_NEAR(c.red(), 200, 8);
    EXPECT_NEAR(c.green(), 30, 8);
}

TEST(ImageFile, FormatIsTakenFromContentNotName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("OwnerPhoto.dat");
    imaging::SaveJpeg(Sample(), dir.filePath("x.jpg"));
    ASSERT_TRUE(QFile::copy(dir.filePath("x.jpg"), path));
    EXPECT_EQ(imaging::LoadPicture(path).size(), QSize(40, 30));
}

TEST(ImageFile, LoadErrors)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath("empty.jpg"), {});
    WriteFile(dir.filePath("text.jpg"), "not a picture at all");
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
    EXPECT_EQ(ErrorOf([&] { imaging::LoadPicture(dir.path()); }), imaging::errors::FileNotFound);
}

TEST(ImageFile, SaveErrors)
{
    QTemporaryDir dir;
    EXPECT_EQ(ErrorOf([&] { imaging::SaveJpeg(QImage(), dir.filePath("a.jpg")); }), imaging::errors::CannotSave);
    EXPECT_EQ(ErrorOf([&] { imaging::SaveJpeg(Sample(), dir.filePath("no/such/folder/a.jpg")); }),
              imaging::errors::CannotSave);
}

} // namespace
