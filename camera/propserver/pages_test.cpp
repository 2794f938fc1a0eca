// The server's three pages in the property frame, on the camera's
// simulated filter: rows from the filter's interfaces, changes sent at
// once and kept on cancel, the flicker page's restore on leaving, and the
// captions of a translated localisation file.

#include <cstring>

#include <QSlider>

#include "camera/propserver/page_templates.h"
#include "camera/propserver/testing/server_fixture.h"
#include "platform/filters/property_frame.h"
#include "platform/filters/property_frame_view.h"
#include "platform/forms/buttons.h"
#include "platform/forms/tab_strip.h"
#include "platform/forms/testing.h"
#include "platform/win32/fonts.h"
#include "platform/win32/testing/disk.h"

namespace {

using namespace propserver;
using namespace propserver::testing;
using filters::testing::testCameraState;

constexpr filters::RECT Place{0, 0, 400, 300};

// Puts the three pages in one property frame and shows them in a recording area, so that tests can
// look at the dialogs and at what reached the camera.
class FrameTest : public ServerTest {
protected:
    // The pages in this order: proc-amp, camera control, anti-flicker.
    filters::PropertyFrame &Frame()
    {
        // The frame opens at the first call, not in the constructor, so a test can set the
        // camera's state, count fonts or write a localisation file before the pages are connected.
        if (!frame_) {
            frame_ = std::make_unique<filters::PropertyFrame>(
                Filter().get(), std::vector<GUID>{CLSID_ProcAmpPage, CLSID_CameraControlPage, CLSID_AntiFlickerPage});
            EXPECT_EQ(frame_->Open(), com::S_OK);
        }
        return *frame_;
    }
    dialogs::DialogModel &ShowPage(int index)
    {
        // The dialog returned belongs to this activation. After moving to another page and back,
        // take the new reference instead of keeping the old one.
        EXPECT_EQ(Frame().ActivatePage(index, area_, Place), com::S_OK);
        return area_.Current();
    }
    // The flicker modes set on the camera, in order.
    std::vector<int32_t> FlickerSets() const
    {
        // Reads the modes back out of the raw requests. Each request starts with a KSPROPERTY; the
        // set and the flags single out flicker writes, so reads and the other properties are
        // passed over. The mode lies 28 bytes in, four past the 24-byte header. Copying with
        // memcpy avoids any demand on the buffer's alignment.
        std::vector<int32_t> modes;
        for (const auto &sent : camera_->Sent()) {
            KSPROPERTY property;
            std::memcpy(&property, sent.request.data(), sizeof property);
            if (property.Set == CLSID_CustomCameraProp && property.Flags == KSPROPERTY_TYPE_SET) {
                int32_t mode;
                std::memcpy(&mode, sent.request.data() + 28, sizeof mode);
                modes.push_back(mode);
            }
        }
        return modes;
    }
    // Drops the frame while the area and the base fixture's camera still exist, since closing
    // pages may still touch both.
    ~FrameTest() override { frame_.reset(); }

