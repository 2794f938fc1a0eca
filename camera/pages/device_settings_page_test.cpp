/*
 * Drives a device settings page over a fake camera and checks both ends of the traffic: what the
 * page shows and what it sends. A test alters the fake's properties first, then calls Open, which
 * initialises the page from them; scrolls, clicks or the sheet's Cancel follow. The sends are
 * compared as text, for example "procamp 2 40 2": property index, value, mode, where 1 is
 * automatic and 2 is manual. Exposure goes by "camera 4" instead.
 */
#include "camera/pages/device_settings_page.h"

#include "camera/pages/testing/fake_bridge.h"

#include "platform/forms/testing.h"

#include <climits>
#include <gtest/gtest.h>

namespace pages {
namespace {

using dialogs::Click;
using dialogs::Scroll;
using testing::FakeBridge;

// Ids of a row: label, slider, value box, Auto box.
struct RowIds {
    int label, slider, value, autoBox;
};
// The ids of a proc-amp row follow from its slot: label 1180, slider 1151, value 1160 and Auto box
// 1169, each plus the slot. White balance, slot 7, gives 1187, 1158, 1167 and 1176. Exposure does
// not fit this pattern.
constexpr RowIds Brightness{1180, 1151, 1160, 1169};
constexpr RowIds Hue{1182, 1153, 1162, 1171};
constexpr RowIds Saturation{1183, 1154, 1163, 1172};
constexpr RowIds Sharpness{1184, 1155, 1164, 1173};
constexpr RowIds WhiteBalance{1187, 1158, 1167, 1176};
constexpr RowIds Exposure{1194, 1201, 1208, 1215};

class DeviceSettings : public ::testing::Test {
protected:
    void Open()
    {
        handle_ = camera.Init();
        page = std::make_unique<DeviceSettingsPage>(camera, handle_, QString());
        page->Send({dialogs::MessageKind::InitDialog});
        // Drops what initialisation called, so that the lists a test compares hold only the
        // effects of its own steps.
        camera.calls.clear();
    }

