/*
 * Checks the picture widget against real files: a fixture writes a good JPEG and a file of garbage
 * to a temporary folder, and the tests load, replace and save through the widget, watching that
 * its picture and file name change together.
 */
#include "imaging/image_box.h"

#include "core/runtime_error.h"
#include "imaging/image_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

class ImageBoxTest : public testing::Test {
protected:
    void SetUp() override
    {
        QImage red(16, 8, QImage::Format_RGB32);
        red.fill(Qt::red);
        imaging::SaveJpeg(red, dir.filePath("red.jpg"));
        // Closed when SetUp returns, which flushes the bytes before a test reads them.
        QFile bad(dir.filePath("bad.jpg"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("garbage");
    }
    QTemporaryDir dir;
    imaging::ImageBox box;
};

TEST_F(ImageBoxTest, LoadShowsThePictureAndRemembersItsFile)
{
    box.Load(dir.filePath("red.jpg"), 0, 0, 1);
    EXPECT_EQ(box.image().size(), QSize(16, 8));
    EXPECT_EQ(box.fileName(), dir.filePath("red.jpg"));
    box.resize(100, 100);
    box.show();
    EXPECT_FALSE(box.grab().isNull());   // paints without trouble
}

TEST_F(ImageBoxTest, FailedLoadKeepsThePictureShownBefore)
{
    box.Load(dir.filePath("red.jpg"));
    EXPECT_THROW(box.Load(dir.filePath("bad.jpg")), core::RuntimeError);
    EXPECT_EQ(box.fileName(), dir.filePath("red.jpg"));
    EXPECT_EQ(box.image().size(), QSize(16, 8));
}

TEST_F(ImageBoxTest, BadLoadArgumentsAreRefused)
{
    // Each row breaks one argument and keeps the other two valid, so no check can hide behind
    // another.
    struct Case { int bpp, page, count; } cases[] = {{8, 0, 1}, {0, 1, 1}, {0, 0, 2}};
    for (const Case &c : cases) {
        try {
            box.Load(dir.filePath("red.jpg"), c.bpp, c.page, c.count);
            ADD_FAILURE() << c.bpp << " " << c.page << " " << c.count;
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.number(), core::errors::InvalidProcedureCall);
        }
    }
    // Nothing was loaded before, so a picture here would mean that a refused call still took
    // effect.
    EXPECT_TRUE(box.image().isNull());
}

TEST_F(ImageBoxTest, SaveWritesTheShownPictureAsJpeg)
{
    box.Load(dir.filePath("red.jpg"), 24);
    EXPECT_EQ(box.image().format(), QImage::Format_RGB888);
    box.Save(dir.filePath("copy.jpg"));
    EXPECT_EQ(imaging::LoadPicture(dir.filePath("copy.jpg")).size(), QSize(16, 8));
    // An empty image clears the file name too and leaves nothing to save, so Save throws.
    box.SetImage(QImage());
    EXPECT_TRUE(box.fileName().isEmpty());
    EXPECT_THROW(box.Save(dir.filePath("none.jpg")), core::RuntimeError);
}

} // namespace
