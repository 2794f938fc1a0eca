/*
 * Runs a setup window that edits a video capture control living in a second window, and tries the
 * settings with a frame or a stream capture. Loading reads the control into the fields and sets
 * the two windows side by side; SetCaptureValues carries the fields back, and a press of the
 * capture button runs it first. Access to the control goes through Capture1(), which builds the
 * capture window at the first reference. An error inside a Trapped block ends that block only, so
 * the statements after it still run.
 */
#include "desk/visitors/stage.h"

#include "desk/visitors/capture_values.h"

#include "desk/common/field_rows.h"
#include "desk/common/handler_trap.h"
#include "desk/common/prompts.h"
#include "desk/common/window_layout.h"

#include "platform/core/runtime_error.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/show.h"
#include "platform/forms/twips.h"
#include "platform/forms/wait_cursor.h"

#include <QCoreApplication>
#include <QScreen>
#include <QWindow>

namespace desk {

namespace {

using visitors::BtoI;
using visitors::ItoB;
using visitors::ToLong;

// Compared as well as shown: CmdCap_Click tells a start from a stop by whether the button bears
// exactly this text.
const QString CaptureStreamCaption = QStringLiteral("Capture Stream");
const QString EndCaptureCaption = QStringLiteral("End Capture");

// A check box that shows a value and takes no clicks.
void ShowOnly(forms::CheckBox &box)
{
    // Mouse events pass the box by, and without focus or a tab stop the keyboard does not reach it
    // either. Unlike a disabled box it is not grayed.
    box.widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
    box.widget()->setFocusPolicy(Qt::NoFocus);
    box.SetTabStop(false);
}

} // namespace

// Plain arithmetic on twips, kept apart from the window so that it can be tested without a screen.
// A stage at 15000, 7800 wide, with a capture window of 9600 on a screen of 28800 adds up to
// 32400, so the stage goes to 0 and the capture window to 7800.
StagePlacement PlaceStage(int stageLeft, int stageWidth, int captureWidth, int screenWidth)
{
    StagePlacement place{stageLeft, 0};
    // Strictly greater, so a pair that ends exactly at the edge stays: 0 + 7800 + 9600 on a screen
    // of 17400.
    if (place.stageLeft + stageWidth + captureWidth > screenWidth)
        place.stageLeft = 0;
    // Has to follow the correction above, as it builds on the final left edge.
    place.captureLeft = place.stageLeft + stageWidth;
    // Only the start is tested: a capture window that begins on the screen and runs past its right
    // edge stays beside the stage.
    if (place.captureLeft > screenWidth)
        place.captureLeft = 0;
    return place;
}

// Only wires the handlers. The lambdas reach the control when clicked, so constructing a Stage
// does not yet build the capture window.
Stage::Stage() : forms::Window(QStringLiteral("Stage"))
{
    SetCaption(QStringLiteral("Video Display Setup"));
    LayOut();
    File_Exit.Click = [this] { Unload(); };
    Capture_Frames.Click = [this] { ChooseMode(0); };
    Capture_Streams.Click = [this] { ChooseMode(1); };
    CmdConnect.Click = [this] { CmdConnect_Click(); };
    CmdPreview.Click = [this] { CmdPreview_Click(); };
    CmdFormat.Click = [this] { Trapped([this] { Capture1().ShowVideoFormatDialog(); }); };
    CmdSource.Click = [this] { Trapped([this] { Capture1().ShowVideoSourceDialog(); }); };
    CmdCompress.Click = [this] { Trapped([this] { Capture1().ShowVideoCompressionDialog(); }); };
    CmdCap.Click = [this] { CmdCap_Click(); };
    CmdCapFN.Click = [this] { CmdCapFN_Click(); };
    // A click here applies all the fields, not just this one. The result can be dropped because
    // Trapped has dealt with a failure by then.
    ChkAutoSave.Click = [this] { SetCaptureValues(); };
}

Stage::~Stage() = default;

// Works down the window in twips from below the menu bar. Each row starts at the top of the one
// before plus its height and a gap of 120, as in 1455 = 1335 + 120, so a changed frame height
// means a changed offset for the next row.
void Stage::LayOut()
{
    const int top = visitors::MenuBar::HeightTwips + 60;
    // The 6915 is the sum of the row offsets 1455, 1935, 975 and 2175, the status line's 255 and a
    // bottom margin of 120. It has to be adjusted with any of them.
    SetClientSize(7800, top + 6915);

    fraCommands.Move(120, top, 3735, 1335);
    lblDevice.Move(120, 300, 735, 255);
    Combo1.Move(900, 240, 2715, 315);
    SideBySide({&CmdConnect, &CmdPreview}, {900, 720, 1335, 375}, 1380);

    fraDevice.Move(3975, top, 3705, 1335);
    int y = 300;
    for (auto [caption, value] : {std::pair{&lblDevIndex, &DevIndex}, std::pair{&lblDevName, &LblDevName},
                                  std::pair{&lblDevVersion, &LblDevVersion}}) {
        caption->Move(120, y, 1335, 255);
        value->Move(1500, y, 2085, 255);
        y += 330;
    }

    const int row2 = top + 1455;
    fraCapabilities.Move(120, row2, 3735, 1815);
    // Five rows 285 apart: the last starts at 1440 and ends at 1695, inside the frame's height of
    // 1815.
    y = 300;
    for (auto [box, label] :
         {std::pair{&ChkOverLay, &lblOverLay}, std::pair{&ChkDlgVideoSource, &lblDlgVideoSource},
          std::pair{&ChkDlgVideoFormat, &lblDlgVideoFormat}, std::pair{&ChkDlgVideoDisplay, &lblDlgVideoDisplay},
          std::pair{&ChkDriverSuppPal, &lblDriverSuppPal}}) {
        box->Move(120, y, 255, 255);
        label->Move(420, y, 3195, 255);
        ShowOnly(*box);
        y += 285;
    }

    fraDialogs.Move(3975, row2, 3705, 1815);
    SideBySide({&CmdFormat, &CmdSource}, {120, 300, 1665, 375}, 1800);
    SideBySide({&CmdDisplay, &CmdCompress}, {120, 780, 1665, 375}, 1800);

    const int row3 = row2 + 1935;
    fraCapture.Move(120, row3, 7560, 855);
    EdtFile.Move(120, 330, 5055, 315);
    CmdCapFN.Move(5280, 330, 375, 315);
    CmdCap.Move(5760, 300, 1680, 375);

    const int row4 = row3 + 975;
    // Both frames take the same rectangle, which works because ChooseMode shows one and hides the
    // other.
    for (forms::Frame *options : {&FrmOptions, &StrmOptions})
        options->Move(120, row4, 7560, 2055);
    OneUnderAnother({&ChkProg, &ChkAutoSave, &ChkAutoInc}, {120, 300, 2175, 255}, 330);
    StackRows({{lblChrom, EdtChrom, 1095}, {lblLum, EdtLum, 1095}, {lblInterval, EdtInterval, 1095}}, 2400, 1335, 3780,
              300, 360);
    StackRows({{lblPass, EdtPass, 1215}, {lblCapLeft, EdtCapLeft, 1215}, {lblCapTop, EdtCapTop, 1215}}, 5040, 1095,
              6180, 300, 360);
    EdtPass.SetPasswordChar(QStringLiteral("*"));
    StackRows({{lblCaption, EdtCaption, 6135}}, 120, 1095, 1260, 1440, 0, 60);

    OneUnderAnother({&ChkAudio, &ChkYield}, {120, 300, 2175, 255}, 330);
    StackRows({{lblRate, EdtRate, 975}, {lblLimit, EdtLimit, 975}}, 2400, 1455, 3900, 300, 360);
    StackRows({{lblAttrib, ComboAttrib, 3255}}, 120, 1455, 1620, 1140, 0, 60);
    // The list has to keep the order of AudioRows, since SetCaptureValues passes the chosen index
    // on to AudioRowFormat together with the text.
    for (const QString &row : visitors::AudioRows())
        ComboAttrib.AddItem(row);
    y = 300;
    for (auto [caption, value] : {std::pair{&lblFrames, &LblFrames}, std::pair{&lblFrmDrop, &LblFrmDrop},
                                  std::pair{&lblSamples, &LblSamples}, std::pair{&lblTime, &LblTime}}) {
        caption->Move(5040, y, 1335, 255);
        value->Move(6420, y, 975, 255);
        y += 330;
    }

    LblStatus.Move(120, row4 + 2175, 7560, 255);
}

// The pointer is set before Load runs, so a call back into this method during the load finds the
// window instead of building another. After Form_Unload has dropped the window, the next call
// builds a new one with its design values.
CapForm &Stage::capForm()
{
    if (!capForm_) {
        capForm_ = std::make_unique<CapForm>(*this);
        capForm_->Load();
    }
    return *capForm_;
}

// The resets stand before the trapped block on purpose: an error while the devices are read skips
// the rest of that block, and the buttons, captions and option frames must be in their starting
// state even then.
void Stage::Form_Load()
{
    // Every opening starts as the window is designed.
    captureMode_ = 0;
    Capture_Frames.SetChecked(true);
    Capture_Streams.SetChecked(false);
    CmdConnect.SetCaption(QStringLiteral("Connect"));
    CmdCap.SetCaption(QStringLiteral("Capture Frame"));
    for (forms::CommandButton *b : {&CmdFormat, &CmdSource, &CmdDisplay, &CmdCompress, &CmdCap})
        b->SetEnabled(false);
    FrmOptions.SetVisible(true);
    StrmOptions.SetVisible(false);
    Trapped([this] {
        // Read from the control rather than reset, because a capture window that was never shown
        // outlives an unload and its preview may still be on.
        CmdPreview.SetCaption(Capture1().Preview() ? QStringLiteral("Preview Off") : QStringLiteral("Preview On"));
        Combo1.Clear();
        const int count = Capture1().DeviceCount();
        for (int i = 0; i < count; ++i)
            Combo1.AddItem(Capture1().DeviceName(i));
        // The placeholder gives SetListIndex(0) a row to select. CmdConnect_Click asks for the
        // device count itself, so the text is not taken for a device.
        if (count <= 0)
            Combo1.AddItem(QStringLiteral("No Capture Devices"));
        Combo1.SetListIndex(0);
        FillFields();
        Place();
    });
}

// Leaves the cancel argument alone, so this handler does not hold up a close.
void Stage::Form_Unload(int &)
{
    // A capture window that was shown belongs to this window and goes with
    // it; one never shown stays, with the values last given to its control.
    if (capFormShown_) {
        // The flag is cleared with the pointer; left set, it would make the next unload drop a
        // capture window that had not been shown.
        capForm_.reset();
        capFormShown_ = false;
    }
}

// Takes the frame file name without looking at the mode, which is right only because Form_Load has
// just set the mode to frames.
void Stage::FillFields()
{
    capture::CaptureBox &c = Capture1();
    EdtFile.SetText(c.FrameFileName());
    ChkProg.SetValue(BtoI(c.ProgressiveJpeg()));
    ChkAutoSave.SetValue(BtoI(c.AutoSave()));
    ChkAutoInc.SetValue(BtoI(c.AutoIncrement()));
    EdtChrom.SetText(QString::number(c.ChromFactor()));
    EdtLum.SetText(QString::number(c.LumFactor()));
    EdtPass.SetText(c.Password());
    EdtInterval.SetText(QString::number(c.Interval()));
    EdtCapLeft.SetText(QString::number(c.CaptionLeft()));
    EdtCapTop.SetText(QString::number(c.CaptionTop()));
    EdtCaption.SetText(c.Caption());
    ComboAttrib.SetListIndex(0);
    ChkAudio.SetValue(BtoI(c.CaptureAudio()));
    ChkYield.SetValue(BtoI(c.BackgroundCapture()));
    EdtRate.SetText(QString::number(c.FrameRate()));
    EdtLimit.SetText(QString::number(c.TimeLimit()));
}

// Qt measures in pixels and PlaceStage in twips, so values are converted on the way in and out.
// x(), frameGeometry() and move() all count the window frame, which keeps the borders of the two
// windows from overlapping. The capture window also takes over the stage's top.
void Stage::Place()
{
    const int screenWidth = forms::ToTwips(screen()->geometry().width());
    const StagePlacement place = PlaceStage(forms::ToTwips(x()), forms::ToTwips(frameGeometry().width()),
                                            capForm().OuterWidth(), screenWidth);
    move(forms::ToPixels(place.stageLeft), y());
    capForm().move(forms::ToPixels(place.captureLeft), y());
}

// Yields false when a step throws, as Trapped then returns its first argument. The order of the
// table is part of the behavior: with "fast" as the frame rate, the chrom factor is already
// applied while the time limit and the audio format keep their old values.
bool Stage::SetCaptureValues()
{
    capture::CaptureBox &c = Capture1();
    const std::function<void()> steps[] = {
        [&] { c.SetProgressiveJpeg(ItoB(ChkProg.Value())); },
        [&] { c.SetAutoSave(ItoB(ChkAutoSave.Value())); },
        [&] { c.SetAutoIncrement(ItoB(ChkAutoInc.Value())); },
        [&] { c.SetChromFactor(ToLong(EdtChrom.Text())); },
        [&] { c.SetLumFactor(ToLong(EdtLum.Text())); },
        [&] { c.SetInterval(ToLong(EdtInterval.Text())); },
        [&] { c.SetPassword(EdtPass.Text()); },
        [&] { c.SetCaptionLeft(ToLong(EdtCapLeft.Text())); },
        [&] { c.SetCaptionTop(ToLong(EdtCapTop.Text())); },
        [&] { c.SetCaption(EdtCaption.Text()); },
        [&] {
            // One text box serves two names. Only the current mode's name is written; the other
            // stays as the control has it.
            if (captureMode_ != 0)
                c.SetStreamFileName(EdtFile.Text());
            else
                c.SetFrameFileName(EdtFile.Text());
        },
        [&] { c.SetCaptureAudio(ItoB(ChkAudio.Value())); },
        [&] { c.SetBackgroundCapture(ItoB(ChkYield.Value())); },
        [&] { c.SetFrameRate(ToLong(EdtRate.Text())); },
        [&] { c.SetTimeLimit(ToLong(EdtLimit.Text())); },
        [&] {
            const int row = ComboAttrib.ListIndex();
            const visitors::RowFormat format = visitors::AudioRowFormat(row, ComboAttrib.Text());
            // A row text without a readable rate leaves the control's rate alone, while channels
            // and bits are set in either case.
            if (format.samplesPerSecond)
                c.SetAudioSamplesPerSecond(*format.samplesPerSecond);
            c.SetAudioChannels(format.channels);
            c.SetAudioBitsPerSample(format.bitsPerSample);
        },
    };
    return Trapped(false, [&] {
        for (const auto &step : steps)
            step();
        return true;
    });
}

// A negative DeviceIndex() means that nothing is connected; 0 is already a device. When a device
// goes away by itself the button keeps reading "Disconnect", and the next press connects.
void Stage::CmdConnect_Click()
{
    Trapped([this] {
        if (Capture1().DeviceCount() < 1) {
            Warn(QStringLiteral("No MCI capture devices are installed on this system"));
            return;
        }
        // Whether a device is connected decides, not the button's caption.
        if (Capture1().DeviceIndex() < 0)
            Connect();
        else
            Disconnect();
    });
}

// Runs inside the Trapped block of CmdConnect_Click, so an error from the control's Connect skips
// all that follows and the window keeps showing what it showed before.
void Stage::Connect()
{
    capture::CaptureBox &c = Capture1();
    // The list position serves as the device index, as Form_Load adds the devices in index order.
    const int index = Combo1.ListIndex();
    {
        // The inner block limits the wait cursor to the connecting itself.
        const forms::WaitCursor busy;
        c.Connect(index);
    }
    CmdPreview.SetEnabled(true);
    DevIndex.SetCaption(QString::number(c.DeviceIndex()) + u' ');
    LblDevName.SetCaption(c.DeviceName(index) + u' ');
    LblDevVersion.SetCaption(c.DeviceVersion(index) + u' ');
    CmdCap.SetEnabled(true);
    CmdCompress.SetEnabled(true);
    const struct {
        bool has;
        forms::CheckBox &box;
        forms::CommandButton *button;
    } capabilities[] = {
        {c.HasVideoDisplayDialog(), ChkDlgVideoDisplay, &CmdDisplay},
        {c.HasVideoFormatDialog(), ChkDlgVideoFormat, &CmdFormat},
        {c.HasVideoSourceDialog(), ChkDlgVideoSource, &CmdSource},
        {c.HasOverlay(), ChkOverLay, nullptr},
        {c.DriverSuppliesPalettes(), ChkDriverSuppPal, nullptr},
    };
    // Every box is set either way, so no tick remains from the device before. Overlay and palettes
    // open no dialog, hence their null buttons.
    for (const auto &cap : capabilities) {
        cap.box.SetValue(cap.has ? 1 : 0);
        if (cap.has && cap.button)
            cap.button->SetEnabled(true);
    }
    CmdConnect.SetCaption(QStringLiteral("Disconnect"));
    // Must come before the transient parent is set: a widget that was never shown may not have a
    // window handle yet.
    forms::ShowModeless(capForm());
    // Stays set through a Disconnect, so Form_Unload also drops a capture window that is hidden by
    // then.
    capFormShown_ = true;
    // Owned by this window: kept above it and treated as one with it.
    if (capForm().windowHandle() && windowHandle())
        capForm().windowHandle()->setTransientParent(windowHandle());
}

// The control goes first, so an error there leaves the buttons as for a connected device. The
// capture window is hidden, not dropped, and its control keeps the option values for the next
// connection.
void Stage::Disconnect()
{
    Capture1().Disconnect();
    CmdConnect.SetCaption(QStringLiteral("Connect"));
    for (forms::CommandButton *b : {&CmdCap, &CmdDisplay, &CmdFormat, &CmdCompress, &CmdSource})
        b->SetEnabled(false);
    capForm().Hide();
}

void Stage::CmdPreview_Click()
{
    Trapped([this] {
        // Taken from the control, not from the caption, and the caption changes only once the
        // control has accepted the switch.
        const bool on = !Capture1().Preview();
        Capture1().SetPreview(on);
        // The caption names the next action.
        CmdPreview.SetCaption(on ? QStringLiteral("Preview Off") : QStringLiteral("Preview On"));
    });
}

// The file box is refilled with the new mode's stored name. A name typed under the other mode is
// lost unless SetCaptureValues has stored it before.
void Stage::ChooseMode(int mode)
{
    captureMode_ = mode;
    const bool frames = mode == 0;
    CmdCap.SetCaption(frames ? QStringLiteral("Capture Frame") : CaptureStreamCaption);
    EdtFile.SetText(frames ? Capture1().FrameFileName() : Capture1().StreamFileName());
    FrmOptions.SetVisible(frames);
    StrmOptions.SetVisible(!frames);
    Capture_Frames.SetChecked(frames);
    Capture_Streams.SetChecked(!frames);
}

// Takes a frame in mode 0, starts a stream when the button reads "Capture Stream", and otherwise
// ends one. A background stream that reached its time limit leaves "End Capture" standing, and the
// press that follows brings in the final counters.
void Stage::CmdCap_Click()
{
    const forms::WaitCursor busy;
    // A value that will not apply is reported there; the capture goes on.
    SetCaptureValues();
    if (captureMode_ == 0) {
        Trapped([this] { Capture1().CaptureFrame(); });
        return;
    }
    if (CmdCap.Caption() == CaptureStreamCaption)
        return CaptureStream();
    // Trapped alone, so the counters and the caption are brought up to date even if stopping
    // fails.
    Trapped([this] { Capture1().StopStreamCapture(); });
    ShowCounters(Capture1().TotalFrames(), Capture1().FramesDropped(), Capture1().TotalSamples(),
                 Capture1().CaptureTime());
    CmdCap.SetCaption(CaptureStreamCaption);
}

// With background capture the button reads "End Capture" until pressed. Without it and with a
// limit of 5 the caption stays as it is; with a limit of 0 it reads "End Capture" while the start
// call runs and changes back afterwards.
void Stage::CaptureStream()
{
    capture::CaptureBox &c = Capture1();
    const bool background = c.BackgroundCapture();
    // A capture that nothing else would end can be ended from here too.
    const bool endless = !background && c.TimeLimit() == 0;
    if (background || endless) {
        CmdCap.SetCaption(EndCaptureCaption);
        // Lets the new caption be painted before the start call, which in the endless case does
        // not return until the capture is over.
        QCoreApplication::processEvents();
    }
    // Set only after the start call, so a background capture that failed to start also gets its
    // old caption back.
    bool started = false;
    Trapped([&] {
        c.StartStreamCapture();
        started = true;
    });
    // Without background capture the call came back when the capture ended.
    if (!started || !background)
        CmdCap.SetCaption(CaptureStreamCaption);
}

// A cancelled dialog gives back the text passed in. The control learns of a new name only at the
// next SetCaptureValues.
void Stage::CmdCapFN_Click() { EdtFile.SetText(ShowCaptureSaveDialog(EdtFile.Text(), captureMode_)); }

// Serves the capture window's reports during a stream as well as CmdCap_Click at its end; the
// newest figures replace the ones shown.
void Stage::ShowCounters(long frames, long dropped, long samples, long timeMs)
{
    LblFrames.SetCaption(QString::number(frames));
    LblFrmDrop.SetCaption(QString::number(dropped));
    LblSamples.SetCaption(QString::number(samples));
    LblTime.SetCaption(QString::number(timeMs));
}

void Stage::ShowStatus(const QString &text) { LblStatus.SetCaption(text); }

} // namespace desk
