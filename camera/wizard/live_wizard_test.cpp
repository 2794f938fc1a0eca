// The wizard over the camera's own driver and the platform's capture
// graph, in its windows: the live preview in the frame, the anti-flicker
// switch while the preview runs, and an unplugged camera rebound once it is
// plugged back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "camera/wizard/testing/live_camera.h"
#include "camera/wizard/testing/test_resources.h"
#include "camera/wizard/wizard.h"
#include "camera/wizard/wizard_windows.h"
#include "platform/com/apartment.h"
#include "platform/dialogs/dialog_view.h"
#include "platform/filters/faults.h"
#include "platform/filters/video_window.h"
#include "platform/forms/testing.h"
#include "platform/win32/resource_modules.h"

namespace wizard {
namespace {

class WizardLiveTest : public testing::LiveCameraTest {
protected:
    WizardLiveTest()
    {
        // The default style hands its pixmap work to Qt's thread pool, whose
        // locks ThreadSanitizer cannot see in the uninstrumented library;
        // the plain style paints on the window thread alone.
        QApplication::setStyle(QStringLiteral("Windows"));
        filters::InstallVideoWindow();
    }
    ~WizardLiveTest() override
    {
        windows_.reset();
        wizard_.reset();
        filters::SetVideoSurfaceFactory({});
    }

    // The wizard started as the program starts it, until it previews.
    Wizard &Start(const std::string &commandLine, ResourceLoader resources = {})
    {
        wizard_ = std::make_unique<Wizard>(
            Services{resources ? resources : loader_.Loader(), PlatformGraphFactory(), "C:\\RvcamCf.exe", {}});
        windows_ = std::make_unique<WizardWindows>(*wizard_);
        EXPECT_EQ(wizard_->Start(commandLine), 0);
        EXPECT_TRUE(RunUntil([this] { return wizard_->Running() || wizard_->Ended(); }));
        return *wizard_;
    }

    filters::VideoWidget *Video() const
    {
        dialogs::DialogView *frame = windows_->Frame();
        QWidget *preview = frame != nullptr ? frame->Widget(IDC_PREVIEW) : nullptr;
        return preview != nullptr ? preview->findChild<filters::VideoWidget *>(QStringLiteral("video")) : nullptr;
    }

    // Waits for a frame of the camera in the video window, then tells how
    // much of the preview control the frame shows painted in other than black.
    double PreviewLit()
    {
        const bool shown = RunUntil([this] { return Video() != nullptr && !Video()->LastFrame().isNull(); });
        EXPECT_TRUE(shown) << "a frame reached the video window";
        if (!shown)
            return 0;
        EXPECT_EQ(Video()->LastFrame().size(), QSize(352, 288));
        QApplication::processEvents();
        const QImage picture = windows_->Frame()->Widget(IDC_PREVIEW)->grab().toImage();
        qsizetype lit = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                lit += (picture.pixel(x, y) & 0xFFFFFF) != 0;
        return double(lit) / double(picture.width() * picture.height());
    }

    testing::TestLoader loader_;
    forms::testing::ScriptedMessageBoxes boxes_;
    std::unique_ptr<Wizard> wizard_;
    std::unique_ptr<WizardWindows> windows_;
};

TEST_F(WizardLiveTest, PreviewsTheCameraAndTogglesItsFlickerModeWhileItRuns)
{
    ASSERT_NE(adapter_, nullptr);
    ASSERT_EQ(CustomSet(rvcamvd::CustomFlicker, 2), STATUS_SUCCESS);
    Wizard &w = Start("");
    ASSERT_TRUE(w.Running());
    ASSERT_NE(windows_->Frame(), nullptr);
    EXPECT_TRUE(windows_->Frame()->isVisible());
    EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(*windows_->Frame()), QStringList());
    EXPECT_GT(PreviewLit(), 0.9) << "the camera's picture fills the preview";

    EXPECT_EQ(w.FlickerMode(), 2) << "read from the driver";
    for (uint32_t mode : {1u, 0u, 1u}) {
        dialogs::Click(*w.Page(), IDC_FLICKER_SWITCH);
        EXPECT_EQ(StoredSetting("Flicker60"), mode);
    }
    const QImage before = Video()->LastFrame();
    EXPECT_TRUE(RunUntil([&] { return Video()->LastFrame() != before; })) << "the preview goes on";
    EXPECT_TRUE(boxes_.Shown().empty());
}

// The wizard runs on the platform's version-2 builder, under the class it
// asks for: with version 1 failing it still previews.
TEST_F(WizardLiveTest, TheWizardRunsOnThePlatformsVersionTwoBuilder)
{
    ASSERT_NE(adapter_, nullptr);
    filters::faults().graphBuilderV1 = true;
    Wizard &w = Start("");
    const bool running = w.Running();
    const double lit = PreviewLit();
    filters::faults().graphBuilderV1 = false;
    ASSERT_TRUE(running);
    EXPECT_GT(lit, 0.9);
}

// With the resource module staged beside the program, as it runs; the
// caption names the product its installation left in the driver key.
TEST_F(WizardLiveTest, TheStagedModulesFramePreviewsUnderItsCaption)
{
    ASSERT_NE(adapter_, nullptr);
    win32::ResourceModules::AddSearchFolder(RVCAMCF_CRL_FOLDER);
    Wizard &w = Start("", PlatformResourceLoader());
    ASSERT_TRUE(w.Running());
    EXPECT_EQ(windows_->Frame()->windowTitle(), QStringLiteral("Orvanta WebCam Halo Setup"));
    EXPECT_GT(PreviewLit(), 0.9);
    EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(*windows_->Frame()), QStringList());
}

TEST_F(WizardLiveTest, AnUnpluggedCameraIsReboundAndPreviewsAgainOncePluggedBack)
{
    ASSERT_NE(adapter_, nullptr);
    const QString lost = testing::TestResources().String(IDS_CAMERA_LOST);
    struct Case {
        const char *commandLine;
        int questions; // the failed attempt while unplugged, and the one that binds
    };
    for (const Case &c : {Case{"/first", 0}, Case{"", 2}}) {
        SCOPED_TRACE(c.commandLine);
        for (int i = 0; i < c.questions; ++i)
            boxes_.Expect({lost, forms::VbOK});
        const size_t askedBefore = boxes_.Shown().size();
        Wizard &w = Start(c.commandLine);
        ASSERT_TRUE(w.Running());
        EXPECT_GT(PreviewLit(), 0.9);

        Unplug();
        // The video window's next pull fails: the graph's event, the graph
        // freed, a first attempt that finds no camera.
        ASSERT_TRUE(RunUntil([&] { return w.Graph() == nullptr; }));
        EXPECT_FALSE(w.Running());
        EXPECT_FALSE(w.Ended());
        ASSERT_TRUE(Replug());
        ASSERT_TRUE(RunUntil([&] { return w.Running(); })) << "rebound after the back-off";
        EXPECT_GT(PreviewLit(), 0.9) << "the camera plugged back previews";
        EXPECT_EQ(boxes_.Shown().size() - askedBefore, size_t(c.questions));
        windows_.reset();
        wizard_.reset();
    }
}

} // namespace
} // namespace wizard