    RecordingArea area_;
    std::unique_ptr<filters::PropertyFrame> frame_;
};

TEST_F(FrameTest, TheProcAmpPageShowsTheFiltersPropertiesAndKeepsChangesOnCancel)
{
    ASSERT_EQ(Frame().Pages().size(), 3u);
    dialogs::DialogModel &page = ShowPage(0);
    EXPECT_TRUE(page.Enabled(1008)) << "brightness is served";
    // Slider position and text are both 128, so this range needs no offset.
    EXPECT_EQ(page.RangeMax(1008), 255);
    EXPECT_EQ(page.Position(1008), 128);
    EXPECT_EQ(page.Text(1016), "128");
    // 1015 is the slider of property 8, the last row; 1030 below is the Auto box of property 7.
    EXPECT_FALSE(page.Enabled(1015)) << "no backlight compensation here";
    EXPECT_TRUE(page.Enabled(1030)) << "white balance may be automatic";

    // Showing the page must not count as a change; only the scroll that follows may enable Apply.
    EXPECT_FALSE(Frame().ApplyEnabled());
    ASSERT_TRUE(dialogs::Scroll(page, 1008, 200, dialogs::SB_THUMBTRACK));
    EXPECT_EQ(testCameraState().brightness, 200) << "sent at once";
    EXPECT_TRUE(Frame().ApplyEnabled()) << "the page told its site";
    // Brightness has already gone to the camera, so cancelling only takes the dialog down and has
    // nothing to undo.
    Frame().Cancel();
    EXPECT_EQ(testCameraState().brightness, 200) << "cancel keeps it";
    EXPECT_TRUE(area_.dialogs.empty());
}

// An upright trackbar's scroll reaches the camera as a lying one's does.
TEST_F(FrameTest, BothScrollDirectionsSetTheProperty)
{
    dialogs::DialogModel &page = ShowPage(0);
    const struct {
        dialogs::MessageKind kind;
        int position;
    } cases[] = {{dialogs::MessageKind::HScroll, 90}, {dialogs::MessageKind::VScroll, 170}};
    for (const auto &c : cases) {
        // The message carries the scroll code but no position; the row reads the position from the
        // dialog, so it has to be set first.
        page.SetPosition(1008, c.position);
        EXPECT_TRUE(page.Send({c.kind, 1008, dialogs::SB_THUMBTRACK}));
        EXPECT_EQ(testCameraState().brightness, c.position);
    }
    EXPECT_TRUE(Frame().ApplyEnabled());
}

TEST_F(FrameTest, TheCameraControlPageReadsTheCameraAgainAtEachActivation)
{
    dialogs::DialogModel &first = ShowPage(1);
    // Slider ids here are 1047 plus the property: 1051 is property 4 and 1050 is property 3.
    EXPECT_TRUE(first.Enabled(1051)) << "exposure";
    EXPECT_FALSE(first.Enabled(1050)) << "no zoom";
    ShowPage(0);
    // Changed while the page is away. The new position shows only because activation builds its
    // rows afresh and reads the camera again.
    testCameraState().exposure = 1;
    EXPECT_EQ(ShowPage(1).Position(1051), 1);
}

TEST_F(FrameTest, LeavingTheFlickerPageWithoutApplyPutsBackTheModeReadAtOpening)
{
    // Mode 0 belongs to the 50 Hz button and mode 1 to the 60 Hz one. The click sends 1 at once,
    // and the cancel then sends the 0 read at opening, which gives the list 1, 0.
    testCameraState().custom = 0;
    dialogs::DialogModel &page = ShowPage(2);
    EXPECT_TRUE(page.Checked(IDC_FLICKER_50HZ));
    ASSERT_TRUE(dialogs::Click(page, IDC_FLICKER_60HZ));
    EXPECT_EQ(testCameraState().custom, 1);
    Frame().Cancel();
    EXPECT_EQ(FlickerSets(), (std::vector<int32_t>{1, 0}));
}

TEST_F(FrameTest, AfterApplyLeavingTheFlickerPageSendsTheAppliedMode)
{
    dialogs::DialogModel &page = ShowPage(2);
    ASSERT_TRUE(dialogs::Click(page, IDC_FLICKER_60HZ));
    // Apply sends the mode once more and makes it the one to restore, so leaving sends 1 again and
    // not the mode read at opening.
    EXPECT_EQ(Frame().ApplyPages(), com::S_OK);
    ShowPage(0);
    EXPECT_EQ(FlickerSets(), (std::vector<int32_t>{1, 1, 1})) << "click, apply, leave";
    // The outdoor command has no button; nothing is checked for it.
    dialogs::DialogModel &again = ShowPage(2);
    // The template holds no control with this id, so the command is sent to the dialog directly.
    // It still sets mode 2.
    again.Send({dialogs::MessageKind::Command, IDC_FLICKER_OUTDOOR, dialogs::BN_CLICKED});
    EXPECT_EQ(testCameraState().custom, 2);
}

TEST_F(FrameTest, AModeWithoutAButtonOrAFailedReadChecksNothing)
{
    // Mode 2 has no radio button, so a good read of it must leave both unchecked.
    testCameraState().custom = 2;
    dialogs::DialogModel &outdoor = ShowPage(2);
    EXPECT_FALSE(outdoor.Checked(IDC_FLICKER_50HZ));
    EXPECT_FALSE(outdoor.Checked(IDC_FLICKER_60HZ));
    ShowPage(0);
    // From here the camera's requests fail. The page still opens, but without a mode to show or to
    // put back.
    camera().failing = STATUS_DEVICE_REMOVED;
    dialogs::DialogModel &unread = ShowPage(2);
    EXPECT_FALSE(unread.Checked(IDC_FLICKER_50HZ) || unread.Checked(IDC_FLICKER_60HZ));
    // Counted after the failed activation, so any set that leaving the page adds would show as a
    // difference.
    const size_t sets = FlickerSets().size();
    ShowPage(0);
    EXPECT_EQ(FlickerSets().size(), sets) << "no mode held, none restored";
}

TEST_F(FrameTest, AnActivePageIsAControlParentAndStopsBeingOneWhenLeft)
{
    // The extended style WS_EX_CONTROLPARENT lets Windows' dialog navigation go into a child's
    // controls. It is expected on top of the template's plain WS_CHILD, which must stay unchanged.
    for (int index : {0, 1, 2}) {
        const dialogs::DialogModel &page = ShowPage(index);
        EXPECT_EQ(uint32_t(page.GetWindowLong(dialogs::GWL_STYLE)), dialogs::WS_CHILD) << index;
        EXPECT_EQ(uint32_t(page.GetWindowLong(dialogs::GWL_EXSTYLE)), dialogs::WS_EX_CONTROLPARENT) << index;
    }
    Frame().Close();
    // One entry for each dialog destroyed, in all three activations: the extended style must
    // already be 0 when the window goes.
    EXPECT_EQ(area_.exStylesAtDestroy, (std::vector<uint32_t>{0, 0, 0})) << "removed before the page goes";
}

TEST_F(FrameTest, OnlyTheFlickerPageShowsItsCaptionsInAFontOfItsOwnFromConnectionToDisconnection)
{
    // Taken before the first Frame call, because opening the frame connects the pages and the
    // flicker page makes its font then.
    const size_t before = win32::FontLedger::LiveFonts();
    Frame();
    EXPECT_EQ(win32::FontLedger::LiveFonts(), before + 1) << "made at connection";
    const dialogs::DialogModel &flicker = ShowPage(2);
    for (int id : {IDC_FLICKER_GROUP, IDC_FLICKER_50HZ, IDC_FLICKER_60HZ})
        EXPECT_TRUE(flicker.Font(id)) << id;
    for (int index : {0, 1}) {
        const dialogs::DialogModel &ranged = ShowPage(index);
        // The list serves both ranged pages: 1000 is a label of the first and 1040 of the second,
        // and an id the page lacks has no font either.
        for (int id : {1000, 1040, IDC_HEADER_VALUE, IDC_HEADER_AUTO})
            EXPECT_FALSE(ranged.Font(id)) << index << " " << id;
    }
    // Shown again, the flicker page sends the same font.
    EXPECT_TRUE(ShowPage(2).Font(IDC_FLICKER_GROUP));
    // The count has not moved through four activations, so showing a page makes no further font.
    EXPECT_EQ(win32::FontLedger::LiveFonts(), before + 1);
    Frame().Close();
    EXPECT_EQ(win32::FontLedger::LiveFonts(), before) << "deleted at disconnection";
}

TEST_F(FrameTest, TabMovesIntoTheActivePagesControls)
{
    filters::PropertyFrameView view(QStringLiteral("Desk camera Properties"), Frame());
    view.Show();
    // Presses Tab repeatedly and gathers the names of the controls reached. Forty is a bound and
    // not the number of stops; names met again are skipped, so going round more than once does no
    // harm.
    const auto stops = [&] {
        QStringList names; // each once
        for (int i = 0; i < 40; ++i) {
            forms::testing::PressKey(view, Qt::Key_Tab);
            if (view.ActiveControl() != nullptr && !names.contains(view.ActiveControl()->Name()))
                names << view.ActiveControl()->Name();
        }
        return names;
    };
    // The proc-amp page's enabled Auto box and its button, among the frame's own.
    const QStringList reached = stops();
    // A control's name is the letter c followed by its id. Both names can appear only if Tab goes
    // from the frame's own controls into the page's dialog.
    EXPECT_TRUE(reached.contains(QStringLiteral("c%1").arg(IDC_SET_DEFAULT))) << reached.join(' ').toStdString();
    EXPECT_TRUE(reached.contains(QStringLiteral("c1030"))) << reached.join(' ').toStdString();
    view.Unload();
}

TEST_F(FrameTest, ATranslatedLocalisationFileChangesTitlesAndCaptions)
{
    win32::testing::Disk disk;
    // Written before the first Frame call, which creates the pages and collects their titles. The
    // file holds three keys only, so the other captions have to come from the defaults.
    disk.Write(disk.drive / "WINDOWS" / "SYSTEM32" / "kn680vex.LOC",
               "[LOCALIZE_STR]\r\nLOC_ID_DeviceSettings=Bildeinstellungen\r\nLOC_ID_Brightness=Helligkeit\r\n"
               "LOC_ID_60HZ=60 Hertz\r\n");
    ASSERT_EQ(Frame().Pages().size(), 3u);
    EXPECT_EQ(Frame().Pages()[0].title, u"Bildeinstellungen");
    // This English default ends in an s, unlike the string resource used when no system folder can
    // be named.
    EXPECT_EQ(Frame().Pages()[1].title, u"Camera Controls") << "a key the file lacks: English";
    EXPECT_EQ(ShowPage(0).Text(1000), "Helligkeit");
    EXPECT_EQ(ShowPage(2).Text(IDC_FLICKER_60HZ), "60 Hertz");
}

TEST_F(FrameTest, TheFrameWindowShowsThePagesOnTabsAndEnablesApplyOnAChange)
{
    filters::PropertyFrameView view(QStringLiteral("Desk camera Properties"), Frame());
    view.Show();
    ASSERT_EQ(view.Tabs()->Tabs(), 3);
    EXPECT_EQ(view.Tabs()->TabCaption(0), "Video Proc Amp");
    EXPECT_EQ(view.Tabs()->TabCaption(2), "Anti Flicker");
    EXPECT_FALSE(view.ApplyButton()->Enabled());
    // The cast gives null if the row's widget is not a real QSlider, and the assertion below stops
    // the test before it is used.
    auto *brightness = qobject_cast<QSlider *>(view.Widget(1008));
    ASSERT_NE(brightness, nullptr);
    // One step up takes the brightness from 128 to 129, through the widget, the dialog's scroll
    // message and the row's Send.
    brightness->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(testCameraState().brightness, 129) << "a line step reaches the camera";
    EXPECT_TRUE(view.ApplyButton()->Enabled());
    for (int tab = 0; tab < 3; ++tab) {
        // Choosing a tab has to activate the matching page in the frame, and each page's captions
        // must fit at the size the view gives them.
        view.Tabs()->SetTab(tab);
        EXPECT_EQ(Frame().Active(), tab);
        EXPECT_TRUE(forms::testing::CaptionsThatDoNotFit(view).isEmpty()) << "tab " << tab;
    }
    view.Unload();
}

} // namespace
