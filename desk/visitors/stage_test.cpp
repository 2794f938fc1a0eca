/*
 * Drives the capture setup window on simulated devices and checks the placement and conversion
 * helpers behind it. The window tests share a fixture that supplies a device list in a temporary
 * program folder, a clock that moves only when advanced, and scripted message boxes. After Open
 * they press the window's own buttons and read the outcome from its labels and from the capture
 * control. A box or dialog has to be announced before the press that brings it up. The tests at
 * the end need no window and run through tables of cases.
 */
#include "desk/visitors/stage.h"

#include "desk/visitors/capture_values.h"
#include "desk/visitors/visitor_windows.h"

#include "desk/common/window_catalog.h"
#include "platform/capture/choice_dialog.h"
#include "platform/capture/errors.h"
#include "platform/capture/simulated_device.h"
#include "platform/core/clock.h"
#include "platform/core/program_folder.h"
#include "platform/core/testing/error_of.h"
#include "platform/forms/testing.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using desk::Stage;
using forms::testing::Click;
using forms::testing::Type;

// Any fixed start would do, as the tests only count the time they advance from it.
const QDateTime Moment(QDate(2026, 12, 17), QTime(10, 0));

// Text and icon vary, while the title is the same for warnings and errors.
forms::testing::ExpectedBox Expected(const QString &text, int icon)
{
    forms::testing::ExpectedBox box;
    box.text = text;
    box.icon = icon;
    box.title = forms::ProductTitle;
    return box;
}

// Writes the common error box out in full, so a change to its wording shows up here. Error(13,
// "Type mismatch") expects "Error No. : 13" and, on the next line, "Description : Type mismatch".
forms::testing::ExpectedBox Error(long number, const QString &description)
{
    return Expected(QString("Error No. : %1\nDescription : %2").arg(number).arg(description), forms::VbCritical);
}

// A program folder whose capture.ini lists two simulated devices: the first
// with every dialog, the second with none.
class StageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A value left in the environment would take the place of the device list written below.
        qunsetenv("CALVANE_CAPTURE_DEVICES");
        core::SetProgramFolder(program.path());
        QFile ini(program.filePath("capture.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The part after the colon names the section that describes the second device. Its missing
        // dialogs and its overlay are what ConnectAndDisconnectFollowTheConnectedDevice later
        // reads as "x----".
        ini.write("[Capture]\nDevices = simulated, simulated:door\n"
                  "[door]\nName = Door Camera\nVersion = 2.0\nSizes = 320x240\nDialogs = none\nOverlay = yes\n");
        // Closed here so that the text is on disk before a window reads it.
        ini.close();
    }
    // The program folder is set for the whole process, whereas the temporary directory goes with
    // the fixture, so the setting must not outlive it.
    void TearDown() override { core::SetProgramFolder({}); }
    // Kept out of SetUp so that a test can change the environment before the window loads and
    // reads its devices.
    void Open()
    {
        stage = std::make_unique<Stage>();
        stage->Show();
    }
    QString File(const QString &name) const { return files.filePath(name); }
    // One character for each box in the order overlay, source, format, display, palettes: "-xx--"
    // means a source and a format dialog and nothing else.
    QString Capabilities() const
    {
        QString s;
        for (const forms::CheckBox *b : {&stage->ChkOverLay, &stage->ChkDlgVideoSource, &stage->ChkDlgVideoFormat,
                                         &stage->ChkDlgVideoDisplay, &stage->ChkDriverSuppPal})
            s += b->Value() ? 'x' : '-';
        return s;
    }
    // One character for each button in the order format, source, display, compression, capture:
    // "xx-xx" has only the display button off.
    QString DialogButtons() const
    {
        QString s;
        for (const forms::CommandButton *b :
             {&stage->CmdFormat, &stage->CmdSource, &stage->CmdDisplay, &stage->CmdCompress, &stage->CmdCap})
            s += b->Enabled() ? 'x' : '-';
        return s;
    }
    // Joins frames, dropped frames, samples and milliseconds, so "30/0/22050/2000" checks four
    // labels at once.
    QString Counters() const
    {
        return QStringList{stage->LblFrames.Caption(), stage->LblFrmDrop.Caption(), stage->LblSamples.Caption(),
                           stage->LblTime.Caption()}
            .join('/');
    }
    static void Meanwhile(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }

    core::testing::FixedClock clock{Moment};
    QTemporaryDir program, files;
    forms::testing::ScriptedMessageBoxes boxes;
    // Declared last and so destroyed first, while the clock, the folders and the scripted boxes
    // still exist.
    std::unique_ptr<Stage> stage;
};

