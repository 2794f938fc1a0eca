/*
 * Tests the image box with real files in a temporary directory: a 40 x 20 red JPEG and a file of
 * garbage bytes, written afresh for each test before the window shows. The tests load, stretch,
 * save and clear through the box's public calls, and judge what is drawn by the colour of single
 * pixels in a grab of the widget.
 */
#include "platform/forms/image_box.h"

#include "platform/core/testing/error_of.h"
#include "platform/forms/testing.h"
#include "platform/imaging/image_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace forms::testing {
namespace {

class PhotoWindow : public Window {
public:
    PhotoWindow() : Window("frmPhoto")
    {
        SetClientSize(3000, 3000);
        imgPhoto.Move(0, 0, 1500, 1500); // 100 x 100 pixels
    }
    ImageBox imgPhoto{*this, "imgPhoto"};
};

class ImageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QImage red(40, 20, QImage::Format_RGB32);
        red.fill(Qt::red);
        imaging::SaveJpeg(red, dir.filePath("red.jpg"));
        QFile bad(dir.filePath("bad.jpg"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("garbage");
        w.Show();
    }
    // Whether the box shows the red picture at a pixel (and not the grey under it).
    bool RedAt(int x, int y)
    {
        const QColor shown = w.imgPhoto.widget()->grab().toImage().pixelColor(x, y);
        // JPEG is lossy, so red is matched by thresholds and not by its exact value.
        return shown.red() > 200 && shown.green() < 60;
    }

    QTemporaryDir dir;
    PhotoWindow w;
};

TEST_F(ImageBoxTest, LoadShowsThePictureWholeOrStretched)
{
    w.imgPhoto.Load(dir.filePath("red.jpg"), 0, 0, 1);
    EXPECT_EQ(w.imgPhoto.Image().size(), QSize(40, 20));
    EXPECT_EQ(w.imgPhoto.FileName(), dir.filePath("red.jpg"));
    // Fitted: 100 x 50, centred, so the top rows stay empty.
    EXPECT_TRUE(RedAt(50, 50));
    EXPECT_FALSE(RedAt(50, 10));
    w.imgPhoto.SetStretch(true);
    // Stretched to 100 x 100 the picture covers y = 10 as well, which lay above the fitted
    // picture's top at 25.
    EXPECT_TRUE(RedAt(50, 10));
}

TEST_F(ImageBoxTest, FailedOrBadLoadsKeepThePictureShownBefore)
{
    w.imgPhoto.Load(dir.filePath("red.jpg"));
    const struct {
        const char *what;
        std::function<void()> load;
        long error;
    } cases[] = {
        {"not a picture", [&] { w.imgPhoto.Load(dir.filePath("bad.jpg")); }, imaging::errors::InvalidPicture},
        {"no file", [&] { w.imgPhoto.Load(dir.filePath("none.jpg")); }, imaging::errors::FileNotFound},
        {"8 bits", [&] { w.imgPhoto.Load(dir.filePath("red.jpg"), 8); }, 5},
        {"page 1", [&] { w.imgPhoto.Load(dir.filePath("red.jpg"), 0, 1); }, 5},
        {"2 pages", [&] { w.imgPhoto.Load(dir.filePath("red.jpg"), 0, 0, 2); }, 5},
    };
    // The cases share one box and one good load before them, so any failed load that changed the
    // picture or its name shows in the checks below.
    for (const auto &c : cases)
        EXPECT_EQ(core::testing::ErrorOf(c.load), c.error) << c.what;
    EXPECT_EQ(w.imgPhoto.FileName(), dir.filePath("red.jpg"));
    EXPECT_EQ(w.imgPhoto.Image().size(), QSize(40, 20));
}

TEST_F(ImageBoxTest, SavesWhatItShowsAsJpegAndClears)
{
    // With 24 bits Load converts whatever format the file was decoded to, so the format can be
    // checked exactly.
    w.imgPhoto.Load(dir.filePath("red.jpg"), 24);
    EXPECT_EQ(w.imgPhoto.Image().format(), QImage::Format_RGB888);
    w.imgPhoto.SaveJpeg(dir.filePath("copy.jpg"));
    EXPECT_EQ(imaging::LoadPicture(dir.filePath("copy.jpg")).size(), QSize(40, 20));
    w.imgPhoto.Clear();
    EXPECT_TRUE(w.imgPhoto.Image().isNull());
    EXPECT_TRUE(w.imgPhoto.FileName().isEmpty());
    EXPECT_EQ(core::testing::ErrorOf([&] { w.imgPhoto.SaveJpeg(dir.filePath("none.jpg")); }),
              imaging::errors::CannotSave);
}

} // namespace
} // namespace forms::testing
