// The mapper's own Device Settings layout: what each row shows and what its
// controls send, and that every caption fits when the page is shown.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include "camera/pages/device_settings_page.h"
#include "camera/pages/testing/fake_bridge.h"
#include "camera/vfwext/device_settings_variant.h"
#include "platform/dialogs/dialog_view.h"
#include "platform/forms/testing.h"

namespace {

using dialogs::Click;
using dialogs::Scroll;
using pages::testing::FakeBridge;
using vfwext::VariantDeviceSettingsRows;
using vfwext::VariantDeviceSettingsTemplate;

class VariantPage : public ::testing::Test {
protected:
    VariantPage()
    {
        camera.cameraControl[4].mode = pages::ModeAuto; // exposure automatic
        camera.procAmp[7].mode = pages::ModeAuto;       // white balance automatic
        camera.procAmp[2].mode = pages::ModeAuto;       // hue automatic, with no box to show it
    }
    void Open()
    {
        page = std::make_unique<pages::DeviceSettingsPage>(
            camera, camera.Init(), QString(), VariantDeviceSettingsTemplate(), VariantDeviceSettingsRows());
        page->Send({dialogs::MessageKind::InitDialog});
        camera.calls.clear();
    }

    FakeBridge camera;
    std::unique_ptr<pages::DeviceSettingsPage> page;
};

bool HasControl(const dialogs::DialogTemplate &t, int id)
{
    for (const auto &c : t.controls)
        if (c.id == id)
            return true;
    return false;
}

TEST_F(VariantPage, EachRowShowsAndSendsItsProperty)
{
    Open();
    const struct {
        const char *label;
        int labelId, slider, valueBox, autoBox;
        const char *value;
        bool sliderEnabled, autoChecked;
        int scrollTo;      // where the slider is moved, after unchecking Auto when off
        QStringList sends; // what the row's controls send
    } cases[] = {
        {"Exposure", 1194, 0, 1208, 1215, "-6", false, true, 0, {}},
        {"White Balance", 1187, 1158, 1167, 1176, "4600", false, true, 3000, {"procamp 7 4600 2", "procamp 7 3000 2"}},
        {"Brightness", 1180, 1151, 1160, 0, "128", true, false, 10, {"procamp 0 10 2"}},
        {"Contrast", 1181, 1152, 1161, 0, "128", true, false, 11, {"procamp 1 11 2"}},
        {"Hue", 1182, 1153, 1162, 0, "128", true, false, 12, {"procamp 2 12 2"}}, // on whatever its mode
        {"Saturation", 1183, 1154, 1163, 0, "128", true, false, 13, {"procamp 3 13 2"}},
        {"Sharpness", 1184, 1155, 1164, 0, "128", true, false, 14, {"procamp 4 14 2"}},
        {"Gamma", 1185, 1156, 1165, 0, "128", true, false, 15, {"procamp 5 15 2"}},
    };
    const auto &t = VariantDeviceSettingsTemplate();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(page->Text(c.labelId), c.label);
        EXPECT_TRUE(page->Enabled(c.labelId));
        EXPECT_EQ(page->Text(c.valueBox), c.value);
        EXPECT_EQ(HasControl(t, c.autoBox), c.autoBox != 0);
        if (c.autoBox != 0) {
            EXPECT_TRUE(page->Enabled(c.autoBox));
            EXPECT_EQ(page->Checked(c.autoBox), c.autoChecked);
        }
        if (c.slider == 0)
            continue;
        EXPECT_EQ(page->Enabled(c.slider), c.sliderEnabled);
        camera.calls.clear();
        if (!c.sliderEnabled) {
            ASSERT_TRUE(Click(*page, c.autoBox));
        }
        ASSERT_TRUE(Scroll(*page, c.slider, c.scrollTo));
        EXPECT_EQ(camera.Sets(), c.sends);
        EXPECT_EQ(page->Text(c.valueBox), QString::number(c.scrollTo));
    }
    // Neither the TWAIN page's exposure slider nor the other Auto boxes.
    for (int id : {1201, 1169, 1170, 1171, 1172, 1173, 1174})
        EXPECT_FALSE(HasControl(t, id)) << id;
    // Exposure's row has slider id 0; a scroll from a nameless control is no row's.
    camera.calls.clear();
    page->Send({dialogs::MessageKind::HScroll, 0, 0});
    EXPECT_TRUE(camera.Sets().isEmpty());
}

TEST_F(VariantPage, ExposureWithoutASliderStillSwitchesSetsDefaultsAndRestores)
{
    camera.cameraControl[4].value = -9;
    Open();
    ASSERT_TRUE(Click(*page, 1215)); // manual
    EXPECT_EQ(camera.Sets(), QStringList({"camera 4 -9 2"}));
    EXPECT_EQ(page->Text(1208), "-9");

    camera.calls.clear();
    ASSERT_TRUE(Click(*page, 1189));
    EXPECT_EQ(camera.Sets(), QStringList({"procamp 0 128 2", "procamp 1 128 2", "procamp 2 128 2", "procamp 3 128 2",
                                          "procamp 4 128 2", "procamp 5 128 2", "procamp 7 4600 1", "camera 4 -6 1"}));
    EXPECT_EQ(page->Text(1208), "-6");
    EXPECT_TRUE(page->Checked(1215));

    camera.calls.clear();
    page->Send({dialogs::MessageKind::SheetCancel});
    // Brightness to gamma to their start values by hand (hue was automatic),
    // white balance and exposure in their start modes.
    EXPECT_EQ(camera.Sets(), QStringList({"procamp 0 128 2", "procamp 1 128 2", "procamp 2 128 2", "procamp 3 128 2",
                                          "procamp 4 128 2", "procamp 5 128 2", "procamp 7 4600 1", "camera 4 -9 1"}));
    EXPECT_EQ(page->Text(1208), "-9");
    EXPECT_TRUE(page->Checked(1215));
    EXPECT_FALSE(page->Enabled(1158));
}

TEST_F(VariantPage, ShownEveryCaptionFits)
{
    Open();
    dialogs::DialogView view(QStringLiteral("DeviceSettings"), *page);
    view.Show();
    QApplication::processEvents();
    EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(view), QStringList());
    // A picture to look at, when asked for.
    const QString folder = qEnvironmentVariable("RVCAMVX_SCREENS");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        EXPECT_TRUE(view.grab().save(folder + QStringLiteral("/vfw-device-settings.png")));
    }
    view.Unload();
}

} // namespace
