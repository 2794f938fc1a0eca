/*
 * Runs the proc-amp and camera-control pages with one class, told apart by a constant record that
 * names the interface, template, rows and title. Connecting fetches the interface, activation
 * builds a PropertyControl for each row on it, and messages are then passed to the row whose
 * control id matches. The rows hold references to the dialog and the interface, so they are
 * cleared at deactivation and must not outlive either. Apply sends nothing here, as changes went
 * out when they were made.
 */
#include "camera/propserver/ranged_page.h"

#include <new>

namespace propserver {

namespace {

// The template and the rows are given as functions, so they are built when a page first needs them
// and not during static initialisation. Pages keep a reference to these records, which therefore
// have to live as long as any page.
const RangedPageKind ProcAmp{&filters::IAMVideoProcAmp::Iid, ProcAmpTemplate, ProcAmpRows, 0, u"Video Proc Amp"};
const RangedPageKind CameraControl{&filters::IAMCameraControl::Iid, CameraControlTemplate, CameraControlRows, 1,
                                   u"Camera Control"};

// Reports a failed allocation through result and a null return; on success result is left as it
// was. The caller gets the page's own unknown and not the outer object's, as COM aggregation
// requires for controlling the inner object's lifetime.
com::IUnknown *Create(com::ServerModule &module, com::IUnknown *outer, com::HRESULT *result, const RangedPageKind &kind)
{
    auto *page = new (std::nothrow) RangedPage(module, outer, kind);
    if (page == nullptr) {
        *result = com::E_OUTOFMEMORY;
        return nullptr;
    }
    return page->nonDelegating();
}

} // namespace

RangedPage::RangedPage(com::ServerModule &module, com::IUnknown *outer, const RangedPageKind &kind)
    : CameraPropertyPageBase(module, outer, kind.pageTemplate()), kind_(kind)
{
}

com::IUnknown *RangedPage::CreateProcAmp(com::ServerModule &module, com::IUnknown *outer, com::HRESULT *result)
{
    return Create(module, outer, result, ProcAmp);
}

com::IUnknown *RangedPage::CreateCameraControl(com::ServerModule &module, com::IUnknown *outer, com::HRESULT *result)
{
    return Create(module, outer, result, CameraControl);
}

com::HRESULT RangedPage::GetPageInfo(filters::PROPPAGEINFO *info)
{
    return FillPageInfo(info, kind_.titleIndex, kind_.fallbackTitle);
}

com::HRESULT RangedPage::ConnectObject(com::IUnknown *object)
{
    // Both interfaces have the same calls; the page asks for its own.
    com::Ptr<filters::IRangedProperties> properties;
    // The interface goes into a local pointer first, so a refused query leaves the present
    // connection untouched.
    const com::HRESULT hr = object->QueryInterface(*kind_.interfaceId, properties.PutVoid());
    if (com::FAILED(hr))
        return hr;
    properties_ = std::move(properties);
    return com::S_OK;
}

com::HRESULT RangedPage::DisconnectObject()
{
    // A second disconnection, or one without a connection, is reported and changes nothing.
    if (!properties_)
        return com::E_UNEXPECTED;
    properties_.Reset();
    return com::S_OK;
}

// Needs a connected interface, since each row is bound to it and reads the camera while being
// made. Old rows go first. The captions replace the template's defaults with the texts in use now.
void RangedPage::PageActivated()
{
    dialogs::DialogModel &dialog = *Dialog();
    controls_.clear();
    for (const PropertyRow &row : kind_.rows()) {
        dialog.SetText(row.label, Text(row.textIndex));
        controls_.push_back(std::make_unique<PropertyControl>(dialog, row, *properties_.get()));
    }
    dialog.SetText(IDC_HEADER_VALUE, Text(13));
    dialog.SetText(IDC_HEADER_AUTO, Text(14));
}

void RangedPage::PageDeactivated() { controls_.clear(); }

// Makes the present values and modes the committed ones, which decides the mode a later Set
// Default uses.
com::HRESULT RangedPage::CommitChanges()
{
    for (auto &control : controls_)
        control->Commit();
    return com::S_OK;
}

bool RangedPage::HandleMessage(const dialogs::Message &m)
{
    switch (m.kind) {
    case dialogs::MessageKind::InitDialog: return true;
    case dialogs::MessageKind::HScroll:
    case dialogs::MessageKind::VScroll: {
        bool fromSlider = false;
        // Looks for the row by slider id, so both scroll directions take the same path. A scroll
        // from some other control is taken as handled but does not mark the page dirty.
        for (auto &control : controls_)
            if (control->Row().slider == m.id) {
                control->Scrolled(m.code);
                fromSlider = true;
            }
        if (fromSlider)
            MarkDirty();
        return true;
    }
    case dialogs::MessageKind::Command: {
        // Control ids are unique across the rows, so a command fits at most one of the three cases
        // below and their order does not matter.
        for (auto &control : controls_)
            if (control->Row().autoBox == m.id) {
                control->AutoClicked();
                MarkDirty();
                break;
            }
        for (auto &control : controls_)
            if (control->Row().valueBox == m.id) {
                control->ValueBoxCommand();
                MarkDirty();
                break;
            }
        // Goes to each row on the page; rows that are not valid ignore it.
        if (m.id == IDC_SET_DEFAULT)
            for (auto &control : controls_)
                control->ApplyDefault();
        return true;
    }
    default: return false;
    }
}

} // namespace propserver
