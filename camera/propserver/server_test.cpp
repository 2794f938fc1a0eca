// The property server as the component library loads it: its exports and
// class objects, the flicker plug-in inside the camera's filter, and the
// page object's calls.

#include <dlfcn.h>

#include "camera/propserver/testing/server_fixture.h"
#include "platform/com/task_memory.h"

namespace {

using namespace propserver;
using namespace propserver::testing;
using com::HRESULT;
using com::Ptr;

// Loads the built library and finds its entry points by name, so the exports themselves are tested
// and not just the functions behind them.
TEST_F(ServerTest, ExportsGiveClassObjectsForTheFourClassesOnly)
{
    void *module = dlopen(RVCAMDX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr);
    auto get = reinterpret_cast<com::DllGetClassObjectFn>(dlsym(module, "DllGetClassObject"));
    auto canUnload = reinterpret_cast<com::DllCanUnloadNowFn>(dlsym(module, "DllCanUnloadNow"));
    ASSERT_TRUE(get && canUnload);

    // Starts out not null, so the check below proves that a failing call clears it.
    void *out = &out;
    EXPECT_EQ(get(&filters::IBaseFilter::Iid, &com::IClassFactory::Iid, &out), com::CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(get(&CLSID_ProcAmpPage, &filters::IPropertyPage::Iid, &out), com::E_NOINTERFACE)
        << "only IUnknown or IClassFactory, even for a known class";
    EXPECT_EQ(out, nullptr);
    for (const GUID *clsid :
         {&CLSID_CustomCameraProp, &CLSID_AntiFlickerPage, &CLSID_ProcAmpPage, &CLSID_CameraControlPage}) {
        // Released at the end of each turn. The server therefore refuses to unload inside the loop
        // and agrees right after it.
        Ptr<com::IClassFactory> factory;
        EXPECT_EQ(get(clsid, &com::IUnknown::Iid, factory.PutVoid()), com::S_OK);
        EXPECT_EQ(canUnload(), com::S_FALSE) << "a class object lives";
    }
    EXPECT_EQ(canUnload(), com::S_OK);

    // The plug-in needs the filter around it; alone it leaves nothing behind.
    Ptr<com::IClassFactory> factory;
    ASSERT_EQ(get(&CLSID_CustomCameraProp, &com::IClassFactory::Iid, factory.PutVoid()), com::S_OK);
    // The null outer object is what is refused: this class can only be made as part of another
    // object.
    EXPECT_EQ(factory->CreateInstance(nullptr, com::IUnknown::Iid, &out), com::VFW_E_NEED_OWNER);
    EXPECT_EQ(out, nullptr);
    // With the factory gone, the lock alone keeps the server loaded.
    factory->LockServer(1);
    factory.Reset();
    EXPECT_EQ(canUnload(), com::S_FALSE) << "locked";
    ASSERT_EQ(get(&CLSID_CustomCameraProp, &com::IClassFactory::Iid, factory.PutVoid()), com::S_OK);
    // The first unlock takes the count from 1 to 0 and the second has nothing left to release. A
    // count that went to -1 would make the next lock useless.
    factory->LockServer(0);
    factory->LockServer(0);
    factory.Reset();
    EXPECT_EQ(canUnload(), com::S_OK) << "the count never goes below 0";
    dlclose(module);
}

TEST_F(ServerTest, ThePlugInSendsTheFlickerPropertyOnTheFiltersKernelObject)
{
    // The interface is asked of the filter, not of a plug-in made here. The way back must give the
    // same filter pointer, which is COM's identity rule for an aggregated object.
    Ptr<IKNCustomCameraProp> flicker = Filter().Query<IKNCustomCameraProp>();
    ASSERT_TRUE(flicker) << "the filter answers for its plug-in";
    // Its interfaces lead back to the filter.
    EXPECT_EQ(flicker.Query<filters::IBaseFilter>().get(), Filter().get());

    EXPECT_EQ(flicker->SetFlicker(1), com::S_OK);
    EXPECT_EQ(filters::testing::testCameraState().custom, 1);
    // Changed behind the plug-in's back, so the 2 read below must come from the camera and not
    // from the mode just set.
    filters::testing::testCameraState().custom = 2;
    int32_t mode = -1;
    EXPECT_EQ(flicker->GetFlicker(&mode), com::S_OK);
    EXPECT_EQ(mode, 2);

    // The last request is the read just made, hence the flags value 1, KSPROPERTY_TYPE_GET,
    // further down.
    const auto sent = camera().Sent();
    ASSERT_FALSE(sent.empty());
    const auto &request = sent.back().request;
    ASSERT_EQ(request.size(), 1136u) << "one 1136-byte record";
    KSPROPERTY property;
    std::memcpy(&property, request.data(), sizeof property);
    EXPECT_EQ(property.Set, CLSID_CustomCameraProp);
    EXPECT_EQ(property.Id, 5u);
    EXPECT_EQ(property.Flags, 1u);

    // A null result pointer must be turned down before anything goes to the driver, so the count
    // may not move.
    const size_t before = camera().Sent().size();
    EXPECT_EQ(flicker->GetFlicker(nullptr), com::E_INVALIDARG);
    EXPECT_EQ(camera().Sent().size(), before) << "no request";

    camera().failing = STATUS_INVALID_PARAMETER;
    // A marker value: the failed read has to leave the caller's variable alone.
    mode = 7;
    EXPECT_EQ(flicker->GetFlicker(&mode), com::E_INVALIDARG) << "the driver's error as a result code";
    EXPECT_EQ(mode, 7);
}

TEST_F(ServerTest, APageObjectAnswersOutOfOrderCallsByItsRules)
{
    Ptr<filters::IPropertyPage> page = Make<filters::IPropertyPage>(CLSID_ProcAmpPage);
    ASSERT_TRUE(page);
    RecordingArea area;
    const filters::RECT place{0, 0, 300, 200};
    com::IUnknown *none[] = {nullptr};
    com::IUnknown *object[] = {Filter().get()};

    struct Case {
        const char *what;
        HRESULT expected;
        HRESULT actual;
    };
    // The calls run while this array is being filled, and braces guarantee that they run from top
    // to bottom. The rows are thus one continuous session with the page, and moving or adding one
    // changes the state the later rows meet. The loop afterwards only compares results.
    const Case before[] = {
        {"activate before a connection", com::E_UNEXPECTED, page->Activate(&area, &place, 1)},
        {"deactivate without a window", com::E_UNEXPECTED, page->Deactivate()},
        {"show without a window", com::E_UNEXPECTED, page->Show(filters::SW_SHOW)},
        {"release a site never set", com::E_UNEXPECTED, page->SetPageSite(nullptr)},
        {"apply without a site", com::E_UNEXPECTED, page->Apply()},
        {"connect to nothing", com::E_POINTER, page->SetObjects(1, none)},
        {"connect to two", com::E_UNEXPECTED, page->SetObjects(2, object)},
        {"no information record", com::E_POINTER, page->GetPageInfo(nullptr)},
        {"connect", com::S_OK, page->SetObjects(1, object)},
        {"activate without a place", com::E_POINTER, page->Activate(&area, nullptr, 1)},
        {"activate", com::S_OK, page->Activate(&area, &place, 1)},
        {"activate again", com::E_UNEXPECTED, page->Activate(&area, &place, 1)},
        {"minimise", com::E_INVALIDARG, page->Show(filters::SW_MINIMIZE)},
        {"hide", com::S_OK, page->Show(filters::SW_HIDE)},
        {"not dirty", com::S_FALSE, page->IsPageDirty()},
        {"deactivate", com::S_OK, page->Deactivate()},
        {"disconnect", com::S_OK, page->SetObjects(0, nullptr)},
        {"disconnect again", com::E_UNEXPECTED, page->SetObjects(0, nullptr)},
    };
    for (const Case &c : before)
        EXPECT_EQ(c.actual, c.expected) << c.what;
    EXPECT_TRUE(area.dialogs.empty()) << "the dialog went with the deactivation";
    EXPECT_FALSE(area.visible);

    // The session above ended disconnected, so the page is connected again first. Without that,
    // Activate would answer E_UNEXPECTED and never ask the area for a dialog.
    area.refuse = true;
    page->SetObjects(1, object);
    EXPECT_EQ(page->Activate(&area, &place, 1), com::E_OUTOFMEMORY) << "no dialog could be made";
}

TEST_F(ServerTest, PageInformationFallsBackToTheStringResourcesAndTaskMemory)
{
    struct Case {
        const GUID *clsid;
        const char16_t *title;
    };
    // No system folder can be named here: the titles of the string table.
    const Case cases[] = {
        {&CLSID_ProcAmpPage, u"Video Proc Amp"},
        {&CLSID_CameraControlPage, u"Camera Control"},
        {&CLSID_AntiFlickerPage, u"Anti Flicker"},
    };
    for (const Case &c : cases) {
        Ptr<filters::IPropertyPage> page = Make<filters::IPropertyPage>(*c.clsid);
        ASSERT_TRUE(page);
        filters::PROPPAGEINFO info{};
        // Counted just before the call, so the one extra block is the title. The description stays
        // null and adds none.
        const size_t blocks = com::LiveTaskBlocks();
        ASSERT_EQ(page->GetPageInfo(&info), com::S_OK);
        EXPECT_EQ(std::u16string(info.pszTitle), c.title);
        EXPECT_EQ(com::LiveTaskBlocks(), blocks + 1) << "the title is the caller's to free";
        // Follows COM's rule for returned strings: the caller frees them with the task allocator.
        com::CoTaskMemFree(info.pszTitle);
        EXPECT_GT(info.size.cx, 0);
        EXPECT_EQ(info.pszDocString, nullptr);
        EXPECT_EQ(info.dwHelpContext, 0u);
        // Makes task allocations fail while it lives. It is declared after the successful call and
        // ends with the turn, so the next page starts with working memory.
        const com::TaskMemoryFailure failure;
        EXPECT_EQ(page->GetPageInfo(&info), com::E_OUTOFMEMORY);
    }
}

} // namespace