    FakeBridge camera;
    // Declared after the camera and so destroyed before it: the page holds a reference to the
    // bridge, not a copy.
    std::unique_ptr<DeviceSettingsPage> page;

private:
    BridgeHandle handle_ = nullptr;
};

TEST_F(DeviceSettings, ShowsEachRowAsTheCameraHasIt)
{
    camera.procAmp[0].mode = ModeAuto;        // brightness automatic: slider off, box checked
    camera.procAmp[2].mode = ModeAuto;        // hue automatic: its slider is on all the same
    camera.procAmp[3].range.capabilities = 2; // saturation without an automatic mode
    camera.procAmp[4].served = false;         // sharpness not served
    camera.procAmp[1].range = {INT_MIN, INT_MAX, 1, 0, 3};
    camera.procAmp[1].value = -5;
    Open();

    // The automatic mode switches the slider off for brightness, white balance and exposure, but
    // not for hue. A row without an automatic mode loses only its Auto box, and one that is not
    // served has all its controls off.
    const struct {
        RowIds row;
        bool label, slider, autoEnabled, autoChecked;
        int minimum, maximum, position;
        const char *value;
    } cases[] = {
        {Brightness, true, false, true, true, 0, 255, 128, "128"},
        {{1181, 1152, 1161, 1170}, true, true, true, false, INT_MIN, INT_MAX, -5, "-5"}, // unclipped
        {Hue, true, true, true, true, 0, 255, 128, "128"},
        {Saturation, true, true, false, false, 0, 255, 128, "128"},
        {Sharpness, false, false, false, false, 0, 100, 0, ""}, // as in the template
        {WhiteBalance, true, false, true, true, 2800, 6500, 4600, "4600"},
        {Exposure, true, false, true, true, -13, -1, -6, "-6"}, // below zero, no offset
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row.label);
        EXPECT_EQ(page->Enabled(c.row.label), c.label);
        EXPECT_EQ(page->Enabled(c.row.slider), c.slider);
        EXPECT_EQ(page->Enabled(c.row.autoBox), c.autoEnabled);
        EXPECT_EQ(page->Checked(c.row.autoBox), c.autoChecked);
        EXPECT_EQ(page->RangeMin(c.row.slider), c.minimum);
        EXPECT_EQ(page->RangeMax(c.row.slider), c.maximum);
        EXPECT_EQ(page->Position(c.row.slider), c.position);
        EXPECT_EQ(page->Text(c.row.value), c.value);
    }
    EXPECT_EQ(page->Text(1180), "Brightness");
    EXPECT_EQ(page->Text(1189), "Set Default");
    EXPECT_TRUE(camera.Sets().isEmpty()); // opening changes nothing
}

TEST_F(DeviceSettings, AMovedSliderSetsItsValueInManualMode)
{
    camera.procAmp[2].mode = ModeAuto;
    Open();
    ASSERT_TRUE(Scroll(*page, Hue.slider, 40, dialogs::SB_THUMBTRACK));
    ASSERT_TRUE(Scroll(*page, Hue.slider, 41, dialogs::SB_ENDSCROLL));
    // Each scroll message is a send of its own, the tracking one as well as the last. Both carry
    // mode 2, which takes hue out of the automatic mode it started in.
    EXPECT_EQ(camera.Sets(), QStringList({"procamp 2 40 2", "procamp 2 41 2"}));
    EXPECT_EQ(camera.procAmp[2].mode, ModeManual);
    EXPECT_EQ(page->Text(Hue.value), "41");
    EXPECT_EQ(page->SlotOf(2).value, 41);
}

TEST_F(DeviceSettings, AFailedSetShowsTheCamerasValue)
{
    camera.procAmp[3].setFails = true;
    camera.procAmp[3].value = 90;
    Open();
    // The camera refuses the 200, so neither the box nor the slider may go on showing it: both
    // must read 90, the value the camera still has.
    ASSERT_TRUE(Scroll(*page, Saturation.slider, 200));
    EXPECT_EQ(page->Text(Saturation.value), "90");
    EXPECT_EQ(page->Position(Saturation.slider), 90);
}

TEST_F(DeviceSettings, WhiteBalanceAndExposureBoxesSwitchTheMode)
{
    Open();
    ASSERT_TRUE(Click(*page, WhiteBalance.autoBox)); // uncheck: manual, slider on
    EXPECT_TRUE(page->Enabled(WhiteBalance.slider));
    ASSERT_TRUE(Click(*page, WhiteBalance.autoBox)); // check: automatic, slider off
    EXPECT_FALSE(page->Enabled(WhiteBalance.slider));
    ASSERT_TRUE(Click(*page, Exposure.autoBox));
    EXPECT_FALSE(page->Enabled(Exposure.slider)); // keeps its state
    // A click on the box sends the current value along unchanged, 4600 or -6, and only the mode
    // differs: 2 when unchecked, 1 when checked again.
    EXPECT_EQ(camera.Sets(), QStringList({"procamp 7 4600 2", "procamp 7 4600 1", "camera 4 -6 2"}));
}

TEST_F(DeviceSettings, TheOtherAutoBoxesChangeNothing)
{
    camera.procAmp[0].mode = ModeAuto;
    Open();
    // These are the Auto boxes of slots 0 to 5; white balance's 1176 lies outside the range. A
    // click changes the check mark on the page, while the camera stays in its mode.
    for (int id = 1169; id <= 1174; ++id)
        Click(*page, id);
    EXPECT_FALSE(page->Checked(Brightness.autoBox));
    EXPECT_TRUE(camera.Sets().isEmpty());
    EXPECT_EQ(camera.procAmp[0].mode, ModeAuto);
}

TEST_F(DeviceSettings, SetDefaultPutsEveryServedPropertyToItsDefault)
{
    camera.procAmp[4].served = false;
    // White balance and exposure start in manual mode, so that the automatic mode found after the
    // click can only come from the button.
    camera.procAmp[7].mode = ModeManual;
    camera.cameraControl[4].mode = ModeManual;
    Open();
    ASSERT_TRUE(page->Enabled(WhiteBalance.slider));
    ASSERT_TRUE(Click(*page, 1189));
    // Index 4 is absent because the camera does not serve it. The first five go out in manual
    // mode, white balance and exposure in automatic mode, which is why their sliders are off
    // below.
    EXPECT_EQ(camera.Sets(), QStringList({"procamp 0 128 2", "procamp 1 128 2", "procamp 2 128 2", "procamp 3 128 2",
                                          "procamp 5 128 2", "procamp 7 4600 1", "camera 4 -6 1"}));
    for (const RowIds &row : {WhiteBalance, Exposure}) {
        EXPECT_FALSE(page->Enabled(row.slider));
        EXPECT_TRUE(page->Enabled(row.autoBox));
        EXPECT_TRUE(page->Checked(row.autoBox));
    }
    EXPECT_TRUE(page->Enabled(Hue.slider));
    EXPECT_TRUE(page->Enabled(Saturation.slider));
}

TEST_F(DeviceSettings, TheSheetsCancelRestoresStartValuesAndModes)
{
    camera.procAmp[0].mode = ModeAuto; // brightness automatic at start
    camera.procAmp[0].value = 100;
    Open();
    Scroll(*page, Brightness.slider, 30); // no: disabled
    Scroll(*page, Hue.slider, 10);
    Click(*page, WhiteBalance.autoBox); // manual
    Scroll(*page, WhiteBalance.slider, 3000);
    Click(*page, Exposure.autoBox); // manual
    // Moves brightness from 100 to its default of 128, so that Cancel has a difference to undo
    // there although the scroll above did nothing.
    Click(*page, 1189);
    camera.calls.clear();

    // Restoring does not compare first: contrast already stands at 128, its start value, and is
    // sent all the same.
    page->Send({dialogs::MessageKind::SheetCancel});
    // Brightness to gamma by hand, whatever their mode at the start; white
    // balance and exposure in theirs.
    EXPECT_EQ(camera.Sets(), QStringList({"procamp 0 100 2", "procamp 1 128 2", "procamp 2 128 2", "procamp 3 128 2",
                                          "procamp 4 128 2", "procamp 5 128 2", "procamp 7 4600 1", "camera 4 -6 1"}));
    EXPECT_EQ(camera.procAmp[0].mode, ModeManual);
    EXPECT_TRUE(page->Checked(WhiteBalance.autoBox));
    EXPECT_TRUE(page->Checked(Exposure.autoBox));
    EXPECT_TRUE(page->Checked(Brightness.autoBox));
    EXPECT_FALSE(page->Enabled(WhiteBalance.slider));
    EXPECT_EQ(page->Text(Brightness.value), "100");
}

} // namespace
} // namespace pages
