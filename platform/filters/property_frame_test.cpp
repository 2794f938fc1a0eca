// The property frame's life cycle with pages that record what they are
// told: sites and connections at opening, one active page at a time, Apply
// for the pages that changed, and the tear-down in reverse order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/apartment.h"
#include "platform/com/task_memory.h"
#include "platform/filters/property_frame.h"

namespace {

using namespace filters;
using com::HRESULT;
using com::Ptr;

std::vector<std::string> calls;

// Logs the calls it gets to the shared calls list, each prefixed with its name, so one list shows
// the order across several pages. Show, Move and IsPageDirty are not logged, and so are missing
// from the expected lists below.
class RecordingPage : public com::Object<IPropertyPage> {
public:
    RecordingPage(std::string name, bool refuseObjects) : name_(std::move(name)), refuse_(refuseObjects) {}

    HRESULT SetPageSite(IPropertyPageSite *site) override
    {
        Log(site ? "site" : "site released");
        // Ptr takes over a reference rather than adding one, so AddRef comes first to give the
        // page a reference of its own. A null site empties site_ and drops it.
        site_ = site ? Ptr<IPropertyPageSite>((site->AddRef(), site)) : Ptr<IPropertyPageSite>();
        return com::S_OK;
    }
    HRESULT Activate(HWND, const RECT *, BOOL) override { return Log("activate"), com::S_OK; }
    HRESULT Deactivate() override { return Log("deactivate"), com::S_OK; }
    HRESULT GetPageInfo(PROPPAGEINFO *info) override
    {
        Log("info");
        const std::u16string title(name_.begin(), name_.end());
        // One extra character for the terminator, which the copy below includes: "A" takes two
        // char16_t. The block passes to the caller, and the test's block count shows whether it
        // was freed.
        info->pszTitle = static_cast<char16_t *>(com::CoTaskMemAlloc((title.size() + 1) * sizeof(char16_t)));
        std::copy(title.c_str(), title.c_str() + title.size() + 1, info->pszTitle);
        info->size = {100, 50};
        return com::S_OK;
    }
    HRESULT SetObjects(ULONG count, com::IUnknown **) override
    {
        Log("objects " + std::to_string(count));
        // Refuses only a connection with one object. The disconnecting call with count 0 still
        // succeeds, so a refusing page can be taken down in the usual way.
        return refuse_ && count == 1 ? com::E_NOINTERFACE : com::S_OK;
    }
    HRESULT Show(unsigned) override { return com::S_OK; }
    HRESULT Move(const RECT *) override { return com::S_OK; }
    HRESULT IsPageDirty() override { return dirty_ ? com::S_OK : com::S_FALSE; }
    HRESULT Apply() override
    {
        Log("apply");
        dirty_ = false;
        return com::S_OK;
    }
    HRESULT Help(const char16_t *) override { return com::E_NOTIMPL; }
    HRESULT TranslateAccelerator(void *) override { return com::E_NOTIMPL; }

    // Sets dirty_ before telling the site, so a page asked from within that call already answers
    // S_OK. It needs a site, so it may be called only between SetPageSite with a site and its
    // release.
    void Change()
    {
        dirty_ = true;
        site_->OnStatusChange(PROPPAGESTATUS_DIRTY);
    }
    // The page made most recently by any factory, without a reference: usable only while someone
    // else holds that page.
    static RecordingPage *last;

private:
    void Log(const std::string &what) { calls.push_back(name_ + ": " + what); }

