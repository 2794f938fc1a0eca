#include "platform/imaging/picture_cache.h"

#include "platform/imaging/image_file.h"

#include "platform/core/testing/error_of.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

namespace {

using core::testing::ErrorOf;

QImage Filled(QColor colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QColor Middle(const QImage &image) { return image.pixelColor(20, 15); }

// A photo taken a while ago: written, then given an old time. Every one is
// padded to one size (past its end marker, which readers ignore), so that
// only the other keys tell two photos apart.
void WriteOld(const QString &path, QColor colour, const QDateTime &when)
{
    imaging::SaveJpeg(Filled(colour), path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_LT(f.size(), 4096);
    ASSERT_TRUE(f.resize(4096));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Rewrites the file's bytes in place, keeping its inode, size and time to
// the nanosecond.
void Corrupt(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    ASSERT_EQ(stat(name.constData(), &before), 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write(QByteArray(f.size(), 'x'));
    f.close();
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, name.constData(), times, 0), 0);
}

void SetTime(const QString &path, const QDateTime &when)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

const QDateTime LastWeek = QDateTime::currentDateTime().addDays(-7);

TEST(PictureCache, AnUnchangedFileIsNotDecodedAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("770101015555.jpg");
    WriteOld(path, Qt::red, LastWeek);
    EXPECT_GT(Middle(imaging::LoadCachedPicture(path)).red(), 190);
    // Bytes that no longer decode, under the same inode, size and time: the
    // picture kept is shown, so nothing was read again.
    Corrupt(path);
    EXPECT_GT(Middle(imaging::LoadCachedPicture(path)).red(), 190);
    // Any other time is a change.
    SetTime(path, LastWeek.addSecs(1));
    EXPECT_EQ(ErrorOf([&] { imaging::LoadCachedPicture(path); }), imaging::errors::InvalidPicture);
}

TEST(PictureCache, EveryKindOfChangeIsSeen)
{
    struct Case {
        const char *change;
        std::function<void(const QString &path, const QString &other)> apply;
        QColor shown;
    } cases[] = {
        {"rewritten in place just now, same size",
         [](const QString &path, const QString &) { imaging::SaveJpeg(Filled(Qt::blue), path); }, Qt::blue},
        {"replaced by an older file of the same size and time",
         [](const QString &path, const QString &other) {
             WriteOld(other, Qt::blue, LastWeek);
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QFile::rename(other, path));
         },
         Qt::blue},
        {"rewritten and given an old time of its own",
         [](const QString &path, const QString &) { WriteOld(path, Qt::green, LastWeek.addDays(1)); }, Qt::green},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("photo.jpg");
        WriteOld(path, Qt::red, LastWeek);
        ASSERT_GT(Middle(imaging::LoadCachedPicture(path)).red(), 190) << c.change;
        c.apply(path, dir.filePath("other.jpg"));
        const QColor shown = Middle(imaging::LoadCachedPicture(path));
        EXPECT_NEAR(shown.red(), c.shown.red(), 12) << c.change;
        EXPECT_NEAR(shown.green(), c.shown.green(), 12) << c.change;
        EXPECT_NEAR(shown.blue(), c.shown.blue(), 12) << c.change;
    }
}

TEST(PictureCache, AFreshFileIsDecodedAtEveryLoad)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("fresh.jpg");
    imaging::SaveJpeg(Filled(Qt::red), path);
    EXPECT_GT(Middle(imaging::LoadCachedPicture(path)).red(), 190);
    // Rewritten within the same tick of the file clock.
    Corrupt(path);
    EXPECT_EQ(ErrorOf([&] { imaging::LoadCachedPicture(path); }), imaging::errors::InvalidPicture);
}

TEST(PictureCache, FailuresAreThoseOfLoadPicture)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("gone.jpg");
    WriteOld(path, Qt::red, LastWeek);
    imaging::LoadCachedPicture(path);
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(ErrorOf([&] { imaging::LoadCachedPicture(path); }), imaging::errors::FileNotFound);
    EXPECT_EQ(ErrorOf([&] { imaging::LoadCachedPicture(dir.path()); }), imaging::errors::FileNotFound);
}

} // namespace
