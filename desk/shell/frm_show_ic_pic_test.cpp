/*
 * Opens the photo window on a fake card reader and checks the picture it shows, the files it
 * leaves while open and after closing, and the error box when no photo can be shown. ShowModal
 * runs one whole showing: the window fetches the photo while loading, a scripted callback looks at
 * it and clicks Close, and the picture is handed back. The folder test calls PrivatePhotoFolder
 * directly. Environment variables and the program folder belong to the whole process, so a test
 * that changes them puts them back.
 */
#include "desk/shell/frm_show_ic_pic.h"

#include "desk/testing/desk_test.h"

#include "idcard/automation/include/lectora/my_lectora.h"
#include "platform/core/program_folder.h"
#include "platform/core/runtime_error.h"
#include "platform/forms/show.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <functional>

#include <sys/stat.h>

namespace {

using desk::testing::ErrorBox;

// A reader object whose photo request the test decides.
class FakeReader : public lectora::MyLectora {
public:
    // Fills in the bytes or throws, as the test likes. When empty, getPhoto leaves the image
    // empty, which stands for a card without a photo.
    std::function<void(QByteArray &, int16_t &)> photo;
    int photoCalls = 0;

    // The window calls getPhoto alone; the other overrides give fixed answers.
    QString OpenReader(int32_t) override { return "Init KRD45 Success"; }
    void CloseReader() override {}
    void ResetReader() override {}
    int16_t isCardReady() override { return 2; }
    int16_t getJPNData(QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &,
                       QString &, QDate &, QDate &, QString &, QString &, QString &, QString &, QString &, QString &,
                       QString &, QString &, QString &, QDate &, QString &, QString &, QString &, QString &, QString &,
                       QString &, QString &, QString &, lectora::Collection &) override
    {
        return 0;
    }
    int16_t getJPJData(QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &,
                       QString &, QDate &, QDate &, QDate &, QDate &, QDate &, QDate &, QDate &, QDate &, QString &,
                       QString &, QString &, QDate &, QString &, QString &, QDate &, QString &, QString &,
                       lectora::Collection &) override
    {
        return 0;
    }
    int16_t getImmigrationData(QString &, QString &, QDate &, QString &, QString &, QDate &, QString &, QString &,
                               QDate &, lectora::Collection) override
    {
        return 0;
    }
    int16_t getMEPSData(double &, lectora::Collection &) override { return 0; }
    bool getPhoto(QByteArray &image, int16_t &size, lectora::Collection &) override
    {
        // Counted before the callback, so a call that ends in an exception is counted too.
        ++photoCalls;
        if (photo)
            photo(image, size);
        // The window ignores this result: it goes by the bytes and by exceptions, so false does
        // not spoil a good photo.
        return false;
    }
    int16_t getBiometricData(QString &, QString &, QString &, QString &, lectora::Collection &) override { return 0; }
    bool isClosed() override { return false; }
    int32_t ReaderNo() override { return 0; }
    int16_t PortNo() override { return 15; }
};

// A card photo as the reader hands it over: JPEG bytes, then zero filler up
// to 5001 bytes.
QByteArray CardPhoto(Qt::GlobalColor colour, int width)
{
    // The height is always 40; the width is what tells one test photo from another.
    QImage image(width, 40, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    // Relies on the JPEG being no longer than 5001 bytes, which so small a picture in one colour
    // is. One of 900 bytes would get 4101 zeros behind it.
    jpeg.append(QByteArray(5001 - jpeg.size(), '\0'));
    return jpeg;
}

// Sets an environment variable for one scope, then puts back what was there.
class ScopedEnv {
public:
    // had_ is kept beside old_ because a variable that was set to nothing must come back as set,
    // not be removed. Both are read before the body changes the variable.
    ScopedEnv(const char *name, const QString &value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        // A null string means "unset for this scope", which is how the folder test takes the
        // runtime folder away.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    // A copy would restore the old value a second time, possibly over a newer one.
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char *name_;
    bool had_;
    QByteArray old_;
};

// Mode bits of path itself (a link is not followed), -1 when missing.
int ModeOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // A link gives -2, so it can never pass for a folder of mode 0700.
    return S_ISLNK(st.st_mode) ? -2 : int(st.st_mode & 07777);
}

class ShowIcPicTest : public desk::testing::DeskTest {
protected:
    ShowIcPicTest() : DeskTest(Start::OpenTables) {}
    // Shows a new window over reader as the card reads do; returns the
    // picture shown (null when the window did not open).
    QImage ShowModal(FakeReader &reader, QByteArray *fileWhileOpen = nullptr, QFile::Permissions *perms = nullptr)
    {
        // Stays null when the callback below does not run, that is, when the window closed itself
        // during loading.
        QImage shown;
        forms::testing::ScriptedWindows windows;
        windows.On<desk::frmShowICPic>([&](desk::frmShowICPic &w) {
            shown = w.picImage.Picture();
            // Read inside the callback because closing the window deletes the file.
            QFile file(desk::OwnerPhotoPath());
            if (fileWhileOpen && file.open(QIODevice::ReadOnly))
                *fileWhileOpen = file.readAll();
            if (perms)
                *perms = file.permissions();
            // Ends the modal showing; the picture and the file have been copied by then.
            forms::testing::Click(w.cmdClose);
        });
        desk::frmShowICPic window;
        // Has to come before the showing: the photo is fetched during the load, and without a
        // reader that ends in error 424.
        window.SetObjLectora(reader);
        forms::ShowModal(window);
        return shown;
    }
};

TEST_F(ShowIcPicTest, ShowsTheCardPhotoThroughAnOwnerOnlyFileRemovedOnClose)
{
    FakeReader reader;
    const QByteArray photo = CardPhoto(Qt::red, 30);
    reader.photo = [&](QByteArray &image, int16_t &size) {
        image = photo;
        // Deliberately smaller than the 5001 bytes in image. The window must write the bytes as
        // they are and not cut them to this size.
        size = 900;
    };
    QByteArray onDisk;
    QFile::Permissions perms;
    const QImage shown = ShowModal(reader, &onDisk, &perms);
    EXPECT_EQ(shown.size(), QSize(30, 40));
    EXPECT_EQ(onDisk, photo); // the bytes received, no more and no fewer
    // No read or write bit for group or others may be left; the owner's own bits are not compared.
    EXPECT_EQ(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_FALSE(QFile::exists(desk::OwnerPhotoPath()));
    EXPECT_EQ(reader.photoCalls, 1);
}

TEST_F(ShowIcPicTest, TheReaderChainsCopyIsGoneOnceShownAndAfterClose)
{
    const QString chip = File("Photo.jpg");
    const ScopedEnv photoPath("KRD45_PHOTO_PATH", chip);
    // The client library writes its copy at each photo read, as the reader
    // object's getPhoto does.
    const auto writeChip = [&] {
        QFile file(chip);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(CardPhoto(Qt::red, 30));
    };
    FakeReader reader;
    reader.photo = [&](QByteArray &image, int16_t &) {
        // Both copies come from one photo read: the bytes go to the window, the file goes where
        // KRD45_PHOTO_PATH points.
        image = CardPhoto(Qt::red, 30);
        writeChip();
    };
    bool goneWhileShown = false;
    forms::testing::ScriptedWindows windows;
    windows.On<desk::frmShowICPic>([&](desk::frmShowICPic &w) {
        // The file must be gone while the picture is still there, so the display cannot depend on
        // the chain's copy.
        goneWhileShown = !QFile::exists(chip) && !w.picImage.Picture().isNull();
        writeChip(); // a copy that appeared while the window was open
        forms::testing::Click(w.cmdClose);
    });
    desk::frmShowICPic window;
    window.SetObjLectora(reader);
    forms::ShowModal(window);
    EXPECT_TRUE(goneWhileShown);
    EXPECT_FALSE(QFile::exists(chip));
}

// The cases build on one another at the same path: the first makes the folder, the second loosens
// it to 0755, and the third puts a link in its place. Their order matters.
TEST_F(ShowIcPicTest, ThePrivatePhotoFolderIsTheUsersAlone)
{
    QTemporaryDir runtime; // stands in for the user's runtime folder
    ASSERT_TRUE(runtime.isValid());
    const QString ours = runtime.filePath("calvane");
    const QString open = runtime.filePath("open");
    ASSERT_TRUE(QDir().mkdir(open));
    // Set by chmod because the mode mkdir gives a folder is narrowed by the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    const struct {
        const char *name;
        bool runtimeSet;
        std::function<void()> before; // what is at ours beforehand
        bool underRuntime;
    } cases[] = {
        {"made under the runtime folder", true, [] {}, true},
        {"an existing folder is tightened", true, [&] { ::chmod(QFile::encodeName(ours).constData(), 0755); }, true},
        {"a link there is not followed", true,
         [&] {
             // The folder left by the earlier cases must go first, as a link cannot be made over
             // an existing name.
             QDir(ours).removeRecursively();
             QFile::link(open, ours);
         },
         false},
        {"no runtime folder", false, [] {}, false},
    };
    for (const auto &c : cases) {
        const ScopedEnv RuntimeDir("XDG_RUNTIME_DIR", c.runtimeSet ? runtime.path() : QString());
        c.before();
        const QString folder = desk::PrivatePhotoFolder();
        EXPECT_EQ(ModeOf(folder), 0700) << c.name;
        if (c.underRuntime) {
            EXPECT_EQ(folder, ours) << c.name;
        } else {
            EXPECT_FALSE(folder.startsWith(runtime.path())) << c.name;
            EXPECT_TRUE(folder.startsWith(QDir::tempPath())) << c.name;
        }
    }
    EXPECT_EQ(ModeOf(open), 0777); // the link's target is left alone
}

// Both showings use the same OwnerPhoto.dat path, so a file or picture left over from the first
// would show up as the wrong width.
TEST_F(ShowIcPicTest, TheSecondCardShowsItsOwnPhoto)
{
    FakeReader first, second;
    first.photo = [](QByteArray &image, int16_t &) { image = CardPhoto(Qt::red, 30); };
    second.photo = [](QByteArray &image, int16_t &) { image = CardPhoto(Qt::green, 50); };
    EXPECT_EQ(ShowModal(first).size(), QSize(30, 40));
    const QImage shown = ShowModal(second);
    EXPECT_EQ(shown.size(), QSize(50, 40));
    // JPEG does not keep colours exactly, so the test asks for clearly green and not for 255; the
    // red photo would give a value near 0.
    EXPECT_GT(shown.pixelColor(10, 10).green(), 128);
}

// A program folder that refuses OwnerPhoto.dat (read-only) still shows the
// card's photo, so that the card read goes on and fills the fields.
TEST_F(ShowIcPicTest, AFolderThatRefusesTheFileStillShowsThePhoto)
{
    FakeReader reader;
    reader.photo = [](QByteArray &image, int16_t &) { image = CardPhoto(Qt::red, 30); };
    // A folder that does not exist refuses the write just as a read-only one does.
    core::SetProgramFolder(File("no-such-folder"));
    EXPECT_EQ(ShowModal(reader).size(), QSize(30, 40));
    core::SetProgramFolder(Folder());
}

TEST_F(ShowIcPicTest, FailuresShowTheErrorAndTheWindowDoesNotOpen)
{
    struct Case {
        const char *name;
        std::function<void(QByteArray &, int16_t &)> photo;
        bool unwritableFolder;
        forms::testing::ExpectedBox box;
    };
    const QString missingFolder = File("no-such-folder");
    // The first and last cases fail in different places. With no bytes an empty OwnerPhoto.dat is
    // written and loading it fails, so the message names the file. With the folder missing, the
    // bytes are decoded directly and the message has no path.
    const Case cases[] = {
        {"no photo bytes", nullptr, false, ErrorBox(481, "Invalid picture: " + File("OwnerPhoto.dat"))},
        {"reader error", [](QByteArray &, int16_t &) { throw core::RuntimeError(11007, "Reset Card Failed"); }, false,
         ErrorBox(11007, "Reset Card Failed")},
        {"folder not writable, no picture", [](QByteArray &image, int16_t &) { image = "not a picture"; }, true,
         ErrorBox(481, "Invalid picture")},
    };
    for (const Case &c : cases) {
        FakeReader reader;
        reader.photo = c.photo;
        if (c.unwritableFolder)
            core::SetProgramFolder(missingFolder);
        // Made anew in each round, so one case's box cannot serve another.
        forms::testing::ScriptedMessageBoxes errors({c.box});
        forms::testing::ScriptedWindows windows; // any modal show fails the test
        desk::frmShowICPic window;
        window.SetObjLectora(reader);
        forms::ShowModal(window);
        EXPECT_FALSE(window.IsLoaded()) << c.name;
        EXPECT_TRUE(windows.Shown().isEmpty()) << c.name;
        // Put back before the next line, so OwnerPhotoPath points into the test's real folder
        // again. There the first case did write a file, and the window's unload must have removed
        // it.
        core::SetProgramFolder(Folder());
        EXPECT_FALSE(QFile::exists(desk::OwnerPhotoPath())) << c.name;
    }
}

} // namespace
