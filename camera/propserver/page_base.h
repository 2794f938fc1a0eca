#pragma once

#include <memory>
#include <string>

#include "platform/com/server.h"
#include "platform/dialogs/dialog_model.h"
#include "platform/filters/property_pages.h"

// What the server's three pages share: the page object the property frame
// drives (site, connection, the page's dialog in the frame's page area,
// the dirty flag) and six hooks each page fills in.
namespace propserver {

class CameraPropertyPageBase : public com::Aggregatable<filters::IPropertyPage> {
public:
    CameraPropertyPageBase(com::ServerModule &module, com::IUnknown *outer, const dialogs::DialogTemplate &page);
    ~CameraPropertyPageBase() override;

    com::HRESULT SetPageSite(filters::IPropertyPageSite *site) override;
    com::HRESULT Activate(filters::HWND parent, const filters::RECT *place, filters::BOOL modal) override;
    com::HRESULT Deactivate() override;
    com::HRESULT SetObjects(ULONG count, com::IUnknown **objects) override;
    com::HRESULT Show(unsigned command) override;
    com::HRESULT Move(const filters::RECT *place) override;
    com::HRESULT IsPageDirty() override;
    com::HRESULT Apply() override;
    com::HRESULT Help(const char16_t *) override { return com::E_NOTIMPL; }
    com::HRESULT TranslateAccelerator(void *) override { return com::E_NOTIMPL; }

    // The page's dialog while it is active.
    dialogs::DialogModel *Dialog() const;

protected:
    virtual com::HRESULT ConnectObject(com::IUnknown *object) = 0;
    virtual com::HRESULT DisconnectObject() = 0;
    virtual void PageActivated() = 0;
    virtual void PageDeactivated() = 0;
    virtual com::HRESULT CommitChanges() = 0;
    virtual bool HandleMessage(const dialogs::Message &message) = 0;

    // Sets the dirty flag and tells the site.
    void MarkDirty();
    // The page information every page gives: its title (localised, or the
    // string resource when no localisation file can be named), its size
    // measured from its template.
    com::HRESULT FillPageInfo(filters::PROPPAGEINFO *info, unsigned textIndex, const char16_t *fallbackTitle);
    // The caption of a text index from the pages' localisation file.
    QString Text(unsigned index) const;

    com::HRESULT NonDelegatingQueryInterface(const GUID &wanted, void **out) override;
    void LastRelease() override;

private:
    class PageDialog;

    const dialogs::DialogTemplate &template_;
    com::Ptr<filters::IPropertyPageSite> site_;
    filters::HWND parent_ = nullptr;
    std::unique_ptr<PageDialog> dialog_;
    bool dirty_ = false;
    bool connected_ = false;
};

// The localisation file of the pages: kn680vex.LOC in the system folder,
// as a host path; empty when none can be named.
QString PagesLocalizationPath();

// The size in pixels a template's dialog takes; false when no dialog can
// be made (no window system in the process).
bool MeasureDialog(const dialogs::DialogTemplate &page, filters::SIZE &size);

} // namespace propserver
