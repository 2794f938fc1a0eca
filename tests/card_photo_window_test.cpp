// The ID photo window over the real reader object and the simulated reader
// with the demonstration card, as the card read at check-in uses it.

#include "shell/frm_show_ic_pic.h"

#include "testing/desk_test.h"

#include "forms/show.h"
#include "lectora/my_lectora.h"
#include "qrtapi_test_support.h"

#include <QFile>

namespace {

class CardPhotoTest : public desk::testing::DeskTest {
protected:
    CardPhotoTest() : DeskTest(Start::OpenTables) {}
    void SetUp() override
    {
        DeskTest::SetUp();
        // The client library's provisioning (owner-only), photo file and log.
        const QString provisioning = File("demo.provisioning");
        ASSERT_TRUE(QFile::copy(KRD45_DEMO_PROVISIONING, provisioning));
        QFile::setPermissions(provisioning, QFile::ReadOwner | QFile::WriteOwner);
        qputenv("KRD45_PROVISIONING", provisioning.toLocal8Bit());
        qputenv("KRD45_PHOTO_PATH", File("Photo.jpg").toLocal8Bit());
        qputenv("KRD45_LOG_DIR", Folder().toLocal8Bit());
    }
    void TearDown() override
    {
        for (const char *name : {"KRD45_PROVISIONING", "KRD45_PHOTO_PATH", "KRD45_LOG_DIR"})
            qunsetenv(name);
        DeskTest::TearDown();
    }
};

TEST_F(CardPhotoTest, ShowsTheDemonstrationCardsPhoto)
{
    const qrt::test::ScopedConfig config("[port.15]\nbackend = simulated\nprofile = " + qrt::test::demoProfilePath() +
                                         "\n");
    const std::unique_ptr<lectora::MyLectora> reader = lectora::makeQuendelReader();
    reader->OpenReader(lectora::QR_USB);
    ASSERT_FALSE(reader->isClosed());

    QImage shown;
    QByteArray onDisk;
    forms::testing::ScriptedWindows windows;
    windows.On<desk::frmShowICPic>([&](desk::frmShowICPic &w) {
        shown = w.picImage.Picture();
        QFile file(desk::OwnerPhotoPath());
        if (file.open(QIODevice::ReadOnly))
            onDisk = file.readAll();
        forms::testing::Click(w.cmdClose);
    });
    desk::frmShowICPic window;
    window.SetObjLectora(*reader);
    forms::ShowModal(window);
    reader->CloseReader();

    EXPECT_FALSE(shown.isNull());
    EXPECT_EQ(onDisk.size(), 5001); // the photo record as the reader hands it over
    EXPECT_TRUE(onDisk.startsWith("\xFF\xD8"));
    EXPECT_FALSE(QFile::exists(desk::OwnerPhotoPath()));
}

} // namespace
