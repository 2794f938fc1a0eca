// The ID photo window over the real reader object and the simulated readers
// with the demonstration card, as the card read at check-in uses it.

#include "desk/shell/frm_show_ic_pic.h"

#include "desk/testing/desk_test.h"

#include "idcard/automation/include/lectora/my_lectora.h"
#include "platform/forms/show.h"
#include "platform/readeraccess/qrtapi_test_support.h"
#include "platform/services/testing/machine_test.h"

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

// The reader backend the card is read through: the simulated reader in
// process, or the simulated USB reader behind the reader's driver.
class CardPhotoThrough : public CardPhotoTest, public testing::WithParamInterface<const char *> {};

TEST_P(CardPhotoThrough, ShowsTheDemonstrationCardsPhoto)
{
    // The reader's driver, as its installation leaves it on the machine.
    services::testing::TestMachine machine({false, kernel::SchedulerMode::Worker});
    machine.InstallDriverService("Quendel", "Quendel");
    const qrt::test::ScopedConfig config(std::string("[port.15]\nbackend = ") + GetParam() +
                                         "\nprofile = " + qrt::test::DemoProfilePath() + "\n");
    const std::unique_ptr<lectora::MyLectora> reader = lectora::MakeQuendelReader();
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

INSTANTIATE_TEST_SUITE_P(Backends, CardPhotoThrough, testing::Values("simulated", "usb"),
                         [](const testing::TestParamInfo<const char *> &c) { return std::string(c.param); });

} // namespace
