/*
 * Checks how identity numbers become photo paths, which names are refused, and what showing,
 * deleting and renaming do to real files. The fixture makes an images folder, enters it in the
 * settings file and puts a blue default picture in place. Tests then create photos in plain red or
 * green, so that one pixel tells which file was shown or moved. The two name checks run without
 * the fixture, as they need neither a folder nor settings.
 */
#include "desk/common/photo_files.h"

#include "desk/common/settings_file.h"
#include "desk/testing/desk_test.h"

#include "platform/core/runtime_error.h"
#include "platform/forms/frame.h"
#include "platform/forms/picture_box.h"

#include <QDir>
#include <QFile>

namespace {

// Gives ShowPhoto real controls to switch between. A plain Frame serves as the video, because
// ShowPhoto takes it as a forms::Control and does no more than hide it.
class PhotoWindow : public forms::Window {
public:
    PhotoWindow() : forms::Window("PhotoWindow") {}
    forms::PictureBox picture{*this, "picture"};
    forms::Frame video{*this, "video"};
};

class PhotoFilesTest : public desk::testing::DeskTest {
protected:
    PhotoFilesTest() : DeskTest(Start::OpenTables) {}
    void SetUp() override
    {
        DeskTest::SetUp();
        images = File("Images");
        ASSERT_TRUE(QDir().mkpath(images));
        // ShowPhoto and RenamePhotoFile take no folder and find it through this entry. The section
        // and key are spelled out, so a change of the constants in photo_files.h makes these tests
        // fail.
        ASSERT_TRUE(desk::WriteIniValue("Images Folder", "Path", images));
        MakeJpeg(File("Pelmo.jpg"), Qt::blue);
        window.picture.SetVisible(false);
    }
    QString Photo(const QString &id) const { return images + "/" + id + ".jpg"; }
    // The colour of the picture shown: red, green or blue.
    char Shown() const
    {
        const QImage &image = window.picture.Picture();
        if (image.isNull())
            return '-';
        // JPEG is lossy, so a saved pure red may come back slightly off 255, 0, 0; a channel above
        // 128 is enough to tell the colours apart. The pixel at 4, 4 stands for the whole
        // one-coloured picture.
        const QColor c = image.pixelColor(4, 4);
        return c.red() > 128 ? 'r' : c.green() > 128 ? 'g' : c.blue() > 128 ? 'b' : '?';
    }
    QString images;
    PhotoWindow window;
};

TEST_F(PhotoFilesTest, PhotoFilePathTrimsAndJoins)
{
    EXPECT_EQ(desk::PhotoFilePath("/srv/img", " 800101015555  "), "/srv/img/800101015555.jpg");
}

TEST_F(PhotoFilesTest, PhotoFilePathRefusesPathsOutsideTheFolder)
{
    const std::pair<QString, const char *> refused[] = {
        {images, "../etc/passwd"},
        {images, ".."},
        {images, "a/b"},
        {images, "a\\b"},
        {images, "x\ny"},
        {images, "tab\there"},
        {images, "a..b"},
        // No folder set: the photos would land at the root.
        {"", "A1"},
        {"   ", "A1"},
    };
    for (const auto &[folder, id] : refused) {
        // A plain EXPECT_THROW would not show the number and text of the error, and callers rely
        // on both.
        try {
            desk::PhotoFilePath(folder, id);
            ADD_FAILURE() << folder.toStdString() << " " << id;
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.Number(), desk::BadFileName) << folder.toStdString() << " " << id;
            EXPECT_EQ(e.Description(), "Bad file name or number");
        }
    }
    // PhotoFileExists raises for these instead of answering false. "../Pelmo" would otherwise lead
    // from the images folder to the default picture beside it.
    EXPECT_THROW(desk::PhotoFileExists(images, "../Pelmo"), core::RuntimeError);
    EXPECT_THROW(desk::PhotoFileExists("", "800101015555"), core::RuntimeError);
}

// The number alone decides, before any folder is read: the registration and
// visitor windows refuse the others before a query or a path.
TEST(PhotoNameTest, OnlyANumberThatStaysInTheFolderNamesAPhoto)
{
    // A blank number counts as naming a photo here, although PhotoFileToWrite refuses it; " A1 "
    // passes because it is trimmed before it is judged.
    const std::pair<const char *, bool> cases[] = {
        {"800101015555", true}, {" A1 ", true},  {"", true},      {"../etc/passwd", false}, {"..", false},
        {"a/b", false},         {"a\\b", false}, {"x\ny", false}, {"a..b", false},          {".hidden", false},
    };
    for (const auto &[id, names] : cases)
        EXPECT_EQ(desk::NamesAPhoto(QString::fromLatin1(id)), names) << id;
}

// Which files of the images folder are photos of someone: what the backup
// copies and restores.
TEST(PhotoFileNameTest, OnlyANumbersJpegIsAPhoto)
{
    // The ending is taken off first and the rest judged as a number: "   .jpg" leaves only blanks
    // and ".hidden.jpg" leaves ".hidden", so both are refused. "800101015555.jpg.part" fails at
    // the ending.
    const std::pair<const char *, bool> cases[] = {
        {"800101015555.jpg", true},
        {"B2.JPG", true},
        {"800101015555..grab.jpg", false},
        {"A1..kept.jpg", false},
        {".hidden.jpg", false},
        {".jpg", false},
        {"   .jpg", false},
        {"800101015555.bmp", false},
        {"800101015555.jpg.part", false},
    };
    for (const auto &[name, photo] : cases)
        EXPECT_EQ(desk::IsPhotoFileName(QString::fromLatin1(name)), photo) << name;
}

