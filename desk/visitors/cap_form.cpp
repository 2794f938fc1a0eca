/*
 * Sets up the capture control and keeps its window fitted around it. The constructor gives the
 * control its starting values and connects its events; Form_Load notes how much larger the client
 * area is than the control, and a change of video size resizes the window by that difference.
 * Statuses and messages go on to the view passed to the constructor, which is held by reference
 * and so must outlive the window.
 */
#include "desk/visitors/cap_form.h"

#include "platform/forms/common_dialog.h"
#include "platform/forms/twips.h"

#include <QCoreApplication>
#include <QDir>

namespace desk {

CapForm::CapForm(CaptureStatusView &status) : forms::Window(QStringLiteral("CapForm")), status_(status)
{
    SetCaption(QStringLiteral("Capture Window"));
    SetClientSize(4800, 3600);
    Capture1.Move(0, 0, 4800, 3600);
    Capture1.SetAutoSize(true);

    // The control's values as the window is designed.
    Capture1.SetPreview(false);
    Capture1.SetFrameFileName(TemporaryFile(QStringLiteral("test.jpg")));
    Capture1.SetChromFactor(30);
    Capture1.SetLumFactor(24);
    Capture1.SetProgressiveJpeg(false);
    Capture1.SetAutoSave(false);
    Capture1.SetPassword(QString());
    Capture1.SetInterval(30000);
    Capture1.SetCaptionLeft(0);
    Capture1.SetCaptionTop(0);
    Capture1.SetCaption(QStringLiteral("Calvane capture test"));
    Capture1.SetStreamFileName(TemporaryFile(QStringLiteral("test.avi")));
    Capture1.SetFrameRate(15);
    Capture1.SetTimeLimit(0);
    Capture1.SetBackgroundCapture(true);
    Capture1.SetCaptureAudio(true);
    Capture1.SetAudioChannels(1);
    Capture1.SetAudioBitsPerSample(8);
    Capture1.SetAudioSamplesPerSecond(11025);

    Capture1.VideoSizeChanged = [this] { Capture1_VideoSizeChanged(); };
    Capture1.CaptureStatus = [this](long s, const QString &text) { Capture1_CaptureStatus(s, text); };
    Capture1.CaptureMessage = [this](long, const QString &text) { status_.ShowStatus(text); };
}

int CapForm::OuterWidth() const { return forms::ToTwips(frameGeometry().width()); }

int CapForm::OuterHeight() const { return forms::ToTwips(frameGeometry().height()); }

// Until this has run both extras are 0, and a size change would fit the client area exactly to the
// control.
void CapForm::Form_Load()
{
    // Measured inside the frame: a window not yet shown has none, and the
    // frame and title the window system adds keep their room whatever the
    // client area's size, so the outer size follows the control all the same.
    extraWidth_ = forms::ToTwips(width()) - Capture1.Width();
    extraHeight_ = forms::ToTwips(height()) - Capture1.Height();
}

void CapForm::Capture1_VideoSizeChanged()
{
    // resize sets the client area without the frame, the same measure Form_Load took the extras
    // from.
    resize(forms::ToPixels(Capture1.Width() + extraWidth_), forms::ToPixels(Capture1.Height() + extraHeight_));
}

// The event processing at the end can deliver clicks and further statuses before this call
// returns, so nothing that relies on earlier state should follow it.
void CapForm::Capture1_CaptureStatus(long status, const QString &text)
{
    if (status == capture::StatusCaptureEnd)
        return;
    // Statistics update the counters and then go on to the status line like the other statuses.
    if (status == capture::StatusVideoStatistics)
        status_.ShowCounters(Capture1.TotalFrames(), Capture1.FramesDropped(), Capture1.TotalSamples(),
                             Capture1.CaptureTime());
    status_.ShowStatus(text);
    // The setup window repaints and takes clicks, "End Capture" among them.
    QCoreApplication::processEvents();
}

QString ShowCaptureSaveDialog(const QString &current, int kind)
{
    forms::FileDialogRequest request;
    // Either separator may come last: "C:\shots/a.jpg" gives "C:\shots". With neither, the dialog
    // gets no starting folder.
    const qsizetype slash = std::max(current.lastIndexOf(u'/'), current.lastIndexOf(u'\\'));
    if (slash >= 0)
        request.initialDir = current.left(slash);
    if (kind == 0) {
        request.filter = QStringLiteral("All Supported Types|*.bmp;*.jpg;*.pic|BMP Files|*.bmp|JPEG Files|*.jpg|"
                                        "ePIC Files|*.pic");
        request.defaultExt = QStringLiteral("jpg");
    } else {
        request.filter = QStringLiteral("AVI File|*.avi");
        request.defaultExt = QStringLiteral("avi");
    }
    const QString chosen = forms::ShowSave(request);
    return chosen.isEmpty() ? current : chosen;
}

QString TemporaryFile(const QString &name) { return QDir::tempPath() + u'/' + name; }

} // namespace desk
