/*
 * Drives AntiFlickerPage with dialog messages against a fake camera, then compares the checked
 * buttons and the recorded sets. One test covers the display at opening and the choices that
 * follow, the other what a cancel sends.
 */
#include "camera/pages/anti_flicker_page.h"

#include "camera/pages/templates.h"
#include "camera/pages/testing/fake_bridge.h"

#include <gtest/gtest.h>

namespace pages {
namespace {

using testing::FakeBridge;

TEST(AntiFlicker, ChecksTheCamerasModeAndSendsEachChoiceAtOnce)
{
    const struct {
        int32_t camera;
        bool readFails;
        // The buttons expected right after InitDialog, before a click changes them.
        bool fifty, sixty;
    } cases[] = {
        {0, false, true, false},  {1, false, false, true}, {2, false, false, false}, // outdoor has no button
        {7, false, false, false}, {0, true, false, true},                            // a failed read leaves 60 Hz
    };
    // Each case gets its own camera and page, so Sets holds only the calls of that case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.camera);
        FakeBridge camera;
        camera.flicker = c.camera;
        // In the failing case the camera holds 0 (50 Hz), so a checked 60 Hz button can only come
        // from the page's fallback.
        camera.flickerReadFails = c.readFails;
        AntiFlickerPage page(camera, camera.Init(), QString());
        page.Send({dialogs::MessageKind::InitDialog});
        EXPECT_EQ(page.Checked(IDC_FLICKER_50HZ), c.fifty);
        EXPECT_EQ(page.Checked(IDC_FLICKER_60HZ), c.sixty);
        EXPECT_EQ(page.Text(IDC_FLICKER_GROUP), "Anti Flicker");
        EXPECT_EQ(page.Text(IDC_FLICKER_50HZ), "50 Hz");

        ASSERT_TRUE(dialogs::Click(page, IDC_FLICKER_50HZ));
        EXPECT_TRUE(page.Checked(IDC_FLICKER_50HZ));
        ASSERT_TRUE(dialogs::Click(page, IDC_FLICKER_60HZ));
        EXPECT_FALSE(page.Checked(IDC_FLICKER_50HZ));
        // Outdoor has no button to click, so its command is sent as a plain message.
        page.Send({dialogs::MessageKind::Command, IDC_FLICKER_OUTDOOR, dialogs::BN_CLICKED});
        // The list starts with the first click's set, which also shows that opening the page sets
        // nothing.
        EXPECT_EQ(camera.Sets(), QStringList({"flicker 0", "flicker 1", "flicker 2"}));
    }
}

TEST(AntiFlicker, TheSheetsCancelPutsBackTheModeReadAtStart)
{
    for (bool readFails : {false, true}) {
        FakeBridge camera;
        camera.flicker = 0;
        camera.flickerReadFails = readFails;
        AntiFlickerPage page(camera, camera.Init(), QString());
        page.Send({dialogs::MessageKind::InitDialog});
        dialogs::Click(page, IDC_FLICKER_60HZ);
        page.Send({dialogs::MessageKind::SheetCancel});
        // Without a mode read there is nothing to put back.
        EXPECT_EQ(camera.Sets(), readFails ? QStringList({"flicker 1"}) : QStringList({"flicker 1", "flicker 0"}));
        // After a failed read the cancel changes nothing, so 60 Hz stays checked from the click.
        EXPECT_EQ(page.Checked(IDC_FLICKER_50HZ), !readFails);
    }
}

} // namespace
} // namespace pages