struct ShowCase {
    const char *name;
    const char *typed;
    const char *second;
    // Which files exist before the call: the typed number's photo is red and the second number's
    // is green, so 'b' in shown means the default picture.
    bool typedPhoto, secondPhoto;
    char shown;
};

TEST_F(PhotoFilesTest, ShowPhotoPicksTypedThenSecondThenDefault)
{
    const ShowCase cases[] = {
        {"typed wins over second", "800101015555", "800101015555X", true, true, 'r'},
        {"second when typed has none", "800101015555", "800101015555X", false, true, 'g'},
        {"default when neither", "800101015555", "800101015555X", false, false, 'b'},
        {"default without second", "800101015555", "", false, false, 'b'},
        {"trailing blanks trimmed", "800101015555  ", "", true, false, 'r'},
        {"unsafe number gives default", "../Pelmo", "", false, false, 'b'},
    };
    for (const ShowCase &c : cases) {
        QFile::remove(Photo("800101015555"));
        QFile::remove(Photo("800101015555X"));
        if (c.typedPhoto)
            MakeJpeg(Photo("800101015555"), Qt::red);
        if (c.secondPhoto)
            MakeJpeg(Photo("800101015555X"), Qt::green);
        // Clears the picture and sets both controls the opposite way round, so that a pass cannot
        // come from what the case before left behind.
        window.picture.SetPicture({});
        window.picture.SetVisible(false);
        window.video.SetVisible(true);
        desk::ShowPhoto(window.picture, window.video, c.typed, c.second);
        EXPECT_EQ(Shown(), c.shown) << c.name;
        EXPECT_TRUE(window.picture.Visible()) << c.name;
        EXPECT_FALSE(window.video.Visible()) << c.name;
    }
}

TEST_F(PhotoFilesTest, ShowPhotoFallsBackOnABrokenPhoto)
{
    // The file exists under the right name, so the lookup chooses it and the failure comes from
    // decoding it, the other way into the fallback besides a refused number.
    QFile bad(Photo("800101015555"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a jpeg");
    // Closing writes the buffered bytes out, so ShowPhoto reads the broken content and not an
    // empty file.
    bad.close();
    desk::ShowPhoto(window.picture, window.video, "800101015555", "");
    EXPECT_EQ(Shown(), 'b');
    EXPECT_TRUE(window.picture.Visible());
    EXPECT_FALSE(window.video.Visible());

    // Without the default picture the failure reaches the caller.
    QFile::remove(File("Pelmo.jpg"));
    EXPECT_THROW(desk::ShowPhoto(window.picture, window.video, "800101015555", ""), core::RuntimeError);
}

TEST_F(PhotoFilesTest, ExistsAndDelete)
{
    MakeJpeg(Photo("800101015555"), Qt::red);
    EXPECT_TRUE(desk::PhotoFileExists(images, " 800101015555 "));
    EXPECT_FALSE(desk::PhotoFileExists(images, "800101015556"));
    desk::DeletePhotoFile(images, "800101015555");
    EXPECT_FALSE(QFile::exists(Photo("800101015555")));
    // The photo has just been deleted, so the second call meets a missing file and must raise, not
    // pass quietly.
    EXPECT_THROW(desk::DeletePhotoFile(images, "800101015555"), core::RuntimeError);

    MakeJpeg(Photo("RO"), Qt::red);
    // Leaves the owner no write permission, the flag DeletePhotoFile looks at. On Unix the
    // folder's permissions decide whether a file can be removed, so without that test the photo
    // would go.
    QFile::setPermissions(Photo("RO"), QFile::ReadOwner);
    EXPECT_THROW(desk::DeletePhotoFile(images, "RO"), core::RuntimeError);
    EXPECT_TRUE(QFile::exists(Photo("RO")));
}

TEST_F(PhotoFilesTest, RenameMovesOnlyWhenTheNewNameIsFree)
{
    struct Case {
        const char *name;
        bool oldExists, newExists;
        // The colour found under each number afterwards, '-' when there is no file. Old starts red
        // and new green, so 'r' under the new number proves a move and 'g' that nothing was
        // overwritten.
        char oldAfter, newAfter;
    };
    const Case cases[] = {
        {"old only: moved", true, false, '-', 'r'},
        {"both: neither changes", true, true, 'r', 'g'},
        {"new only: unchanged", false, true, '-', 'g'},
        {"neither: nothing", false, false, '-', '-'},
    };
    // Loads the file directly and not through ShowPhoto, whose default picture would hide a
    // missing photo behind blue.
    auto colour = [&](const QString &id) {
        if (!QFile::exists(Photo(id)))
            return '-';
        window.picture.SetPicture(QImage(Photo(id)));
        return Shown();
    };
    for (const Case &c : cases) {
        QFile::remove(Photo("800101015555A"));
        QFile::remove(Photo("800101015555"));
        if (c.oldExists)
            MakeJpeg(Photo("800101015555A"), Qt::red);
        if (c.newExists)
            MakeJpeg(Photo("800101015555"), Qt::green);
        desk::RenamePhotoFile("800101015555A", "800101015555");
        EXPECT_EQ(colour("800101015555A"), c.oldAfter) << c.name;
        EXPECT_EQ(colour("800101015555"), c.newAfter) << c.name;
    }
}

TEST_F(PhotoFilesTest, RenameReportsAnUnsafeNumber)
{
    // Neither number has a photo here, so the box also shows that the new number is judged before
    // any file is looked for. The expectation has to stand before the call that opens the box.
    boxes->Expect(desk::testing::ErrorBox(52, "Bad file name or number"));
    desk::RenamePhotoFile("800101015555", "../../x");
}

} // namespace