// Opening fills the fields from a capture control that nobody has changed yet, so the figures
// expected here are its design values.
TEST_F(StageTest, OpensOnTheDevicesAndTheCaptureWindowsDesignValues)
{
    Open();
    EXPECT_EQ(stage->Caption(), "Video Display Setup");
    ASSERT_EQ(stage->Combo1.ListCount(), 2);
    EXPECT_EQ(stage->Combo1.List(1), "Door Camera");
    EXPECT_EQ(stage->Combo1.ListIndex(), 0);
    EXPECT_EQ(stage->CmdPreview.Caption(), "Preview On");
    EXPECT_EQ(stage->EdtFile.Text(), desk::TemporaryFile("test.jpg"));
    EXPECT_EQ(QStringList({stage->EdtChrom.Text(), stage->EdtLum.Text(), stage->EdtInterval.Text(),
                           stage->EdtCapLeft.Text(), stage->EdtRate.Text(), stage->EdtLimit.Text()}),
              QStringList({"30", "24", "30000", "0", "15", "0"}));
    // Both boxes are ticked, 1 + 1.
    EXPECT_EQ(stage->ChkYield.Value() + stage->ChkAudio.Value(), 2);
    EXPECT_EQ(stage->ComboAttrib.ListCount(), 12);
    EXPECT_EQ(stage->ComboAttrib.Text(), "11.025 Khz, 8 Bit, Mono");
    EXPECT_TRUE(stage->Capture_Frames.Checked());
    EXPECT_FALSE(stage->Capture_Streams.Checked());
    EXPECT_TRUE(stage->FrmOptions.Visible());
    EXPECT_FALSE(stage->StrmOptions.Visible());
    // Nothing is connected yet, so all five are off, while the three buttons checked next can
    // already be used.
    EXPECT_EQ(DialogButtons(), "-----");
    EXPECT_TRUE(stage->CmdConnect.Enabled() && stage->CmdPreview.Enabled() && stage->CmdCapFN.Enabled());
    EXPECT_FALSE(stage->capForm().isVisible()); // loaded, hidden
    EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(*stage), QStringList());
    EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(stage->capForm()), QStringList());
}

// Goes through connect, disconnect, a second device with other capabilities and a device that
// disappears, because each step could leave buttons or ticks behind from the one before.
TEST_F(StageTest, ConnectAndDisconnectFollowTheConnectedDevice)
{
    Open();
    stage->Combo1.SetListIndex(0);
    Click(stage->CmdConnect);
    EXPECT_EQ(stage->Capture1().DeviceIndex(), 0);
    EXPECT_EQ(stage->DevIndex.Caption(), "0 ");
    EXPECT_EQ(stage->LblDevName.Caption(), "Simulated Camera ");
    EXPECT_EQ(stage->LblDevVersion.Caption(), "1.0 ");
    // This device reports no display dialog, so the fourth box is empty and the third button below
    // stays off.
    EXPECT_EQ(Capabilities(), "-xx--");
    EXPECT_EQ(DialogButtons(), "xx-xx");
    EXPECT_EQ(stage->CmdConnect.Caption(), "Disconnect");
    EXPECT_TRUE(stage->capForm().isVisible());

    Click(stage->CmdConnect);
    EXPECT_LT(stage->Capture1().DeviceIndex(), 0);
    EXPECT_EQ(stage->CmdConnect.Caption(), "Connect");
    EXPECT_EQ(DialogButtons(), "-----");
    // Preview is a setting of the control and does not depend on a connection, so its button stays
    // on.
    EXPECT_TRUE(stage->CmdPreview.Enabled());
    EXPECT_FALSE(stage->capForm().isVisible());

    // A device without a source dialog after one with it.
    stage->Combo1.SetListIndex(1);
    Click(stage->CmdConnect);
    // Compression and capture come on with any device, while the other three buttons follow the
    // capabilities. That is why "x----" here goes with "---xx" below.
    EXPECT_EQ(Capabilities(), "x----");
    EXPECT_EQ(DialogButtons(), "---xx");
    EXPECT_EQ(stage->LblDevName.Caption(), "Door Camera ");

    // The device goes away: the button still reads "Disconnect", but a press
    // connects, as nothing is connected.
    capture::testing::UnplugSimulatedDevices();
    EXPECT_LT(stage->Capture1().DeviceIndex(), 0);
    EXPECT_TRUE(stage->LblStatus.Caption().startsWith("The capture device went away"));
    EXPECT_EQ(stage->CmdConnect.Caption(), "Disconnect");
    Click(stage->CmdConnect);
    // The list still stands on its second row, so the press connects device 1 again.
    EXPECT_EQ(stage->Capture1().DeviceIndex(), 1);
}

