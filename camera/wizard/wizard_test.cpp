/*
 * Plays the wizard's host without windows: the fixture starts it on a command line, runs its
 * posted messages and sends its timers by hand, so no test waits in real time. Simulated cameras
 * decide whether a bind or a request succeeds, fake graphs record what is built and called, and
 * scripted message boxes give the user's answers. Most steps take effect only in the next Loop(),
 * because the start, graph events and the quit are posted. The last two tests attach real windows
 * and let Qt's event loop do that work.
 */
#include "camera/wizard/wizard.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "camera/wizard/run_value.h"
#include "camera/wizard/testing/fake_graph.h"
#include "camera/wizard/testing/installed_cameras.h"
#include "camera/wizard/testing/test_resources.h"
#include "camera/wizard/wizard_windows.h"
#include "platform/dialogs/dialog_view.h"
#include "platform/filters/testing/simulated_camera.h"
#include "platform/filters/testing/test_camera.h"
#include "platform/forms/testing.h"
#include "platform/win32/registry.h"

namespace wizard {
namespace {

using dialogs::Message;
using dialogs::MessageKind;
using forms::testing::ExpectedBox;

// The space in the path matters: the Run value tests expect the path in quotes with /d:N after
// them.
constexpr const char *Program = "C:\\Program Files\\Orvanta\\RvcamCf.exe";
const QString LostText = testing::TestResources().String(IDS_CAMERA_LOST);
const QString MissingText = testing::TestResources().String(IDS_NO_CAMERA);

// One camera installed and plugged in, its filter answering as our test
// camera; the Run key there; the wizard over test resources and graphs.
class WizardTest : public kernel::testing::KernelTest {
protected:
    // RunValue opens the Run key but does not create it, so it is made here. The camera state is
    // shared between tests and has to be reset for each.
    WizardTest()
    {
        filters::testing::ResetTestCamera();
        machine().Registry().CreateKey("Machine\\" + std::string(RunKey));
        installed_.Install("USB\\VID_F1C7&PID_401A\\1", {"USB\\VID_F1C7&PID_401A"}, "Halo", "Orvanta WebCam Halo",
                           true);
    }
    // This body runs before the members are destroyed, so wizard_ may still exist here: registry
    // keys must be closed after use, not left for the wizard's destructor.
    ~WizardTest() override { EXPECT_EQ(win32::RegistryLedger::OpenKeys(), 0u); }

    filters::testing::SimulatedCamera &Camera(const char16_t *name = u"Orvanta WebCam Halo")
    {
        return cameras_.Add(name, filters::testing::TestCameraAnswer());
    }
    // The new wizard is built before the assignment destroys the previous one, and Notify is set
    // before Start so that the events of Start are recorded too. events_ keeps growing over
    // several launches in one test, so tests look at its back. The metrics differ in x and y (4
    // and 3) to show up swapped axes.
    Wizard &Launch(const char *commandLine)
    {
        wizard_ = std::make_unique<Wizard>(Services{loader_.Loader(), graphs_.Factory(), Program, {4, 3}});
        wizard_->Notify = [this](Wizard::Event e) { events_.push_back(e); };
        started_ = wizard_->Start(commandLine);
        return *wizard_;
    }
    // What the message loop does with the posted messages.
    void Loop() { wizard_->RunPosted(); }
    bool HasRunValue() { return RunValue() != ""; }
    // A missing key, a missing value and a failed read all give an empty string, so HasRunValue
    // cannot tell them apart.
    static std::string RunValue()
    {
        HKEY key = nullptr;
        if (win32::RegOpenKeyExA(win32::HKEY_LOCAL_MACHINE, RunKey, 0, KEY_READ, &key) != win32::ERROR_SUCCESS)
            return {};
        char text[300] = {};
        // One byte less than the zeroed buffer, so the text ends in a null even if the stored data
        // has none. A longer value fails the read and counts as absent.
        DWORD size = sizeof text - 1;
        const LONG read = win32::RegQueryValueExA(key, "RvcamCf.exe Config", nullptr, nullptr,
                                                  reinterpret_cast<BYTE *>(text), &size);
        win32::RegCloseKey(key);
        return read == win32::ERROR_SUCCESS ? text : "";
    }
    // Binding is made to fail before the event is raised, so the rebinding that follows finds the
    // camera away. The loss itself is handled in the next Loop(); a test can still set bindFails
    // back before that.
    void LoseDevice(filters::testing::SimulatedCamera &c)
    {
        c.bindFails = true;
        graphs_.Raise(filters::EC_DEVICE_LOST);
    }

