#pragma once

#include <QRect>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "camera/common/hardware_id.h"
#include "camera/wizard/camera_graph.h"
#include "camera/wizard/command_line.h"
#include "camera/wizard/resources.h"
#include "platform/dialogs/dialog_model.h"

namespace wizard {

// The hardware id the wizard looks for.
using rvcamvd::HardwareId;

constexpr int CMD_START = 200;
constexpr int TIMER_WAIT_BOX = 100;
constexpr int TIMER_REBIND = 101;
constexpr int WaitBoxMilliseconds = 5000;
// Silent rebinding attempts in first-run mode before the user is asked.
constexpr int SilentAttempts = 3;

// The sizing border the platform draws inside a window's edge; the video
// window sits that far in from the preview control's edge.
struct FrameMetrics {
    int cx = 4;
    int cy = 4;
};

// The video window's place in the preview control's client coordinates.
QRect PreviewPlace(QSize control, FrameMetrics metrics);

// The wait before the next attempt to bind a lost camera again: doubling
// from half a second, at most eight.
int RebindDelay(int failedAttempts);

struct Services {
    ResourceLoader loadResources;
    GraphFactory buildGraph;
    std::string programPath;
    FrameMetrics metrics;
};

class Wizard;

// The wizard's frame, its one page and its wait box as dialog models; the
// frame's and the page's messages go to the wizard.
class WizardDialog : public dialogs::DialogModel {
public:
    WizardDialog(const dialogs::DialogTemplate &t, Wizard &wizard, int templateId)
        : DialogModel(t), wizard_(wizard), templateId_(templateId)
    {
    }
    int TemplateId() const { return templateId_; }

protected:
    bool OnMessage(const dialogs::Message &message) override;

private:
    Wizard &wizard_;
    int templateId_;
    bool initialised_ = false;
};

// The configuration wizard: finds the camera, shows its live preview in
// the frame and one page that switches its anti-flicker mode, rebinds it
// when it goes away. Runs headless; a view (wizard_windows.h) shows what
// it makes and hands user actions back to it.
class Wizard {
public:
    enum class Event {
        FrameCreated,
        FrameShown,
        FrameGone,
        PageCreated,
        PageGone,
        WaitBoxShown,
        WaitBoxGone,
        Posted,
        Ended
    };

    explicit Wizard(Services services);
    ~Wizard();
    Wizard(const Wizard &) = delete;
    Wizard &operator=(const Wizard &) = delete;

    // The program's start up to the message loop: 1 without the resource
    // module (nothing shown), else 0. Ended() tells whether a loop follows.
    int Start(std::string_view commandLine);
    bool Ended() const { return ended_; }
    // Whether Start found the resource module.
    bool HasResources() const { return resources_ != nullptr; }

    // Delivers the posted messages (command 200, graph events, quit) until
    // none is left; the host calls it when told Event::Posted.
    void RunPosted();
    bool HasPosted() const;

    // The close box of the frame.
    void Close();
    // The widget that owns the video window (null while headless).
    void SetPreviewOwner(QWidget *owner) { previewOwner_ = owner; }

    // The host's hook. Event::Posted may come from a graph's own thread:
    // the host then schedules RunPosted on the window's thread.
    std::function<void(Event)> Notify;

    WizardDialog *Frame() const { return frame_.get(); }
    WizardDialog *Page() const { return page_.get(); }
    WizardDialog *WaitBox() const { return waitBox_.get(); }
    const std::string &Caption() const { return caption_; }
    QString CaptionText() const;
    const std::string &FriendlyName() const { return friendlyName_; }
    int Position() const { return position_; }
    bool Running() const { return running_; }
    bool Connected() const { return connected_; }
    CameraGraph *Graph() const { return graph_.get(); }
    int FlickerMode() const { return flickerMode_; }

private:
    friend class WizardDialog;
    enum class PostedKind { Command, GraphEvent, Quit };
    struct Posted {
        PostedKind kind = PostedKind::Command;
        int id = 0;
    };

    bool OnFrame(const dialogs::Message &m);
    bool OnPage(const dialogs::Message &m);
    void Post(Posted p);
    void StartWizard();
    void Step(int delta);
    void CreatePage();
    void DestroyPage();
    void DestroyFrame();
    bool ConnectPreview();
    void DisconnectPreview();
    void SetRunning(bool run);
    void FreeGraph();
    // Builds, connects and runs the graph again; false when it cannot.
    bool Rebind();
    void OnGraphEvent();
    void Attempt();
    void End();
    void Tell(Event e);

    Services services_;
    Options options_;
    bool comStarted_ = false;
    std::unique_ptr<Resources> resources_;
    std::string caption_;
    std::string productName_;
    std::string friendlyName_;
    int position_ = 0;
    std::unique_ptr<WizardDialog> frame_;
    std::unique_ptr<WizardDialog> page_;
    std::unique_ptr<WizardDialog> waitBox_;
    std::unique_ptr<CameraGraph> graph_;
    bool connected_ = false;
    bool running_ = false;
    int flickerMode_ = 1;
    int attempts_ = 0;
    QWidget *previewOwner_ = nullptr;
    mutable std::mutex postedLock_;
    std::deque<Posted> posted_;
    bool ended_ = false;
};

} // namespace wizard