// Without a device the press on Connect ends at the warning, whereas the preview switch goes
// straight to the control and works both ways.
TEST_F(StageTest, WithoutDevicesConnectSaysSoAndPreviewStillSwitches)
{
    // Has to precede Open, as the list is filled while the window loads.
    qputenv("CALVANE_CAPTURE_DEVICES", "");
    Open();
    EXPECT_EQ(stage->Combo1.List(0), "No Capture Devices");
    boxes.Expect(Expected("No MCI capture devices are installed on this system", forms::VbExclamation));
    Click(stage->CmdConnect);
    EXPECT_EQ(stage->CmdConnect.Caption(), "Connect");
    Click(stage->CmdPreview);
    EXPECT_TRUE(stage->Capture1().Preview());
    EXPECT_EQ(stage->CmdPreview.Caption(), "Preview Off");
    Click(stage->CmdPreview);
    EXPECT_FALSE(stage->Capture1().Preview());
    EXPECT_EQ(stage->CmdPreview.Caption(), "Preview On");
    // The environment belongs to the process, so the change is taken back for the tests that
    // follow.
    qunsetenv("CALVANE_CAPTURE_DEVICES");
}

// Picking another format in the device's dialog has to resize the control and the window around it
// together.
TEST_F(StageTest, TheCaptureWindowFollowsAFormatChange)
{
    Open();
    Click(stage->CmdConnect);
    desk::CapForm &cap = stage->capForm();
    EXPECT_EQ(cap.Caption(), "Capture Window");
    // What the window adds around the control, measured before the change. The same amount is
    // expected afterwards, so only the control's share may shrink.
    const int extraWidth = cap.OuterWidth() - cap.Capture1.Width();
    // 640 pixels at 15 twips each make 9600.
    EXPECT_EQ(cap.Capture1.Width(), 640 * 15);
    // In place before the click, because the dialog opens and is answered while the click is still
    // running.
    forms::testing::ScriptedWindows windows;
    windows.On("VideoFormatDialog", [](forms::Window &dialog) {
        auto &d = static_cast<capture::ChoiceDialog &>(dialog);
        d.cboChoice.SetListIndex(2); // 160 x 120
        Click(d.cmdOK);
    });
    Click(stage->CmdFormat);
    // The click has returned and the new size is in effect: 160 * 15 = 2400.
    EXPECT_EQ(cap.Capture1.Width(), 160 * 15);
    EXPECT_EQ(cap.OuterWidth(), 160 * 15 + extraWidth);
    EXPECT_EQ(cap.OuterHeight() - cap.Capture1.Height(), cap.OuterHeight() - 120 * 15);
    EXPECT_FALSE(stage->CmdDisplay.Enabled()); // the device has no display dialog
}