    testing::InstalledCameras installed_{machine()};
    filters::testing::SimulatedCameras cameras_;
    testing::TestLoader loader_;
    testing::FakeGraphs graphs_;
    forms::testing::ScriptedMessageBoxes boxes_;
    // Declared after the loader, cameras and graphs it uses, so it is destroyed before them.
    std::unique_ptr<Wizard> wizard_;
    std::vector<Wizard::Event> events_;
    int started_ = -1;
};

// Start stops before it touches the Run value or builds a graph. Ended() is already true, yet no
// Ended event is sent, so a host has to look at the result of Start.
TEST_F(WizardTest, WithoutItsResourceModuleTheProgramEndsWithOneAndShowsNothing)
{
    Camera();
    loader_.fails = true;
    SetRunValue(Program, 1);
    Wizard &w = Launch("/s /first");
    EXPECT_EQ(started_, 1);
    EXPECT_TRUE(w.Ended());
    EXPECT_EQ(w.Frame(), nullptr);
    EXPECT_TRUE(events_.empty());
    EXPECT_TRUE(graphs_.built.empty());
    EXPECT_TRUE(HasRunValue()) << "nothing else is done";
}

// Camera numbers 0 and 1 both bind the plain name; from 2 on the number is part of it, as in "Halo
// #2" for /D:2. The upper-case line shows that the case of options does not matter.
TEST_F(WizardTest, StartBindsTheNumberedCameraRunsThePreviewAndShowsThePage)
{
    const struct {
        const char *line;
        const char16_t *plugged;
        const char *bound;
    } cases[] = {
        {"", u"Orvanta WebCam Halo", "Orvanta WebCam Halo"},
        {"/d:1", u"Orvanta WebCam Halo", "Orvanta WebCam Halo"},
        {"/FIRST /D:2", u"Orvanta WebCam Halo #2", "Orvanta WebCam Halo #2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        filters::testing::SimulatedCameras cameras;
        cameras.Add(c.plugged, filters::testing::TestCameraAnswer());
        // Written anew for each case, since the launch before has deleted it and the check below
        // would otherwise prove nothing.
        SetRunValue(Program, 2);
        graphs_.calls.clear();
        Wizard &w = Launch(c.line);
        EXPECT_EQ(started_, 0);
        ASSERT_NE(w.Frame(), nullptr);
        EXPECT_EQ(w.Caption(), "Halo Setup");
        EXPECT_FALSE(HasRunValue()) << "deleted once the frame exists";
        EXPECT_EQ(w.Position(), 0);
        EXPECT_TRUE(w.HasPosted()) << "the start is posted";

        Loop();
        EXPECT_EQ(graphs_.built, std::vector<std::string>{c.bound});
        EXPECT_EQ(w.Position(), 1);
        ASSERT_NE(w.Page(), nullptr);
        EXPECT_TRUE(w.Connected());
        EXPECT_TRUE(w.Running());
        // The frame is shown last, after the page exists and the preview runs.
        EXPECT_EQ(events_.back(), Wizard::Event::FrameShown);
        EXPECT_FALSE(w.Ended());
        graphs_.built.clear();
        // The wizard has to go before this round's cameras do, and its graph with it.
        wizard_.reset();
        EXPECT_EQ(graphs_.live, 0);
    }
}

// The border is taken off on both sides: with metrics 4 and 3 a control of 200 by 150 gives
// "connect 4,3,192,144". The place is set while connecting, before the graph runs.
TEST_F(WizardTest, ThePreviewSitsInsideThePreviewControlByTheFrameMetrics)
{
    Camera();
    Wizard &w = Launch("");
    Loop();
    const dialogs::ControlTemplate *preview = w.Frame()->Template().Control(IDC_PREVIEW);
    const QSize size =
        dialogs::ToPixels(preview->rect, dialogs::BaseUnitsOf(dialogs::DialogFont(w.Frame()->Template()))).size();
    ASSERT_FALSE(graphs_.calls.empty());
    EXPECT_EQ(graphs_.calls[0],
              QStringLiteral("connect 4,3,%1,%2").arg(size.width() - 8).arg(size.height() - 6).toStdString());
    EXPECT_EQ(graphs_.calls[1], "run");
}

// With /s the start command is not posted by Start but by the timer, which stops itself after
// firing once. The frame already exists by then, as it owns the timer, but stays hidden until the
// wait box is gone.
TEST_F(WizardTest, TheWaitBoxShowsFiveSecondsBeforeTheFrame)
{
    Camera();
    Wizard &w = Launch("/s");
    ASSERT_NE(w.WaitBox(), nullptr);
    EXPECT_EQ(w.Frame()->Timers(), (std::map<int, int>{{TIMER_WAIT_BOX, 5000}}));
    EXPECT_FALSE(w.HasPosted());
    EXPECT_EQ(std::count(events_.begin(), events_.end(), Wizard::Event::FrameShown), 0);

    w.Frame()->Send({MessageKind::Timer, TIMER_WAIT_BOX});
    EXPECT_TRUE(w.Frame()->Timers().empty());
    Loop();
    EXPECT_EQ(w.WaitBox(), nullptr);
    EXPECT_NE(w.Page(), nullptr);
    EXPECT_EQ(events_.back(), Wizard::Event::FrameShown);
}

// With /first no box appears; the Run value gets the program and the camera number from the
// command line, 0 if none was given. Without /first the user is told and nothing is scheduled.
TEST_F(WizardTest, AMissingCameraIsReportedOrInFirstRunModeScheduledForTheNextLogon)
{
    const struct {
        const char *line;
        bool box;
        std::string runValue;
    } cases[] = {
        {"/first /d:2", false, "\"C:\\Program Files\\Orvanta\\RvcamCf.exe\" /d:2"},
        {"/s /first", false, "\"C:\\Program Files\\Orvanta\\RvcamCf.exe\" /d:0"},
        {"", true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // Fresh boxes for each case, so the count below covers this launch alone.
        forms::testing::ScriptedMessageBoxes boxes;
        if (c.box)
            boxes.Expect(
                {MissingText, forms::VbOK, forms::VbExclamation, forms::VbOKOnly, QStringLiteral("Halo Setup")});
        Wizard &w = Launch(c.line);
        // Only the /s case has the wait timer; the others have posted their start already.
        if (w.Frame()->Timers().count(TIMER_WAIT_BOX))
            w.Frame()->Send({MessageKind::Timer, TIMER_WAIT_BOX});
        Loop();
        EXPECT_TRUE(w.Ended());
        EXPECT_EQ(w.Page(), nullptr);
        EXPECT_EQ(w.WaitBox(), nullptr);
        // The last case starts with the value the second one left behind and expects it to be
        // gone.
        EXPECT_EQ(RunValue(), c.runValue);
        EXPECT_EQ(boxes.Shown().size(), c.box ? 1u : 0u);
    }
}

// A click sends 0 when the wizard holds 1, and 1 when it holds anything else: 2 goes to 1, then 0.
// The mode comes from what the wizard remembers, not from a new read. In the failed-read case the
// camera still holds 2 while the wizard holds 1, so the first click sends 0.
TEST_F(WizardTest, TheSwitchTogglesBetween50And60Hz)
{
    const struct {
        LONG cameraMode; // as the camera holds it
        bool readFails;
        LONG afterInit;
        LONG afterClick;
        LONG afterSecondClick;
    } cases[] = {
        {0, false, 0, 1, 0},  {1, false, 1, 0, 1}, {2, false, 2, 1, 0}, // outdoor: the first click sends 60 Hz
        {-1, false, 1, 0, 1}, {2, true, 1, 0, 1},                       // a failed read: 60 Hz, sent at once
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cameraMode);
        filters::testing::SimulatedCameras cameras;
        filters::testing::SimulatedCamera &halo = cameras.Add(u"Orvanta WebCam Halo",
                                                              filters::testing::TestCameraAnswer());
        filters::testing::testCameraState().custom = c.cameraMode;
        if (c.readFails)
            halo.failing = STATUS_UNSUCCESSFUL;
        Wizard &w = Launch("");
        Loop();
        ASSERT_NE(w.Page(), nullptr);
        EXPECT_EQ(w.FlickerMode(), c.afterInit);
        // The camera answers again before the clicks. Until here the failure also hit the set of
        // 60 Hz, yet the wizard took 1 as its mode.
        halo.failing.reset();
        // A get, and the set of 60 Hz after a failed or unknown mode.
        EXPECT_EQ(halo.Sent().size(), c.cameraMode == -1 || c.readFails ? 2u : 1u);

        EXPECT_TRUE(dialogs::Click(*w.Page(), IDC_FLICKER_SWITCH));
        EXPECT_EQ(filters::testing::testCameraState().custom, c.afterClick);
        dialogs::Click(*w.Page(), IDC_FLICKER_SWITCH);
        EXPECT_EQ(filters::testing::testCameraState().custom, c.afterSecondClick);
        EXPECT_FALSE(w.Page()->Checked(IDC_FLICKER_SWITCH)) << "the page leaves the switch alone";
        wizard_.reset();
    }
}

// The wizard's mode moves on even though the camera refused it, so the next click would send the
// other value.
TEST_F(WizardTest, AFailedFlickerRequestIsNotReported)
{
    filters::testing::SimulatedCamera &halo = Camera();
    Wizard &w = Launch("");
    Loop();
    halo.failing = STATUS_UNSUCCESSFUL;
    dialogs::Click(*w.Page(), IDC_FLICKER_SWITCH);
    EXPECT_EQ(w.FlickerMode(), 1) << "from the 50 Hz the camera had";
    EXPECT_TRUE(boxes_.Shown().empty());
    EXPECT_FALSE(w.Ended());
}

// The loss itself makes the first attempt in Loop(), and each timer makes one more. Failures one
// to three schedule 500, 1000 and 2000 ms without a box; the fourth attempt asks first, and after
// its failure the wait is 4000 ms.
TEST_F(WizardTest, FirstRunRebindsALostCameraThreeTimesSilentlyBackingOffThenAsks)
{
    filters::testing::SimulatedCamera &halo = Camera();
    Wizard &w = Launch("/first");
    Loop();
    ASSERT_TRUE(w.Running());
    LoseDevice(halo);
    Loop();
    EXPECT_FALSE(w.Running());
    EXPECT_EQ(w.Graph(), nullptr);
    EXPECT_EQ(graphs_.live, 0);
    const int delays[] = {500, 1000, 2000};
    for (int delay : delays) {
        EXPECT_EQ(w.Frame()->Timers(), (std::map<int, int>{{TIMER_REBIND, delay}}));
        EXPECT_TRUE(boxes_.Shown().empty());
        // The timer sent in this last round makes the fourth attempt, so its answer must be
        // scripted just before.
        if (delay == 2000)
            boxes_.Expect({LostText, forms::VbOK, forms::VbExclamation, forms::VbOKCancel});
        w.Frame()->Send({MessageKind::Timer, TIMER_REBIND});
    }
    EXPECT_EQ(graphs_.built.size(), 5u) << "the start, three silent attempts and the first asked";
    ASSERT_EQ(boxes_.Shown().size(), 1u) << "only the fourth attempt asked";
    EXPECT_EQ(boxes_.Shown()[0].text, LostText);
    EXPECT_EQ(boxes_.Shown()[0].buttons, forms::VbOKCancel);
    EXPECT_EQ(w.Frame()->Timers(), (std::map<int, int>{{TIMER_REBIND, 4000}})) << "OK, and still away";

    halo.bindFails = false;
    boxes_.Expect({LostText, forms::VbOK});
    w.Frame()->Send({MessageKind::Timer, TIMER_REBIND});
    EXPECT_TRUE(w.Running()) << "back";
    EXPECT_TRUE(w.Connected());
    EXPECT_TRUE(w.Frame()->Timers().empty());
    EXPECT_EQ(w.FriendlyName(), graphs_.built.back());

    LoseDevice(halo);
    // The camera is back before Loop() handles the loss, so the first silent attempt succeeds. Had
    // the count gone on, a third box would be shown.
    halo.bindFails = false;
    Loop();
    EXPECT_TRUE(w.Running()) << "a new loss starts the count again: silent";
    EXPECT_EQ(boxes_.Shown().size(), 2u);
}

// The box comes before the attempt: OK builds the second graph, which fails and sets the 500 ms
// timer; Cancel then builds none. The quit is posted, so the wizard is not ended until the next
// Loop().
TEST_F(WizardTest, WithoutFirstRunEveryAttemptAsksAndCancelEndsTheWizard)
{
    filters::testing::SimulatedCamera &halo = Camera();
    Wizard &w = Launch("");
    Loop();
    boxes_.Expect({LostText, forms::VbOK, forms::VbExclamation, forms::VbOKCancel, QStringLiteral("Halo Setup")});
    boxes_.Expect({LostText, forms::VbCancel});
    LoseDevice(halo);
    Loop();
    EXPECT_EQ(w.Frame()->Timers(), (std::map<int, int>{{TIMER_REBIND, 500}}));
    w.Frame()->Send({MessageKind::Timer, TIMER_REBIND});
    EXPECT_FALSE(w.Ended()) << "the quit is posted";
    Loop();
    EXPECT_TRUE(w.Ended());
    EXPECT_EQ(graphs_.built.size(), 2u) << "Cancel makes no attempt";
    EXPECT_EQ(graphs_.live, 0);
}

TEST_F(WizardTest, OnlyALossWhileRunningStartsRebinding)
{
    Camera();
    Wizard &w = Launch("");
    Loop();
    graphs_.Raise(0x01);
    graphs_.Raise(0x0D);
    Loop();
    EXPECT_TRUE(w.Running()) << "other events are skipped";
    EXPECT_EQ(graphs_.built.size(), 1u);
    // Destroyed before the calls are cleared; otherwise Launch would destroy it later and its
    // teardown could end up among the new wizard's calls.
    wizard_.reset();

    graphs_.runFails = true;
    graphs_.calls.clear();
    Wizard &stopped = Launch("");
    Loop();
    EXPECT_FALSE(stopped.Running());
    // The first call, the connect, is skipped.
    EXPECT_EQ(std::vector<std::string>(graphs_.calls.begin() + 1, graphs_.calls.end()),
              (std::vector<std::string>{"run", "stop"}))
        << "a failed run is stopped again";
    // A graph that never ran is kept and its loss ignored; the two graphs built are one for each
    // launch.
    graphs_.Raise(filters::EC_DEVICE_LOST);
    Loop();
    EXPECT_EQ(graphs_.built.size(), 2u) << "no rebinding";
    EXPECT_NE(stopped.Graph(), nullptr);
    EXPECT_TRUE(boxes_.Shown().empty());
}

// The commands go straight to the frame although both buttons are disabled, so the wizard itself
// must keep the position at 1 and not rebuild the page.
TEST_F(WizardTest, BackAndNextChangeNothingOnTheOnlyPage)
{
    Camera();
    Wizard &w = Launch("");
    Loop();
    const WizardDialog *page = w.Page();
    const size_t calls = graphs_.calls.size();
    for (int button : {IDC_BACK, IDC_NEXT})
        w.Frame()->Send({MessageKind::Command, button, dialogs::BN_CLICKED});
    EXPECT_EQ(w.Position(), 1);
    EXPECT_EQ(w.Page(), page);
    EXPECT_EQ(graphs_.calls.size(), calls) << "the graph was neither stopped nor run";
    EXPECT_FALSE(w.Frame()->Enabled(IDC_BACK));
    EXPECT_FALSE(w.Frame()->Enabled(IDC_NEXT));
}

// Both ways end the wizard at once, without a Loop(), unlike Cancel in the lost-camera box, which
// posts its quit.
TEST_F(WizardTest, CloseAndTheCloseBoxEndTheWizardAndFreeTheGraph)
{
    for (bool closeBox : {false, true}) {
        Camera();
        Wizard &w = Launch("");
        Loop();
        if (closeBox)
            w.Close();
        else
            EXPECT_TRUE(dialogs::Click(*w.Frame(), IDC_CLOSE));
        EXPECT_TRUE(w.Ended());
        EXPECT_EQ(w.Page(), nullptr);
        EXPECT_EQ(graphs_.live, 0);
        EXPECT_EQ(graphs_.calls.back(), "disconnect");
        EXPECT_EQ(events_.back(), Wizard::Event::Ended);
    }
}

// The windows as a user sees them.
TEST_F(WizardTest, TheWindowsShowTheFramePageAndPreviewWithCaptionsThatFit)
{
    Camera();
    wizard_ = std::make_unique<Wizard>(Services{loader_.Loader(), graphs_.Factory(), Program, {4, 3}});
    // Takes over Notify, so it must exist before Start or it would miss FrameCreated; that is why
    // Launch is not used here. As a local it is destroyed before wizard_, which its destructor
    // still uses.
    WizardWindows windows(*wizard_);
    bool ended = false;
    windows.Ended = [&] { ended = true; };
    ASSERT_EQ(wizard_->Start("/s"), 0);
    ASSERT_NE(windows.WaitBox(), nullptr);
    EXPECT_TRUE(windows.WaitBox()->isVisible());
    EXPECT_EQ(windows.WaitBox()->windowTitle(), QStringLiteral("Halo Setup"));
    EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(*windows.WaitBox()), QStringList());

    wizard_->Frame()->Send({MessageKind::Timer, TIMER_WAIT_BOX});
    // The timer only posted the start; the queued RunPosted call needs Qt's event loop to run.
    QApplication::processEvents();
    dialogs::DialogView *frame = windows.Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(windows.WaitBox(), nullptr);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Halo Setup"));
    EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(*frame), QStringList());
    QWidget *video = frame->Widget(IDC_PREVIEW)->findChild<QWidget *>(QStringLiteral("videoWindow"));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->geometry(), QRect(QPoint(4, 3), frame->Widget(IDC_PREVIEW)->size() - QSize(8, 6)));
    QWidget *toggle = frame->Widget(IDC_PAGE_HOST)->findChild<QWidget *>(QStringLiteral("c1010"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isVisible());

    frame->close();
    QApplication::processEvents();
    EXPECT_TRUE(ended) << "the close box ends the wizard";
    EXPECT_FALSE(frame->isVisible());
}

// Windows closed before the window thread ran what the wizard posted:
// the run is dropped with them.
TEST_F(WizardTest, APostedRunDoesNotOutliveTheWindows)
{
    Camera();
    wizard_ = std::make_unique<Wizard>(Services{loader_.Loader(), graphs_.Factory(), Program, {4, 3}});
    // On the heap, so that the windows can go while the wizard stays.
    auto windows = std::make_unique<WizardWindows>(*wizard_);
    ASSERT_EQ(wizard_->Start(""), 0);
    ASSERT_TRUE(wizard_->HasPosted()) << "the start command";
    // Takes the receiver of the queued call with it, and Qt drops the call. The command stays in
    // the wizard's own queue.
    windows.reset();
    QApplication::processEvents();
    EXPECT_TRUE(wizard_->HasPosted()) << "not run for windows that are gone";
    EXPECT_TRUE(graphs_.built.empty());
}

} // namespace
} // namespace wizard
