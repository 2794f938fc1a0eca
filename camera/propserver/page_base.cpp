/*
 * Carries a property page through its life and leaves the content to the derived page's hooks. The
 * frame connects an object with SetObjects, Activate then builds and shows the dialog, and
 * Deactivate takes it down; calls out of that order get E_UNEXPECTED. Dialog messages go to
 * HandleMessage, which may call MarkDirty; the site hears of it, and Apply passes the change to
 * CommitChanges. The title and size in the page information are worked out without a dialog.
 */
#include "camera/propserver/page_base.h"

#include <QGuiApplication>
#include <cstring>

#include "camera/pages/page_text.h"
#include "platform/com/task_memory.h"
#include "platform/core/codepage.h"
#include "platform/dialogs/dialog_units.h"
#include "platform/win32/files.h"
#include "platform/win32/folders.h"

namespace propserver {

// The page's dialog: every message it receives goes to the page.
class CameraPropertyPageBase::PageDialog : public dialogs::DialogModel {
public:
    PageDialog(const dialogs::DialogTemplate &page, CameraPropertyPageBase *owner) : DialogModel(page), creation_(owner)
    {
    }

protected:
    bool OnMessage(const dialogs::Message &message) override
    {
        // The page is linked only now, so that InitDialog is the first message it sees; anything
        // earlier is answered with true.
        if (message.kind == dialogs::MessageKind::InitDialog)
            page_ = creation_;
        return page_ != nullptr ? page_->HandleMessage(message) : true;
    }

private:
    CameraPropertyPageBase *creation_;
    CameraPropertyPageBase *page_ = nullptr;
};

CameraPropertyPageBase::CameraPropertyPageBase(com::ServerModule &module, com::IUnknown *outer,
                                               const dialogs::DialogTemplate &page)
    : Aggregatable(module, outer), template_(page)
{
}

// Defined here, where PageDialog is a complete type, as the unique_ptr that owns the dialog needs
// it to be.
CameraPropertyPageBase::~CameraPropertyPageBase() = default;

dialogs::DialogModel *CameraPropertyPageBase::Dialog() const { return dialog_.get(); }

com::HRESULT CameraPropertyPageBase::NonDelegatingQueryInterface(const GUID &wanted, void **out)
{
    if (out != nullptr && wanted == filters::IPropertyPage::Iid)
        return Give(static_cast<filters::IPropertyPage *>(this), out);
    return ServerObject::NonDelegatingQueryInterface(wanted, out);
}

// Lets go of the site and the connected object while the derived page still exists. The base
// destructor could not do this, since DisconnectObject is pure virtual there. SetPageSite's error
// when no site was held does not matter here.
void CameraPropertyPageBase::LastRelease()
{
    SetPageSite(nullptr);
    SetObjects(0, nullptr);
}

// Setting and clearing must alternate: a second site is refused until the first has been cleared
// with null, and so is clearing twice.
com::HRESULT CameraPropertyPageBase::SetPageSite(filters::IPropertyPageSite *site)
{
    if (site == nullptr) {
        if (!site_)
            return com::E_UNEXPECTED;
        site_.Reset();
        return com::S_OK;
    }
    if (site_)
        return com::E_UNEXPECTED;
    site->AddRef();
    site_ = com::Ptr<filters::IPropertyPageSite>(site);
    return com::S_OK;
}

com::HRESULT CameraPropertyPageBase::Activate(filters::HWND parent, const filters::RECT *place, filters::BOOL)
{
    if (place == nullptr)
        return com::E_POINTER;
    if (!connected_ || dialog_)
        return com::E_UNEXPECTED;
    // Stays local until the parent has accepted it, so after a failure dialog_ is still null and
    // Activate can be tried again.
    auto dialog = std::make_unique<PageDialog>(template_, this);
    if (parent == nullptr || !parent->CreateDialog(*dialog))
        return com::E_OUTOFMEMORY;
    parent_ = parent;
    // Stored before InitDialog is sent, because the page's handler reaches its controls through
    // Dialog().
    dialog_ = std::move(dialog);
    // The dialog call initialises the dialog before it returns.
    dialog_->Send({dialogs::MessageKind::InitDialog});
    // The frame's Tab moves on into the page's controls.
    dialog_->SetWindowLong(dialogs::GWL_EXSTYLE,
                           dialog_->GetWindowLong(dialogs::GWL_EXSTYLE) | int32_t(dialogs::WS_EX_CONTROLPARENT));
    // Captions and position are set before Show, so the dialog first appears finished.
    PageActivated();
    Move(place);
    return Show(filters::SW_SHOWNORMAL);
}

com::HRESULT CameraPropertyPageBase::Deactivate()
{
    if (!dialog_)
        return com::E_UNEXPECTED;
    dialog_->SetWindowLong(dialogs::GWL_EXSTYLE,
                           dialog_->GetWindowLong(dialogs::GWL_EXSTYLE) & ~int32_t(dialogs::WS_EX_CONTROLPARENT));
    // The hook may still use the controls, so it runs before the dialog is destroyed.
    PageDeactivated();
    parent_->DestroyDialog(*dialog_);
    dialog_.reset();
    parent_ = nullptr;
    return com::S_OK;
}

// One object connects, none disconnects, and any other count is refused. connected_ follows the
// count and not the hook's result.
com::HRESULT CameraPropertyPageBase::SetObjects(ULONG count, com::IUnknown **objects)
{
    if (count == 1) {
        if (objects == nullptr || objects[0] == nullptr)
            return com::E_POINTER;
        connected_ = true;
        return ConnectObject(objects[0]);
    }
    if (count == 0) {
        connected_ = false;
        return DisconnectObject();
    }
    return com::E_UNEXPECTED;
}

// SW_SHOWNORMAL and SW_SHOW have the same effect here; commands other than these and SW_HIDE are
// refused.
com::HRESULT CameraPropertyPageBase::Show(unsigned command)
{
    if (!dialog_)
        return com::E_UNEXPECTED;
    if (command != filters::SW_HIDE && command != filters::SW_SHOWNORMAL && command != filters::SW_SHOW)
        return com::E_INVALIDARG;
    parent_->ShowDialog(*dialog_, command != filters::SW_HIDE);
    return com::S_OK;
}

com::HRESULT CameraPropertyPageBase::Move(const filters::RECT *place)
{
    if (place == nullptr)
        return com::E_POINTER;
    if (!dialog_)
        return com::E_UNEXPECTED;
    parent_->MoveDialog(*dialog_, *place);
    return com::S_OK;
}

com::HRESULT CameraPropertyPageBase::IsPageDirty() { return dirty_ ? com::S_OK : com::S_FALSE; }

com::HRESULT CameraPropertyPageBase::Apply()
{
    if (!connected_ || !site_)
        return com::E_UNEXPECTED;
    // With nothing changed, Apply succeeds without calling CommitChanges.
    if (!dirty_)
        return com::S_OK;
    const com::HRESULT hr = CommitChanges();
    // A failed commit leaves the page dirty, so Apply can be repeated.
    if (com::SUCCEEDED(hr))
        dirty_ = false;
    return hr;
}

void CameraPropertyPageBase::MarkDirty()
{
    // Set before the site is told, as the site may ask IsPageDirty from within the notification.
    dirty_ = true;
    if (site_)
        site_->OnStatusChange(filters::PROPPAGESTATUS_DIRTY);
}

QString CameraPropertyPageBase::Text(unsigned index) const { return pages::PageText(PagesLocalizationPath(), index); }

com::HRESULT CameraPropertyPageBase::FillPageInfo(filters::PROPPAGEINFO *info, unsigned textIndex,
                                                  const char16_t *fallbackTitle)
{
    if (info == nullptr)
        return com::E_POINTER;
    const QString path = PagesLocalizationPath();
    // The fallback is used only when no path can be named; with a path, the title is whatever
    // PageText returns for it.
    const std::u16string title = path.isEmpty() ? std::u16string(fallbackTitle)
                                                : pages::PageText(path, textIndex).toStdU16String();
    // The caller frees the title with CoTaskMemFree, so it must come from the task allocator. The
    // extra unit is for the terminator: "Anti Flicker" has 12 characters and takes 13 units, 26
    // bytes.
    auto *copy = static_cast<char16_t *>(com::CoTaskMemAlloc((title.size() + 1) * sizeof(char16_t)));
    if (copy == nullptr)
        return com::E_OUTOFMEMORY;
    std::memcpy(copy, title.c_str(), (title.size() + 1) * sizeof(char16_t));
    // These values stand when MeasureDialog cannot measure and leaves size alone.
    filters::SIZE size{400, 400};
    MeasureDialog(template_, size);
    *info = {sizeof(filters::PROPPAGEINFO), copy, size, nullptr, nullptr, 0};
    return com::S_OK;
}

QString PagesLocalizationPath()
{
    char folder[MAX_PATH];
    const UINT length = win32::GetSystemDirectoryA(folder, MAX_PATH);
    // When the buffer is too small the call returns the length it needs, so a result of MAX_PATH
    // or more means folder holds no usable path.
    if (length == 0 || length >= MAX_PATH)
        return {};
    const QString name = pages::FilterPagesLocalizationPath(core::FromAnsi(QByteArray(folder)));
    if (name.isEmpty())
        return {};
    // The name is a Windows path and has to be mapped to one the host can open; without a mapping
    // the result is empty, as for the other failures.
    const auto host = win32::HostPath(core::ToAnsi(name).toStdString());
    return host ? QString::fromStdString(host->string()) : QString();
}

bool MeasureDialog(const dialogs::DialogTemplate &page, filters::SIZE &size)
{
    // The cast gives null both without an application object and with a console-only one;
    // measuring needs fonts, which Qt offers only under a QGuiApplication.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr)
        return false;
    // Template sizes are in dialog units, which scale with the dialog's font, so the same template
    // can give different pixel sizes.
    const QSize pixels = dialogs::ToPixels(page.size, dialogs::BaseUnitsOf(dialogs::DialogFont(page)));
    size = {pixels.width(), pixels.height()};
    return true;
}

} // namespace propserver