// Three rounds on one window: text that is no number, then good values, then a number the control
// itself refuses.
TEST_F(StageTest, SetCaptureValuesStopsAtTheFirstBadNumber)
{
    Open();
    // Switches to stream mode through the menu item's handler, as ChooseMode is private.
    stage->Capture_Streams.Click();
    stage->EdtChrom.SetText("40");
    stage->ChkAudio.SetValue(0);
    stage->ChkYield.SetValue(0);
    stage->EdtRate.SetText("fast");
    stage->EdtLimit.SetText("9");
    // Changed as well, though it comes last in the order: the first round must not get this far
    // and the second must apply it.
    stage->ComboAttrib.SetListIndex(7);
    boxes.Expect(Error(13, "Type mismatch"));
    EXPECT_FALSE(stage->SetCaptureValues());
    capture::CaptureBox &c = stage->Capture1();
    EXPECT_EQ(c.ChromFactor(), 40); // before the bad field
    EXPECT_FALSE(c.CaptureAudio());
    EXPECT_FALSE(c.BackgroundCapture());
    EXPECT_EQ(c.FrameRate(), 15); // the bad field and after: as they were
    EXPECT_EQ(c.TimeLimit(), 0);
    // Row 7 would set 22050, so the old rate shows that the audio step did not run.
    EXPECT_EQ(c.AudioSamplesPerSecond(), 11025);

    // Blanks around a number do no harm; the text converts to 30.
    stage->EdtRate.SetText(" 30 ");
    EXPECT_TRUE(stage->SetCaptureValues());
    EXPECT_EQ(c.FrameRate(), 30);
    EXPECT_EQ(c.TimeLimit(), 9);
    // Row 7 stands for 22.050 kHz, stereo, 16 bit, listed here as rate, channels and bits.
    EXPECT_EQ(QList<int>({c.AudioSamplesPerSecond(), c.AudioChannels(), c.AudioBitsPerSample()}),
              QList<int>({22050, 2, 16}));

    stage->EdtInterval.SetText("500"); // a number the control refuses
    // Number 380 instead of 13: the text converts, and it is the control that turns the value
    // down.
    boxes.Expect(Error(380, "Invalid property value"));
    EXPECT_FALSE(stage->SetCaptureValues());
    // The refused value leaves the earlier interval in place.
    EXPECT_EQ(c.Interval(), 30000);
}

// Follows a file name from the dialog into the text box, from there into the control and at last
// to the disk.
TEST_F(StageTest, AStillGoesToTheFileChosenInTheSaveDialog)
{
    Open();
    Click(stage->CmdConnect);
    forms::testing::ScriptedDialogs dialogs;
    // The second argument is the answer the scripted dialog gives, not something it is checked
    // against.
    forms::testing::ExpectedDialog save{forms::testing::DialogKind::SaveFile, File("shot.jpg")};
    save.filter = "All Supported Types|*.bmp;*.jpg;*.pic|BMP Files|*.bmp|JPEG Files|*.jpg|ePIC Files|*.pic";
    save.defaultExt = "jpg";
    dialogs.Expect(save);
    Click(stage->CmdCapFN);
    // The dialog opens in the folder of the name that stood in the box when the button was
    // pressed.
    EXPECT_EQ(dialogs.Shown().at(0).request.initialDir, QFileInfo(desk::TemporaryFile("test.jpg")).path());
    EXPECT_EQ(stage->EdtFile.Text(), File("shot.jpg"));
    Type(stage->EdtCaption, " at the door");
    // The press stores the fields before it takes the frame, so the chosen name reaches the
    // control in time without a separate step.
    Click(stage->CmdCap);
    // A picture that loads proves more than that a file of this name exists.
    EXPECT_FALSE(QImage(File("shot.jpg"), "jpg").isNull());
    EXPECT_EQ(stage->Capture1().FrameFileName(), File("shot.jpg"));

    // A kind it cannot write: the common box, and no file.
    stage->EdtFile.SetText(File("shot.pic"));
    // Storing the name succeeds and only the capture fails, so a single box is expected.
    boxes.Expect(Error(capture::errors::FileNotWritten, "Cannot write the frame file " + File("shot.pic") +
                                                            ": pictures of this kind cannot be written"));
    Click(stage->CmdCap);
    EXPECT_FALSE(QFile::exists(File("shot.pic")));
}

