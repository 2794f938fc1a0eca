// The wizard's anti-flicker switch against the camera's own minidriver:
// the requests reach its property handler and it keeps the mode.

#include <gtest/gtest.h>

#include "camera/wizard/testing/fake_graph.h"
#include "camera/wizard/testing/live_camera.h"
#include "camera/wizard/testing/test_resources.h"
#include "camera/wizard/wizard.h"
#include "platform/filters/testing/simulated_camera.h"
#include "platform/forms/testing.h"

namespace wizard {
namespace {

// The wizard's graph is a fake while the property requests go to the live driver, so the mode can
// be checked where the driver stores it.
class WizardDriverTest : public testing::LiveCameraTest {
protected:
    testing::TestLoader loader_;
    testing::FakeGraphs graphs_;
    forms::testing::ScriptedMessageBoxes boxes_;
};

TEST_F(WizardDriverTest, TheSwitchTogglesTheDriversFlickerMode)
{
    ASSERT_NE(adapter_, nullptr);
    filters::testing::SimulatedCameras cameras;
    cameras.Add(u"Orvanta WebCam Halo", filters::testing::MinidriverAnswer(adapter_));
    // Set before the wizard starts, so the 2 it reports later can only have been read from the
    // driver.
    ASSERT_EQ(CustomSet(rvcamvd::CustomFlicker, 2), STATUS_SUCCESS);

    Wizard w({loader_.Loader(), graphs_.Factory(), "C:\\RvcamCf.exe", {}});
    ASSERT_EQ(w.Start(""), 0);
    // The page is looked at only after the posted work has run.
    w.RunPosted();
    ASSERT_NE(w.Page(), nullptr);
    EXPECT_EQ(w.FlickerMode(), 2) << "read from the driver";

    // From 2 the first click gives 1, and the clicks after it swap 0 and 1.
    const uint32_t expected[] = {1, 0, 1};
    for (uint32_t mode : expected) {
        dialogs::Click(*w.Page(), IDC_FLICKER_SWITCH);
        EXPECT_EQ(StoredSetting("Flicker60"), mode);
    }
    EXPECT_TRUE(boxes_.Shown().empty());
}

} // namespace
} // namespace wizard
