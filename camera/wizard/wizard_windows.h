#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "camera/wizard/wizard.h"

namespace dialogs {
class ControlSet;
class DialogView;
} // namespace dialogs

namespace wizard {

// The wizard's windows: the frame with the page inside its page host, the
// video window in its preview control, and the wait box, each made and
// dropped as the wizard says. Posted messages run on the window thread's
// event loop.
class WizardWindows {
public:
    explicit WizardWindows(Wizard &wizard);
    ~WizardWindows();
    WizardWindows(const WizardWindows &) = delete;
    WizardWindows &operator=(const WizardWindows &) = delete;

    dialogs::DialogView *Frame() const;
    dialogs::DialogView *WaitBox() const;

    // Called once the wizard ended (the host ends its loop).
    std::function<void()> Ended;

private:
    class FrameView;
    void On(Wizard::Event e);

    Wizard &wizard_;
    // The receiver of the posted messages' runs.
    QObject posted_;
    std::unique_ptr<FrameView> frame_;
    std::unique_ptr<dialogs::ControlSet> page_;
    std::unique_ptr<dialogs::DialogView> waitBox_;
};

} // namespace wizard
