#pragma once

#include "platform/capture/capture_box.h"
#include "platform/forms/window.h"

namespace desk {

// Where the capture window reports its control's statuses: the setup
// window's counters and status line.
class CaptureStatusView {
public:
    virtual void ShowCounters(long frames, long dropped, long samples, long timeMs) = 0;
    virtual void ShowStatus(const QString &text) = 0;

protected:
    ~CaptureStatusView() = default;
};

// "Capture Window": the capture control that the setup window drives,
// filling the window, which keeps to the size of the control's video.
class CapForm : public forms::Window {
    Q_OBJECT
public:
    explicit CapForm(CaptureStatusView &status);

    capture::CaptureBox Capture1{*this, "Capture1"};

    // The window's outer size in twips, frame and title included.
    int OuterWidth() const;
    int OuterHeight() const;

protected:
    void Form_Load() override;

private:
    void Capture1_VideoSizeChanged();
    void Capture1_CaptureStatus(long status, const QString &text);

    CaptureStatusView &status_;
    int extraWidth_ = 0;
    int extraHeight_ = 0;
};

// The save-file dialog behind the setup window's browse button: kind 0
// offers picture files, kind 1 a video file. It opens in the current file's
// folder and gives the whole path chosen, or current unchanged on Cancel.
QString ShowCaptureSaveDialog(const QString &current, int kind);

// The platform's "\temp\<name>" of a design value: the system's temporary
// folder and the name.
QString TemporaryFile(const QString &name);

} // namespace desk