// The capture works from the clock: advancing it by a second has to produce a second's worth of
// frames, and passing the limit has to end the stream without a press.
TEST_F(StageTest, ABackgroundStreamRunsUntilEndCapture)
{
    Open();
    Click(stage->CmdConnect);
    stage->Capture_Streams.Click();
    EXPECT_EQ(stage->CmdCap.Caption(), "Capture Stream");
    EXPECT_EQ(stage->EdtFile.Text(), desk::TemporaryFile("test.avi"));
    EXPECT_TRUE(stage->StrmOptions.Visible());
    stage->EdtFile.SetText(File("clip.avi"));
    // Background capture is on by design, so together with this limit the stream can end in two
    // ways, by time or by button.
    stage->EdtLimit.SetText("2");
    Click(stage->CmdCap);
    EXPECT_EQ(stage->CmdCap.Caption(), "End Capture");
    clock.Advance(std::chrono::milliseconds(1000));
    // One second at the design rate of 15 frames a second.
    EXPECT_EQ(stage->LblFrames.Caption(), "15");
    EXPECT_TRUE(stage->LblStatus.Caption().startsWith("Captured 15 frames"));
    // Brings the total to 2500 ms, which is past the limit of 2000.
    clock.Advance(std::chrono::milliseconds(1500));
    // The end leaves the last statistics on the status line.
    EXPECT_FALSE(stage->Capture1().Capturing());
    EXPECT_TRUE(stage->LblStatus.Caption().startsWith("Captured"));
    // The end by time does not change the button, so one more press is needed to bring in the
    // totals.
    EXPECT_EQ(stage->CmdCap.Caption(), "End Capture");
    Click(stage->CmdCap);
    // Two seconds give 2 * 15 = 30 frames and 2 * 11025 = 22050 samples. The time is the limit of
    // 2000 ms, not the 2500 the clock has moved.
    EXPECT_EQ(Counters(), "30/0/22050/2000");
    EXPECT_EQ(stage->CmdCap.Caption(), "Capture Stream");
    EXPECT_TRUE(QFile::exists(File("clip.avi")));
}

// With background capture off and the limit at its design value of 0, nothing but the button can
// end this stream, and the press that started it is still running at that moment.
TEST_F(StageTest, AForegroundStreamWithoutALimitEndsFromItsButton)
{
    Open();
    Click(stage->CmdConnect);
    stage->Capture_Streams.Click();
    stage->EdtFile.SetText(File("clip.avi"));
    stage->ChkYield.SetValue(0);
    stage->ChkAudio.SetValue(0);
    // Later than the events the button lets run before the capture starts.
    QTimer::singleShot(50, qApp, [&] {
        // Runs from the event loop while the outer press waits in the start call. The inner press
        // finds "End Capture" on the button and therefore stops the stream.
        clock.Advance(std::chrono::milliseconds(1000));
        EXPECT_EQ(stage->CmdCap.Caption(), "End Capture");
        Click(stage->CmdCap);
    });
    // Comes back only after the timer's press has ended the capture, so the checks below see the
    // finished state.
    Click(stage->CmdCap);
    EXPECT_FALSE(stage->Capture1().Capturing());
    EXPECT_EQ(stage->CmdCap.Caption(), "Capture Stream");
    // Audio is off, hence no samples; the time is the 1000 ms by which the clock was advanced.
    EXPECT_EQ(Counters(), "16/0/0/1000");
}

// Raises the control's events by hand and with no device connected, to see which of them reach the
// counters and which only the status line.
TEST_F(StageTest, TheCaptureWindowPassesStatusesOn)
{
    Open();
    capture::CaptureBox &c = stage->Capture1();
    c.CaptureStatus(capture::StatusVideoStatistics, "Captured 0 frames");
    EXPECT_EQ(Counters(), "0/0/0/0");
    EXPECT_EQ(stage->LblStatus.Caption(), "Captured 0 frames");
    // The end of a capture must not overwrite the last statistics on the status line.
    c.CaptureStatus(capture::StatusCaptureEnd, "Capture end");
    EXPECT_EQ(stage->LblStatus.Caption(), "Captured 0 frames");
    // A mark that the control's own figures, all 0 here, would overwrite. As long as the 7 stands,
    // no status has refreshed the counters.
    stage->LblFrames.SetCaption("7");
    c.CaptureStatus(capture::StatusCaptureEnd, "Capture end");
    EXPECT_EQ(stage->LblFrames.Caption(), "7");
    // A status of another kind replaces the line but leaves the counters alone.
    c.CaptureStatus(100, "Another status");
    EXPECT_EQ(stage->LblStatus.Caption(), "Another status");
    EXPECT_EQ(stage->LblFrames.Caption(), "7");
    // Messages arrive through a second event and end on the same line.
    c.CaptureMessage(5, "A message");
    EXPECT_EQ(stage->LblStatus.Caption(), "A message");
}

