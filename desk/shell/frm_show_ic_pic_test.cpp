#include "shell/frm_show_ic_pic.h"

#include "testing/desk_test.h"

#include "core/program_folder.h"
#include "core/runtime_error.h"
#include "forms/show.h"
#include "lectora/my_lectora.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <functional>

namespace {

using desk::testing::ErrorBox;

// A reader object whose photo request the test decides.
class FakeReader : public lectora::MyLectora {
public:
    std::function<void(QByteArray &, int16_t &)> photo;
    int photoCalls = 0;

    QString OpenReader(int32_t) override { return "Init KRD45 Success"; }
    void CloseReader() override {}
    void ResetReader() override {}
    int16_t isCardReady() override { return 2; }
    int16_t getJPNData(QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &,
                       QString &, QDate &, QDate &, QString &, QString &, QString &, QString &, QString &, QString &,
                       QString &, QString &, QString &, QDate &, QString &, QString &, QString &, QString &,
                       QString &, QString &, QString &, QString &, lectora::Collection &) override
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
        ++photoCalls;
        if (photo)
            photo(image, size);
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
    QImage image(width, 40, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    jpeg.append(QByteArray(5001 - jpeg.size(), '\0'));
    return jpeg;
}

class ShowIcPicTest : public desk::testing::DeskTest {
protected:
    ShowIcPicTest() : DeskTest(Start::OpenTables) {}
    // Shows a new window over reader as the card reads do; returns the
    // picture shown (null when the window did not open).
    QImage ShowModal(FakeReader &reader, QByteArray *fileWhileOpen = nullptr, QFile::Permissions *perms = nullptr)
    {
        QImage shown;
        forms::testing::ScriptedWindows windows;
        windows.On<desk::frmShowICPic>([&](desk::frmShowICPic &w) {
            shown = w.picImage.Picture();
            QFile file(desk::OwnerPhotoPath());
            if (fileWhileOpen && file.open(QIODevice::ReadOnly))
                *fileWhileOpen = file.readAll();
            if (perms)
                *perms = file.permissions();
            forms::testing::Click(w.cmdClose);
        });
        desk::frmShowICPic window;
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
        size = 900;
    };
    QByteArray onDisk;
    QFile::Permissions perms;
    const QImage shown = ShowModal(reader, &onDisk, &perms);
    EXPECT_EQ(shown.size(), QSize(30, 40));
    EXPECT_EQ(onDisk, photo);   // the bytes received, no more and no fewer
    EXPECT_EQ(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
    EXPECT_FALSE(QFile::exists(desk::OwnerPhotoPath()));
    EXPECT_EQ(reader.photoCalls, 1);
}

TEST_F(ShowIcPicTest, TheSecondCardShowsItsOwnPhoto)
{
    FakeReader first, second;
    first.photo = [](QByteArray &image, int16_t &) { image = CardPhoto(Qt::red, 30); };
    second.photo = [](QByteArray &image, int16_t &) { image = CardPhoto(Qt::green, 50); };
    EXPECT_EQ(ShowModal(first).size(), QSize(30, 40));
    const QImage shown = ShowModal(second);
    EXPECT_EQ(shown.size(), QSize(50, 40));
    EXPECT_GT(shown.pixelColor(10, 10).green(), 128);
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
    const Case cases[] = {
        {"no photo bytes", nullptr, false, ErrorBox(481, "Invalid picture: " + File("OwnerPhoto.dat"))},
        {"reader error", [](QByteArray &, int16_t &) { throw core::RuntimeError(11007, "Reset Card Failed"); }, false,
         ErrorBox(11007, "Reset Card Failed")},
        {"folder not writable", [](QByteArray &image, int16_t &) { image = CardPhoto(Qt::red, 30); }, true,
         ErrorBox(75, "Path/File access error")},
    };
    for (const Case &c : cases) {
        FakeReader reader;
        reader.photo = c.photo;
        if (c.unwritableFolder)
            core::SetProgramFolder(missingFolder);
        forms::testing::ScriptedMessageBoxes errors({c.box});
        forms::testing::ScriptedWindows windows;   // any modal show fails the test
        desk::frmShowICPic window;
        window.SetObjLectora(reader);
        forms::ShowModal(window);
        EXPECT_FALSE(window.IsLoaded()) << c.name;
        EXPECT_TRUE(windows.Shown().isEmpty()) << c.name;
        core::SetProgramFolder(Folder());
        EXPECT_FALSE(QFile::exists(desk::OwnerPhotoPath())) << c.name;
    }
}

} // namespace
