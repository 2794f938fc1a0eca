/*
 * Turns the wizard's events into real windows: each event creates, shows or drops the view of a
 * model the wizard already holds. User input goes back through those models, and the frame's close
 * box through Wizard::Close. Posted events may come from another thread and are queued to the
 * window thread. The object must be attached before Wizard::Start and destroyed before the wizard.
 */
#include "camera/wizard/wizard_windows.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include "platform/dialogs/dialog_units.h"
#include "platform/dialogs/dialog_view.h"
#include "platform/forms/control.h"
#include "platform/forms/window.h"

namespace wizard {

namespace {

// Counts from the screen's own origin: a 400 by 300 window on a 1920 by 1080 screen at 0,0 goes to
// 760,390. Without a screen it stays where it is.
void Centre(QWidget &window)
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        window.move(area.x() + (area.width() - window.width()) / 2, area.y() + (area.height() - window.height()) / 2);
    }
}

} // namespace

// The frame's close box is the wizard's to handle.
class WizardWindows::FrameView : public dialogs::DialogView {
public:
    FrameView(Wizard &wizard) : DialogView(QStringLiteral("RvcamCfFrame"), *wizard.Frame()), wizard_(wizard) {}
    bool closing = false;

protected:
    void Form_QueryUnload(int &, int) override
    {
        if (closing)
            return;
        // Set before Close, which leads to FrameGone: the flag keeps that from unloading a frame
        // that is already closing.
        closing = true;
        wizard_.Close();
    }

private:
    Wizard &wizard_;
};

WizardWindows::WizardWindows(Wizard &wizard) : wizard_(wizard)
{
    wizard_.Notify = [this](Wizard::Event e) { On(e); };
}

WizardWindows::~WizardWindows()
{
    wizard_.Notify = nullptr;
    // The preview widget goes with the frame, so the wizard must not keep its pointer.
    wizard_.SetPreviewOwner(nullptr);
    page_.reset();
}

dialogs::DialogView *WizardWindows::Frame() const { return frame_.get(); }
dialogs::DialogView *WizardWindows::WaitBox() const { return waitBox_.get(); }

void WizardWindows::On(Wizard::Event e)
{
    switch (e) {
    case Wizard::Event::FrameCreated:
        frame_ = std::make_unique<FrameView>(wizard_);
        frame_->SetCaption(wizard_.CaptionText());
        wizard_.SetPreviewOwner(frame_->Widget(IDC_PREVIEW));
        break;
    case Wizard::Event::FrameShown:
        frame_->Show();
        Centre(*frame_);
        break;
    case Wizard::Event::FrameGone:
        page_.reset();
        if (frame_ && !frame_->closing) {
            // Set first, so that the unload does not call Wizard::Close again. The frame is not
            // destroyed here, since this can run inside its own unload handler.
            frame_->closing = true;
            frame_->Unload();
        }
        break;
    case Wizard::Event::PageCreated:
        if (frame_ && frame_->Widget(IDC_PAGE_HOST)) {
            const dialogs::BaseUnits base = dialogs::BaseUnitsOf(dialogs::DialogFont(wizard_.Frame()->Template()));
            page_ = std::make_unique<dialogs::ControlSet>(
                forms::ControlParent(*frame_, nullptr, frame_->Widget(IDC_PAGE_HOST)), *wizard_.Page(), QPoint(0, 0),
                base);
        }
        break;
    case Wizard::Event::PageGone: page_.reset(); break;
    case Wizard::Event::WaitBoxShown:
        waitBox_ = std::make_unique<dialogs::DialogView>(QStringLiteral("RvcamCfWait"), *wizard_.WaitBox());
        waitBox_->SetCaption(wizard_.CaptionText());
        waitBox_->Show();
        Centre(*waitBox_);
        break;
    case Wizard::Event::WaitBoxGone:
        // The view goes with its model.
        if (waitBox_)
            waitBox_->Unload();
        waitBox_.reset();
        break;
    case Wizard::Event::Posted:
        // On the window thread, and never after these windows are gone.
        QMetaObject::invokeMethod(
            &posted_, [this] { wizard_.RunPosted(); }, Qt::QueuedConnection);
        break;
    case Wizard::Event::Ended:
        if (Ended)
            Ended();
        break;
    }
}

} // namespace wizard