    std::string name_;
    bool refuse_;
    bool dirty_ = false;
    Ptr<IPropertyPageSite> site_;
};
RecordingPage *RecordingPage::last = nullptr;

constexpr GUID First = {0x1d6a1b30, 0x4c2e, 0x4f0a, {0x9a, 0x11, 0x20, 0x3b, 0x7c, 0x55, 0x01, 0x01}};
constexpr GUID Second = {0x1d6a1b30, 0x4c2e, 0x4f0a, {0x9a, 0x11, 0x20, 0x3b, 0x7c, 0x55, 0x01, 0x02}};
constexpr GUID Refusing = {0x1d6a1b30, 0x4c2e, 0x4f0a, {0x9a, 0x11, 0x20, 0x3b, 0x7c, 0x55, 0x01, 0x03}};

com::ClassFactory PageOf(const char *name, bool refuse = false)
{
    return [name, refuse](const GUID &wanted, void **out) {
        auto *page = new RecordingPage(name, refuse);
        RecordingPage::last = page;
        const HRESULT hr = page->QueryInterface(wanted, out);
        // Drops the creation reference. The one QueryInterface gave to the caller then keeps the
        // page alive.
        page->Release();
        return hr;
    };
}

// Fills the parameter of ActivatePage. RecordingPage only logs its activation and makes no dialog,
// so these methods are not reached here.
class NoArea : public PageArea {
public:
    bool CreateDialog(dialogs::DialogModel &) override { return true; }
    void DestroyDialog(dialogs::DialogModel &) override {}
    void ShowDialog(dialogs::DialogModel &, bool) override {}
    void MoveDialog(dialogs::DialogModel &, const RECT &) override {}
};

TEST(PropertyFrame, OpensActivatesAppliesAndTearsDownInOrder)
{
    ASSERT_EQ(com::CoInitialize(nullptr), com::S_OK);
    // Counted before the registrations and the frame exist. The inner scope ends before the counts
    // are compared, so everything it owns is gone by then.
    const size_t live = com::LiveObjects(), blocks = com::LiveTaskBlocks();
    {
        const com::ClassRegistration a(First, PageOf("A")), b(Second, PageOf("B")), c(Refusing, PageOf("C", true));
        // Only the address serves as an object. The pages look at the count and ignore the
        // pointer, and nothing may call a method through it.
        int object = 0;
        PropertyFrame frame(reinterpret_cast<com::IUnknown *>(&object), {First, Refusing, Second});
        calls.clear();
        ASSERT_EQ(frame.Open(), com::S_OK);
        // Second stands last in the class list, so the page made last is B.
        RecordingPage *pageB = RecordingPage::last;
        ASSERT_EQ(frame.Pages().size(), 2u) << "the page that refused its object is left out";
        // B was third in the list but has index 1, since C was left out: indexes follow the pages
        // that opened, not the classes given.
        EXPECT_EQ(frame.Pages()[1].title, u"B");
        EXPECT_EQ(frame.Pages()[0].size.cx, 100);
        EXPECT_EQ(calls,
                  (std::vector<std::string>{"A: site", "A: objects 1", "A: info", "C: site", "C: objects 1",
                                            "C: objects 0", "C: site released", "B: site", "B: objects 1", "B: info"}));

        NoArea area;
        calls.clear();
        frame.ActivatePage(0, area, {});
        frame.ActivatePage(1, area, {});
        EXPECT_EQ(calls, (std::vector<std::string>{"A: activate", "A: deactivate", "B: activate"}));

        EXPECT_FALSE(frame.ApplyEnabled());
        pageB->Change();
        EXPECT_TRUE(frame.ApplyEnabled());
        calls.clear();
        EXPECT_EQ(frame.ApplyPages(), com::S_OK);
        EXPECT_EQ(calls, (std::vector<std::string>{"B: apply"})) << "only the page that changed";
        EXPECT_FALSE(frame.ApplyEnabled());

        calls.clear();
        frame.Cancel();
        // A was already deactivated by the switch, so only B is here. The reverse order holds for
        // the steps within a page; the pages themselves go in opening order, A before B.
        EXPECT_EQ(calls, (std::vector<std::string>{"B: deactivate", "A: objects 0", "A: site released", "B: objects 0",
                                                   "B: site released"}));
    }
    EXPECT_EQ(com::LiveObjects(), live) << "pages and sites released";
    EXPECT_EQ(com::LiveTaskBlocks(), blocks) << "the titles freed";
    com::CoUninitialize();
}

} // namespace
