/*
 * Keeps two modes: pending_, the latest choice, and committed_, the one to return to. InitDialog
 * reads the camera's mode into both, a choice changes pending_ and is sent at once, CommitChanges
 * copies it into committed_, and PageDeactivated sends committed_ again. All of this needs the
 * interface that ConnectObject obtains before the page is activated.
 */
#include "camera/propserver/flicker_page.h"

#include <new>

#include "camera/propserver/page_templates.h"

namespace propserver {

namespace {
// Keeps NoMode, and any odd mode the camera reports, from being sent back to it.
bool Known(int32_t mode) { return mode >= 0 && mode <= 2; }
} // namespace

AntiFlickerPage::AntiFlickerPage(com::ServerModule &module, com::IUnknown *outer)
    : CameraPropertyPageBase(module, outer, AntiFlickerTemplate())
{
}

com::IUnknown *AntiFlickerPage::Create(com::ServerModule &module, com::IUnknown *outer, com::HRESULT *result)
{
    auto *page = new (std::nothrow) AntiFlickerPage(module, outer);
    if (page == nullptr) {
        *result = com::E_OUTOFMEMORY;
        return nullptr;
    }
    return page->nonDelegating();
}

com::HRESULT AntiFlickerPage::GetPageInfo(filters::PROPPAGEINFO *info)
{
    return FillPageInfo(info, 2, u"Anti Flicker");
}

// The font is made even when the object lacks the flicker interface; flicker_ is then null and no
// mode is read or sent.
com::HRESULT AntiFlickerPage::ConnectObject(com::IUnknown *object)
{
    const com::HRESULT hr = object->QueryInterface(IKNCustomCameraProp::Iid, flicker_.PutVoid());
    font_.Make();
    return hr;
}

com::HRESULT AntiFlickerPage::DisconnectObject()
{
    flicker_.Reset();
    font_.Delete();
    return com::S_OK;
}

void AntiFlickerPage::Check(int32_t mode)
{
    // Outdoor, and any mode outside the three, has no button to check.
    dialogs::DialogModel &dialog = *Dialog();
    // Both buttons are set each time, so checking one clears the other, and mode 2 clears both.
    dialog.SetChecked(IDC_FLICKER_50HZ, mode == 0);
    dialog.SetChecked(IDC_FLICKER_60HZ, mode == 1);
}

void AntiFlickerPage::PageActivated()
{
    dialogs::DialogModel &dialog = *Dialog();
    font_.SetText(dialog, IDC_FLICKER_GROUP, Text(22));
    font_.SetText(dialog, IDC_FLICKER_50HZ, Text(23));
    font_.SetText(dialog, IDC_FLICKER_60HZ, Text(24));
}

void AntiFlickerPage::PageDeactivated()
{
    if (!Known(committed_) || !flicker_)
        return;
    // The dialog still exists here, as the base destroys it only after this hook.
    Check(committed_);
    pending_ = committed_;
    flicker_->SetFlicker(committed_);
}

com::HRESULT AntiFlickerPage::CommitChanges()
{
    // With 0 read at the start and 1 chosen, committed_ becomes 1, so leaving the page afterwards
    // keeps 60 Hz.
    if (Known(pending_) && flicker_) {
        flicker_->SetFlicker(pending_);
        committed_ = pending_;
    }
    return com::S_OK;
}

bool AntiFlickerPage::HandleMessage(const dialogs::Message &m)
{
    switch (m.kind) {
    case dialogs::MessageKind::InitDialog: {
        int32_t mode = NoMode;
        // A missing interface or a failed read gives NoMode, which leaves both buttons unchecked.
        committed_ = flicker_ && com::SUCCEEDED(flicker_->GetFlicker(&mode)) ? mode : NoMode;
        pending_ = committed_;
        Check(committed_);
        return true;
    }
    case dialogs::MessageKind::Command:
        // Every command makes the page dirty, also one whose id selects no mode.
        MarkDirty();
        if (m.id >= IDC_FLICKER_50HZ && m.id <= IDC_FLICKER_OUTDOOR) {
            pending_ = m.id - IDC_FLICKER_50HZ;
            if (flicker_)
                flicker_->SetFlicker(pending_);
        }
        return true;
    default: return false;
    }
}

} // namespace propserver