TEST_F(StageTest, TheSaveDialogOpensInTheFilesFolderAndCancelKeepsIt)
{
    // Both slashes count as separators: "\temp\test.jpg" opens in "\temp" and
    // "/data/clips/test.avi" in "/data/clips", while the bare name "photo.jpg" gives no folder.
    // Kind 0 asks for a still and kind 1 for a stream. After a cancel the current text has to come
    // back.
    struct Case {
        QString current;
        int kind;
        QString answer;
        QString initialDir;
        QString filter;
        QString result;
    } cases[] = {
        {"\\temp\\test.jpg", 0, "\\temp\\shot.jpg", "\\temp", "All Supported", "\\temp\\shot.jpg"},
        {"photo.jpg", 0, "/elsewhere/photo.jpg", "", "All Supported", "/elsewhere/photo.jpg"},
        {"/data/clips/test.avi", 1, "", "/data/clips", "AVI File|*.avi", "/data/clips/test.avi"},
        {"", 1, "", "", "AVI File|*.avi", ""},
    };
    for (const Case &c : cases) {
        // Names the case in a failure message, as all of them share the same checks.
        SCOPED_TRACE(c.current.toStdString());
        forms::testing::ScriptedDialogs dialogs;
        forms::testing::ExpectedDialog save{forms::testing::DialogKind::SaveFile, c.answer};
        save.defaultExt = c.kind == 0 ? "jpg" : "avi";
        dialogs.Expect(save);
        EXPECT_EQ(desk::ShowCaptureSaveDialog(c.current, c.kind), c.result);
        // Stops the test here if no dialog was shown, because the lines below index the first one.
        ASSERT_EQ(dialogs.Shown().size(), 1u);
        EXPECT_EQ(dialogs.Shown()[0].request.initialDir, c.initialDir);
        // Only the beginning is compared; the full filter for stills is checked in
        // AStillGoesToTheFileChosenInTheSaveDialog.
        EXPECT_TRUE(dialogs.Shown()[0].request.filter.startsWith(c.filter));
        EXPECT_EQ(dialogs.Shown()[0].request.title, "");
    }
    // A long path comes back whole.
    const QString deep = "/" + QString("d").repeated(300) + "/clip.avi";
    // The path has 1 + 300 + 9 = 310 characters, more than the classic Windows limit of 260.
    forms::testing::ScriptedDialogs dialogs({{forms::testing::DialogKind::SaveFile, deep}});
    EXPECT_EQ(desk::ShowCaptureSaveDialog("x.avi", 1), deep);
}

// Unloads the same Stage object twice, first without and then with a connection in between. The
// lum factor tells whether the control is the old one or a new one.
TEST_F(StageTest, ExitTakesAShownCaptureWindowAlongAndKeepsOneNeverShown)
{
    Open();
    stage->EdtLum.SetText("60");
    EXPECT_TRUE(stage->SetCaptureValues());
    // No device was connected, so the capture window has been loaded but not shown, and it has to
    // survive this exit.
    stage->File_Exit.Click();
    EXPECT_FALSE(stage->IsLoaded());
    stage->Show();
    EXPECT_EQ(stage->EdtLum.Text(), "60"); // never shown: its control kept the value
    Click(stage->CmdConnect);
    desk::visitors::testing::Choose(stage->File_Exit);
    // The shown window is gone, so this reference builds a new one, and its control has no device
    // connected.
    EXPECT_LT(stage->capForm().Capture1.DeviceIndex(), 0);
    stage->Show();
    EXPECT_EQ(stage->EdtLum.Text(), "24"); // shown, it went with the setup window
    EXPECT_EQ(stage->CmdConnect.Caption(), "Connect");
}

// Opens the window by its name, the way a menu would, and twice, to see that the second call
// brings up no second window.
TEST_F(StageTest, TheMenuOpensOneInstanceModeless)
{
    desk::RegisterVisitorWindows();
    desk::OpenModeless("Stage");
    desk::OpenModeless("Stage");
    int stages = 0;
    // Counted among all top-level windows of the application, so a stray second window would be
    // found wherever it came from.
    for (QWidget *w : QApplication::topLevelWidgets())
        stages += w->objectName() == "Stage" && w->isVisible();
    EXPECT_EQ(stages, 1);
    // Window and catalog outlast a single test and are cleared for the ones that follow.
    desk::CloseModeless();
    desk::ClearWindowCatalog();
}

