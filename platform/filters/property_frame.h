#pragma once

// The property frame's work, without its window: the pages of an object
// made by their class identifiers, each with a site of its own, connected
// to the object, and their titles and sizes; one page active at a time in
// the frame's page area; Apply for the pages that said they changed; and
// the tear-down in reverse order (deactivate, disconnect, release the
// site, release the page). The window (property_frame_view.h) and the
// tests drive the same calls.

#include <functional>
#include <string>
#include <vector>

#include "platform/filters/property_pages.h"

#pragma GCC visibility push(default)

namespace filters {

class PropertyFrame {
public:
    // The object the pages show and the pages' classes, in tab order.
    PropertyFrame(com::IUnknown *object, std::vector<GUID> pageClasses);
    ~PropertyFrame();
    PropertyFrame(const PropertyFrame &) = delete;
    PropertyFrame &operator=(const PropertyFrame &) = delete;

    // Makes, sites and connects each page and asks its information; a
    // page that fails any step is left out. S_OK with at least one page,
    // else the first failure.
    HRESULT Open();

    struct Page {
        com::Ptr<IPropertyPage> page;
        std::u16string title;
        SIZE size;
    };
    const std::vector<Page> &Pages() const { return pages_; }

    // Shows a page in the area: the page shown before leaves it first.
    HRESULT ActivatePage(int index, PageArea &area, const RECT &place);
    int Active() const { return active_; }

    // True once a page reported a change not yet applied.
    bool ApplyEnabled() const { return dirty_; }
    // Applies every page that says it changed; the first failure stops.
    HRESULT ApplyPages();
    // OK applies and closes; Cancel only closes.
    HRESULT Ok();
    void Cancel() { Close(); }
    void Close();

    // Told after a page's status change.
    std::function<void()> changed;

private:
    class Site;

    com::IUnknown *object_;
    std::vector<GUID> classes_;
    std::vector<Page> pages_;
    std::vector<com::Ptr<Site>> sites_;
    int active_ = -1;
    bool dirty_ = false;
};

} // namespace filters

#pragma GCC visibility pop
