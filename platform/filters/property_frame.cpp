/*
 * Hosts the property pages of one object. Open makes the pages and ties each to a Site and the
 * object, ActivatePage shows one at a time, ApplyPages has the changed ones write their edits, and
 * Close undoes it all. A page reports an edit through its Site, which marks the frame dirty and
 * calls its changed callback. active_ is an index into pages_, or -1 when no page is shown.
 */
#include "platform/filters/property_frame.h"

#include "platform/com/apartment.h"
#include "platform/com/task_memory.h"

namespace filters {

class PropertyFrame::Site : public com::Object<IPropertyPageSite> {
public:
    explicit Site(PropertyFrame *frame) : frame_(frame) {}
    // A page may keep its reference to the site after the frame has closed; once the pointer is
    // cleared, late status changes do nothing.
    void Forget() { frame_ = nullptr; }

    HRESULT OnStatusChange(ULONG flags) override
    {
        if (frame_ != nullptr && (flags & PROPPAGESTATUS_DIRTY) != 0) {
            frame_->dirty_ = true;
            if (frame_->changed)
                frame_->changed();
        }
        return com::S_OK;
    }
    HRESULT GetLocaleID(ULONG *locale) override
    {
        if (locale == nullptr)
            return com::E_POINTER;
        *locale = 0x0409; // the frame speaks English
        return com::S_OK;
    }
    HRESULT GetPageContainer(com::IUnknown **container) override
    {
        if (container != nullptr)
            *container = nullptr;
        return com::E_NOTIMPL;
    }
    HRESULT TranslateAccelerator(void *) override { return com::E_NOTIMPL; }

private:
    PropertyFrame *frame_;
};

PropertyFrame::PropertyFrame(com::IUnknown *object, std::vector<GUID> pageClasses)
    : object_(object), classes_(std::move(pageClasses))
{
}

PropertyFrame::~PropertyFrame() { Close(); }

HRESULT PropertyFrame::Open()
{
    HRESULT first = com::S_OK;
    // Keeps the first failure only, to be returned if no page can be used.
    const auto failed = [&first](HRESULT hr) {
        if (com::FAILED(hr) && com::SUCCEEDED(first))
            first = hr;
        return com::FAILED(hr);
    };
    for (const GUID &clsid : classes_) {
        com::Ptr<IPropertyPage> page;
        if (failed(
                com::CoCreateInstance(clsid, nullptr, com::CLSCTX_INPROC_SERVER, IPropertyPage::Iid, page.PutVoid())))
            continue;
        com::Ptr<Site> site(new Site(this));
        if (failed(page->SetPageSite(site.get())))
            continue;
        com::IUnknown *objects[] = {object_};
        PROPPAGEINFO info{sizeof(PROPPAGEINFO), nullptr, {}, nullptr, nullptr, 0};
        // By now the page may hold both the site and the object, so a failure takes them back
        // before the page is dropped.
        if (failed(page->SetObjects(1, objects)) || failed(page->GetPageInfo(&info))) {
            page->SetObjects(0, nullptr);
            page->SetPageSite(nullptr);
            site->Forget();
            continue;
        }
        // The page allocated these strings for the caller to free, so the title is copied before
        // it is released.
        Page entry{page, info.pszTitle != nullptr ? std::u16string(info.pszTitle) : std::u16string(), info.size};
        com::CoTaskMemFree(info.pszTitle);
        com::CoTaskMemFree(info.pszDocString);
        com::CoTaskMemFree(info.pszHelpFile);
        pages_.push_back(std::move(entry));
        sites_.push_back(std::move(site));
    }
    // One usable page is enough for success. With no classes at all there is no failure to return,
    // hence E_FAIL.
    if (!pages_.empty())
        return com::S_OK;
    return com::FAILED(first) ? first : com::E_FAIL;
}

HRESULT PropertyFrame::ActivatePage(int index, PageArea &area, const RECT &place)
{
    if (index < 0 || index >= int(pages_.size()))
        return com::E_INVALIDARG;
    if (index == active_)
        return com::S_OK;
    if (active_ >= 0)
        pages_[size_t(active_)].page->Deactivate();
    // Cleared before activating, so that after a failure no page counts as shown and Close does
    // not deactivate one that never came up.
    active_ = -1;
    const HRESULT hr = pages_[size_t(index)].page->Activate(&area, &place, 1);
    if (com::SUCCEEDED(hr))
        active_ = index;
    return hr;
}

HRESULT PropertyFrame::ApplyPages()
{
    for (Page &p : pages_) {
        if (p.page->IsPageDirty() != com::S_OK)
            continue;
        // Stops at the first failure with dirty_ still set; pages before it have already applied
        // their edits.
        if (const HRESULT hr = p.page->Apply(); com::FAILED(hr))
            return hr;
    }
    dirty_ = false;
    return com::S_OK;
}

HRESULT PropertyFrame::Ok()
{
    const HRESULT hr = ApplyPages();
    // Closes even when a page failed to apply, so its edits are lost and the result is all that
    // tells of it.
    Close();
    return hr;
}

void PropertyFrame::Close()
{
    // The shown page is deactivated while it still has its object and site. A second call, such as
    // the destructor's after Ok, finds no pages and does nothing.
    if (active_ >= 0)
        pages_[size_t(active_)].page->Deactivate();
    active_ = -1;
    for (Page &p : pages_) {
        p.page->SetObjects(0, nullptr);
        p.page->SetPageSite(nullptr);
    }
    for (com::Ptr<Site> &site : sites_)
        site->Forget();
    pages_.clear();
    sites_.clear();
}

} // namespace filters
