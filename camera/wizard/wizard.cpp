/*
 * Runs the camera setup wizard as a model without windows of its own: it tells a listener what to
 * show through Notify. Start loads the resources, finds the camera's names and creates the frame,
 * whose initialisation leads, at once or after the wait box's time, to StartWizard. That builds
 * the camera graph, connects the preview and creates the page. Commands and graph events are
 * queued by Post and handled in RunPosted, which the host must call. A lost camera goes through
 * OnGraphEvent to Attempt, which rebinds until it succeeds or the user cancels.
 */
#include "camera/wizard/wizard.h"

#include "camera/wizard/camera_search.h"
#include "camera/wizard/flicker.h"
#include "camera/wizard/names.h"
#include "camera/wizard/run_value.h"
#include "platform/com/apartment.h"
#include "platform/core/codepage.h"
#include "platform/dialogs/dialog_units.h"
#include "platform/dialogs/message_box.h"

namespace wizard {

namespace {

// The wizard's positions: the frame, then the anti-flicker page; both run
// the preview.
struct PageEntry {
    int templateId;
    bool runPreview;
};
constexpr PageEntry PageTable[] = {{IDD_WIZARD_FRAME, true}, {IDD_ANTI_FLICKER, true}};
// The highest valid index into PageTable, so it follows when a page is added.
constexpr int LastPosition = int(std::size(PageTable)) - 1;

} // namespace

// Insets the preview by the frame's border on each side: a 200 by 150 control with metrics of 2
// and 2 gives (2, 2) and 196 by 146.
QRect PreviewPlace(QSize control, FrameMetrics metrics)
{
    return QRect(metrics.cx, metrics.cy, control.width() - 2 * metrics.cx, control.height() - 2 * metrics.cy);
}

// Doubles the wait with each failure: 500, 1000, 2000, 4000, then 8000 ms from the fifth on. The
// loop stops at the limit, so a large count cannot overflow the delay.
int RebindDelay(int failedAttempts)
{
    constexpr int first = 500;
    constexpr int longest = 8000;
    int delay = first;
    for (int i = 1; i < failedAttempts && delay < longest; ++i)
        delay *= 2;
    return std::min(delay, longest);
}

bool WizardDialog::OnMessage(const dialogs::Message &message)
{
    // A view delivers the initialisation again when it loads over a model
    // the wizard already initialised.
    if (message.kind == dialogs::MessageKind::InitDialog) {
        // Handling it twice would post a second start command for the frame, or set the page's
        // mode again.
        if (initialised_)
            return true;
        initialised_ = true;
    }
    if (templateId_ == IDD_WIZARD_FRAME)
        return wizard_.OnFrame(message);
    if (templateId_ == IDD_ANTI_FLICKER)
        return wizard_.OnPage(message);
    return false;
}

Wizard::Wizard(Services services) : services_(std::move(services)) {}

Wizard::~Wizard()
{
    // The graph holds COM objects, so it must go before COM is shut down.
    FreeGraph();
    if (comStarted_)
        com::CoUninitialize();
}

int Wizard::Start(std::string_view commandLine)
{
    // S_FALSE, for a thread already initialised, counts as success too and needs its own
    // CoUninitialize.
    comStarted_ = com::SUCCEEDED(com::CoInitializeEx(nullptr, com::COINIT_APARTMENTTHREADED));
    options_ = ParseCommandLine(commandLine);
    position_ = 0;
    resources_ = services_.loadResources ? services_.loadResources(ResourceModule) : nullptr;
    if (!resources_) {
        // Set directly instead of through End, so the listener hears no Ended event; the return
        // value of 1 tells the caller.
        ended_ = true;
        return 1;
    }
    if (std::optional<CameraNames> names = FindCameraByHardwareId(HardwareId)) {
        productName_ = names->product;
        friendlyName_ = names->friendly;
    }
    caption_ = FormatCaption(core::ToAnsi(resources_->String(IDS_CAPTION)).toStdString(), productName_);
    // The numbered name is the one the graph is built with, both at the start and at each rebind.
    friendlyName_ = NumberedName(friendlyName_, options_.device);

    const dialogs::DialogTemplate *frame = resources_->Dialog(PageTable[0].templateId);
    if (frame == nullptr) {
        ended_ = true;
        return 0;
    }
    // Stored before InitDialog is sent, because OnFrame sets its timer through frame_.
    frame_ = std::make_unique<WizardDialog>(*frame, *this, PageTable[0].templateId);
    Tell(Event::FrameCreated);
    frame_->Send({dialogs::MessageKind::InitDialog});
    // The value has served its purpose once the program runs; StartWizard writes it again if a
    // first run finds no camera.
    DeleteRunValue(services_.programPath);
    return 0;
}

QString Wizard::CaptionText() const { return core::FromAnsi(QByteArray::fromStdString(caption_)); }

void Wizard::Tell(Event e)
{
    if (Notify)
        Notify(e);
}

void Wizard::Post(Posted p)
{
    {
        std::lock_guard lock(postedLock_);
        posted_.push_back(p);
    }
    // Told after the lock is released, so a listener may call HasPosted or RunPosted straight
    // away.
    Tell(Event::Posted);
}

bool Wizard::HasPosted() const
{
    std::lock_guard lock(postedLock_);
    return !posted_.empty();
}

void Wizard::RunPosted()
{
    // Checked before each item, so whatever is still queued when the wizard ends is not run.
    while (!ended_) {
        Posted p;
        {
            std::lock_guard lock(postedLock_);
            if (posted_.empty())
                return;
            // Taken out under the lock but handled outside it, since handlers may call Post
            // themselves.
            p = posted_.front();
            posted_.pop_front();
        }
        switch (p.kind) {
        case PostedKind::Command:
            if (frame_)
                frame_->Send({dialogs::MessageKind::Command, p.id, dialogs::BN_CLICKED});
            break;
        case PostedKind::GraphEvent: OnGraphEvent(); break;
        case PostedKind::Quit:
            FreeGraph();
            End();
            break;
        }
    }
}

void Wizard::Close()
{
    // Harmless to repeat, since DestroyFrame sets ended_ through End.
    if (frame_ && !ended_)
        DestroyFrame();
}

bool Wizard::OnFrame(const dialogs::Message &m)
{
    using dialogs::MessageKind;
    switch (m.kind) {
    case MessageKind::InitDialog:
        if (options_.waitBox) {
            if (const dialogs::DialogTemplate *t = resources_->Dialog(IDD_WAIT_BOX)) {
                waitBox_ = std::make_unique<WizardDialog>(*t, *this, IDD_WAIT_BOX);
                Tell(Event::WaitBoxShown);
            }
            // Set even if the module has no wait box template: the box is then left out but the
            // delay stays.
            frame_->SetTimer(TIMER_WAIT_BOX, WaitBoxMilliseconds);
        } else
            Post({PostedKind::Command, CMD_START});
        return true;
    case MessageKind::Timer:
        if (m.id == TIMER_WAIT_BOX) {
            // Stopped on its first tick, so that the start command is posted only once.
            frame_->KillTimer(TIMER_WAIT_BOX);
            Post({PostedKind::Command, CMD_START});
        } else if (m.id == TIMER_REBIND) {
            frame_->KillTimer(TIMER_REBIND);
            Attempt();
        }
        return true;
    case MessageKind::Command:
        if (m.code != dialogs::BN_CLICKED)
            return false;
        if (m.id == CMD_START)
            StartWizard();
        else if (m.id == IDC_CLOSE)
            DestroyFrame();
        else if (m.id == IDC_BACK)
            Step(-1);
        else if (m.id == IDC_NEXT)
            Step(+1);
        return false;
    default: return false;
    }
}

bool Wizard::OnPage(const dialogs::Message &m)
{
    filters::IKsPropertySet *properties = graph_ ? graph_->Properties() : nullptr;
    switch (m.kind) {
    case dialogs::MessageKind::InitDialog: {
        LONG mode = -1;
        // An unreadable mode, or one of -1, is replaced by 1, which is also requested from the
        // camera; another mode is taken over as it is.
        if (!GetFlicker(properties, mode) || mode == -1) {
            mode = 1;
            SetFlicker(properties, mode);
        }
        flickerMode_ = mode;
        return true;
    }
    case dialogs::MessageKind::Command:
        // A failed request is not reported; the page keeps its own mode.
        if (m.id == IDC_FLICKER_SWITCH && m.code == dialogs::BN_CLICKED) {
            // Mode 1 turns to 0, and anything else turns to 1.
            flickerMode_ = flickerMode_ == 1 ? 0 : 1;
            SetFlicker(properties, flickerMode_);
        }
        return false;
    default: return false;
    }
}

void Wizard::StartWizard()
{
    graph_ = services_.buildGraph ? services_.buildGraph(friendlyName_) : nullptr;
    if (!graph_) {
        // A first run without a camera shows no message but arranges a new start at the next
        // logon.
        if (options_.firstRun)
            SetRunValue(services_.programPath, options_.device);
        else
            dialogs::MessageBox(resources_->String(IDS_NO_CAMERA), CaptionText(),
                                dialogs::MB_OK | dialogs::MB_ICONWARNING);
        DestroyFrame();
        return;
    }
    ConnectPreview();
    // The callback only posts. Handling the event inside it could free the graph while the graph
    // is still calling.
    graph_->SetNotify([this] { Post({PostedKind::GraphEvent}); });
    position_ = 1;
    if (waitBox_) {
        // Told while the box still exists, so the listener can let go of it before it is
        // destroyed.
        Tell(Event::WaitBoxGone);
        waitBox_.reset();
    }
    CreatePage();
    if (PageTable[position_].runPreview)
        SetRunning(true);
    Tell(Event::FrameShown);
}

void Wizard::Step(int delta)
{
    const int next = position_ + delta;
    // Position 0 is the frame itself, so steps are allowed only between 1 and LastPosition.
    if (position_ < 1 || next < 1 || next > LastPosition)
        return;
    // Moving away from one end makes the button towards that end usable again.
    frame_->SetEnabled(delta < 0 ? IDC_NEXT : IDC_BACK, true);
    position_ = next;
    DestroyPage();
    SetRunning(false);
    CreatePage();
    if (position_ == 1)
        frame_->SetEnabled(IDC_BACK, false);
    if (position_ == LastPosition)
        frame_->SetEnabled(IDC_NEXT, false);
    if (PageTable[position_].runPreview)
        SetRunning(true);
}

void Wizard::CreatePage()
{
    const dialogs::DialogTemplate *t = resources_->Dialog(PageTable[position_].templateId);
    // Without a template the position has no page; page_ stays null, which DestroyPage accepts.
    if (t == nullptr)
        return;
    page_ = std::make_unique<WizardDialog>(*t, *this, PageTable[position_].templateId);
    page_->Send({dialogs::MessageKind::InitDialog});
    Tell(Event::PageCreated);
}

void Wizard::DestroyPage()
{
    if (!page_)
        return;
    Tell(Event::PageGone);
    page_.reset();
}

void Wizard::DestroyFrame()
{
    DestroyPage();
    // frame_ itself is kept until the Wizard goes, because a click on Close reaches here from
    // within the frame's own Send.
    Tell(Event::FrameGone);
    // What the frame does as it is destroyed.
    SetRunning(false);
    FreeGraph();
    End();
}

bool Wizard::ConnectPreview()
{
    if (connected_)
        return true;
    if (!graph_ || !frame_)
        return false;
    QSize control;
    if (const dialogs::ControlTemplate *c = frame_->Template().Control(IDC_PREVIEW))
        control = dialogs::ToPixels(c->rect, dialogs::BaseUnitsOf(dialogs::DialogFont(frame_->Template()))).size();
    connected_ = graph_->ConnectPreview(previewOwner_, PreviewPlace(control, services_.metrics));
    return connected_;
}

void Wizard::DisconnectPreview()
{
    if (graph_ && connected_)
        graph_->DisconnectPreview();
    connected_ = false;
}

void Wizard::SetRunning(bool run)
{
    // Nothing runs without a connected preview, and asking for the present state makes no graph
    // call.
    if (!graph_ || !connected_ || run == running_)
        return;
    bool done = run ? graph_->Run() : graph_->Stop();
    // A failed Run may have started part of the graph, so it is stopped; running_ stays false.
    if (run && !done)
        graph_->Stop();
    if (done)
        running_ = run;
}

void Wizard::FreeGraph()
{
    // The order matters: stop, disconnect, then release. Without a graph the first two do nothing,
    // so this may be called at any time.
    SetRunning(false);
    DisconnectPreview();
    graph_.reset();
    // Cleared here as well, since a failed Stop leaves it true and the next graph would then never
    // be run.
    running_ = false;
}

bool Wizard::Rebind()
{
    // Reached only after StartWizard built a graph, so the factory is known to be set.
    graph_ = services_.buildGraph(friendlyName_);
    if (!graph_)
        return false;
    if (!ConnectPreview()) {
        FreeGraph();
        return false;
    }
    graph_->SetNotify([this] { Post({PostedKind::GraphEvent}); });
    SetRunning(true);
    return true;
}

void Wizard::OnGraphEvent()
{
    if (!graph_)
        return;
    // One pass may take several events, so a later posted GraphEvent can find the queue empty.
    while (std::optional<long> code = graph_->NextEvent()) {
        if (*code != filters::EC_DEVICE_LOST)
            continue;
        // A loss matters only while the preview runs.
        if (!running_)
            return;
        FreeGraph();
        attempts_ = 0;
        Attempt();
        // The graph that was being read is gone by now, so the loop must not go on.
        return;
    }
}

void Wizard::Attempt()
{
    if (ended_)
        return;
    // A first run makes its first SilentAttempts tries without asking; after that, and in other
    // runs, each try is preceded by the question.
    const bool silent = options_.firstRun && attempts_ < SilentAttempts;
    if (!silent && dialogs::MessageBox(resources_->String(IDS_CAMERA_LOST), CaptionText(),
                                       dialogs::MB_OKCANCEL | dialogs::MB_ICONWARNING) != dialogs::IDOK) {
        Post({PostedKind::Quit});
        return;
    }
    // Counted before the try, so the first failure waits RebindDelay(1), or 500 ms.
    ++attempts_;
    if (Rebind())
        return;
    // The camera may take a while to come back: wait longer each time
    // rather than spinning on the window's thread.
    frame_->SetTimer(TIMER_REBIND, RebindDelay(attempts_));
}

void Wizard::End()
{
    if (ended_)
        return;
    // Set before the listener is told, so that a Close it makes in answer does nothing.
    ended_ = true;
    if (frame_) {
        // The frame outlives the end, so its timers must be stopped by hand.
        frame_->KillTimer(TIMER_WAIT_BOX);
        frame_->KillTimer(TIMER_REBIND);
    }
    if (waitBox_) {
        Tell(Event::WaitBoxGone);
        waitBox_.reset();
    }
    Tell(Event::Ended);
}

} // namespace wizard