TEST(StagePlacement, SideBySideWithinTheScreen)
{
    // The first case needs no correction, the second only that of the stage. The third needs both:
    // the stage starts at 0 again and the capture window would start at 30000, beyond 28800. The
    // fourth adds up to exactly 17400 and pins the comparison as strictly greater.
    struct Case {
        int stageLeft, stageWidth, captureWidth, screenWidth;
        desk::StagePlacement expected;
    } cases[] = {
        {1500, 7800, 9600, 28800, {1500, 9300}},
        {15000, 7800, 9600, 28800, {0, 7800}}, // would run past the screen's right edge
        {0, 30000, 9600, 28800, {0, 0}},       // the capture window would start beyond it
        {0, 7800, 9600, 17400, {0, 7800}},     // exactly fits
    };
    for (const Case &c : cases) {
        const desk::StagePlacement got = desk::PlaceStage(c.stageLeft, c.stageWidth, c.captureWidth, c.screenWidth);
        EXPECT_EQ(got.stageLeft, c.expected.stageLeft);
        EXPECT_EQ(got.captureLeft, c.expected.captureLeft);
    }
}

// Halves go to the even neighbor, so 2.5 gives 2, 3.5 gives 4 and .5 gives 0. Blanks are accepted
// around a number but not inside it, and exponents are refused. Text that is no number raises
// error 13; a number past 2147483647, the largest 32-bit value, raises error 6.
TEST(CaptureValues, NumbersAsTheRunTimeConvertsThem)
{
    struct Case {
        const char *text;
        std::optional<int> value;
        long error;
    } cases[] = {
        {"15", 15, 0},
        {" -7 ", -7, 0},
        {"+3", 3, 0},
        {"2.5", 2, 0},
        {"3.5", 4, 0},
        {".5", 0, 0},
        {"", {}, 13},
        {"abc", {}, 13},
        {"1e3", {}, 13},
        {"12 3", {}, 13},
        {"2147483647", 2147483647, 0},
        {"2147483648", {}, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // A case with a value must convert to it; one without must raise the listed error number.
        if (c.value)
            EXPECT_EQ(desk::visitors::ToLong(c.text), *c.value);
        else
            EXPECT_EQ(core::testing::ErrorOf([&] { desk::visitors::ToLong(c.text); }), c.error);
    }
    // A value of 2 counts as set too, although the way back from true gives 1.
    EXPECT_TRUE(desk::visitors::ItoB(2));
    EXPECT_EQ(desk::visitors::BtoI(true), 1);
}

TEST(CaptureValues, TheAudioRowsCodeTheirFormat)
{
    const QStringList rows = desk::visitors::AudioRows();
    ASSERT_EQ(rows.size(), 12);
    // The rows tested fit an order by rate, then bits, then channels: row 7 = 1 * 4 + 1 * 2 + 1 is
    // the second rate with 16 bits in stereo, and row 9 = 2 * 4 + 0 * 2 + 1 the third rate with 8
    // bits in stereo.
    struct Case {
        int row;
        QString text;
        int samples, channels, bits;
    } cases[] = {
        {0, "11.025 Khz, 8 Bit, Mono", 11025, 1, 8},
        {7, "22.050 Khz, 16 Bit, Stereo", 22050, 2, 16},
        {9, "44.100 Khz, 8 Bit, Stereo", 44100, 2, 8},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rows[c.row], c.text);
        const auto format = desk::visitors::AudioRowFormat(c.row, c.text);
        // The rate is optional, and an empty one equals no number, so this also checks that a rate
        // was found.
        EXPECT_EQ(format.samplesPerSecond, c.samples);
        EXPECT_EQ(format.channels, c.channels);
        EXPECT_EQ(format.bitsPerSample, c.bits);
    }
    EXPECT_FALSE(desk::visitors::AudioRowFormat(0, " 11.025").samplesPerSecond); // blank first: no rate
    // Row 0 with its own text gives 11025 and here gives none, so the rate is read from the text
    // and not from the row number.
    EXPECT_FALSE(desk::visitors::AudioRowFormat(0, "11025").samplesPerSecond);
}

} // namespace
