// The mapper's settings extension: the profile's camera and its "NULL"
// rule, binding by containment on the asking thread, page handles with
// their flags and titles, new pages per call, and the library's export.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <thread>

#include "camera/pages/templates.h"
#include "camera/pages/testing/fake_bridge_exports.h"
#include "camera/vfwext/device_settings_variant.h"
#include "camera/vfwext/settings_extension.h"
#include "platform/dialogs/dialog_model.h"
#include "platform/win32/fonts.h"

namespace {

using namespace vfwext;

// "WebCam" from a profile is found inside this text, and "Other Cam" is not.
constexpr const char *CameraDescription = "Orvanta WebCam Halo #2";

// The bridge's binding by containment, over the exported fake camera.
int32_t UseCamera(void *handle, const char *text, const char *key, int32_t presence)
{
    pages::testing::ExportedCamera().calls << QStringLiteral("contains %1").arg(QString::fromLatin1(text));
    // The search minds case, and any result but 0 makes the extension reset its handle.
    if (std::strstr(CameraDescription, text) == nullptr)
        return 1;
    // The full description is passed on rather than the searched text, so the fake camera is asked
    // for by its whole name.
    return pages::testing::ExportedCamera().UseCamera2(handle, CameraDescription, key, presence);
}

win32::Modules::Exports BridgeExports()
{
    auto exports = pages::testing::FakeBridgeExports();
    // The extension needs this entry as well as the bridge itself; without it no thread gets a
    // binding.
    exports["DS2WDM_UseCamera"] = win32::Modules::EntryOf(&UseCamera);
    return exports;
}

struct Added {
    sheets::HPROPSHEETPAGE page;
    sheets::LPARAM lParam;
};
// The callback is a plain function pointer that can carry no state, so its calls are gathered in a
// global that the fixture empties before each test.
std::vector<Added> added;

sheets::BOOL AddPage(sheets::HPROPSHEETPAGE page, sheets::LPARAM lParam)
{
    added.push_back({page, lParam});
    // AddHandle does not look at this result.
    return 1;
}

class ExtensionTest : public ::testing::Test {
protected:
    ExtensionTest()
    {
        pages::testing::ResetExportedCamera();
        added.clear();
    }
    // Handles are destroyed here in place of a sheet. This runs after the test body, whose local
    // extension has by then released its pages.
    ~ExtensionTest() override
    {
        for (const Added &a : added)
            sheets::DestroyPropertySheetPage(a.page);
    }

    // Only the profile is written; the library path need not exist, since Make just derives the
    // profile's name from it. Opening for writing empties the file, so each call replaces the
    // profile before it, and the file is closed on return, before Make reads it.
    QString Module(const QByteArray &profile)
    {
        const QString path = folder_.filePath(QStringLiteral("RvcamVx.dll"));
        QFile file(folder_.filePath(QStringLiteral("RvcamVx.pro")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(profile);
        return path;
    }

    QTemporaryDir folder_;
    win32::FakeModule bridge_{"RvcamIf.dll", BridgeExports()};
};

TEST_F(ExtensionTest, TheProfileNamesTheCameraUnlessAValueIsMissingOrBeginsWithNull)
{
    struct Case {
        const char *what;
        QByteArray profile;
        bool named;
    };
    // Make does not look for the camera, so a value such as "x" is enough wherever a key only has
    // to be present.
    const Case cases[] = {
        {"both keys", "[USB_CAMERA]\r\nDEVICE_NAME=WebCam Halo\r\nVID_PID=VID_F1C7&PID_401A\r\n", true},
        {"lower-case null is a name", "[USB_CAMERA]\r\nDEVICE_NAME=null\r\nVID_PID=x\r\n", true},
        {"NULL", "[USB_CAMERA]\r\nDEVICE_NAME=NULL\r\nVID_PID=x\r\n", false},
        {"begins with NULL", "[USB_CAMERA]\r\nDEVICE_NAME=NULLCAM\r\nVID_PID=x\r\n", false},
        {"no device name", "[USB_CAMERA]\r\nVID_PID=x\r\n", false},
        {"empty hardware key", "[USB_CAMERA]\r\nDEVICE_NAME=WebCam\r\nVID_PID=\r\n", false},
        {"another section", "[CAMERA]\r\nDEVICE_NAME=WebCam\r\nVID_PID=x\r\n", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SettingsExtension::Make(Module(c.profile)) != nullptr, c.named) << c.what;
    // The path leads to Other.pro, which is never written, so the lookup falls back to its "NULL"
    // default.
    EXPECT_EQ(SettingsExtension::Make(folder_.filePath(QStringLiteral("Other.dll"))), nullptr) << "no profile";

    // 200 characters go in and 127 come out, while the profile still names a camera.
    const auto cut = SettingsExtension::Make(
        Module("[USB_CAMERA]\r\nDEVICE_NAME=" + QByteArray(200, 'A') + "\r\nVID_PID=x\r\n"));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->Profile().deviceName.size(), DescriptionMax);
    EXPECT_EQ(WithExtension(QStringLiteral("/lib/libRvcamVx.so"), QStringLiteral("pro")), "/lib/libRvcamVx.pro");
    EXPECT_EQ(WithExtension(QStringLiteral("/lib/RvcamVx"), QStringLiteral("loc")), "/lib/RvcamVx.loc");
}

TEST_F(ExtensionTest, EachCallAddsNewPagesForACameraFoundByContainment)
{
    auto extension = SettingsExtension::Make(Module("[USB_CAMERA]\r\nDEVICE_NAME=WebCam\r\nVID_PID=x\r\n"));
    ASSERT_TRUE(extension);
    EXPECT_TRUE(pages::testing::ExportedCamera().calls.isEmpty()) << "nothing bound at load";

    // The literal holds PagesAdded to the value the mapper receives, so a change to the constant
    // shows up here.
    EXPECT_EQ(extension->AddPages(AddPage, 77), 0x80000005u);
    EXPECT_EQ(extension->AddPages(AddPage, 78), 0x80000005u);
    // Two calls of two pages each: entries 0 and 1 carry 77, entries 2 and 3 carry 78.
    ASSERT_EQ(added.size(), 4u);
    const QStringList titles = {"Device Settings", "Anti Flicker", "Device Settings", "Anti Flicker"};
    for (size_t i = 0; i < added.size(); ++i) {
        // This is PageFlags written out: 0x08, 0x40 and 0x80 joined.
        EXPECT_EQ(added[i].page->record.dwFlags, 0xC8u);
        EXPECT_EQ(added[i].page->record.pcRefParent, nullptr);
        EXPECT_EQ(added[i].page->title, titles[int(i)]);
        EXPECT_EQ(added[i].lParam, i < 2 ? 77 : 78) << "passed back unchanged";
    }
    EXPECT_NE(&added[0].page->Dialog(), &added[2].page->Dialog()) << "new pages per call";
    EXPECT_EQ(added[0].page->Dialog().Template().id, 109);
    // The addresses are compared, so an equal copy of the template would not pass.
    EXPECT_EQ(&added[0].page->Dialog().Template(), &VariantDeviceSettingsTemplate()) << "the mapper's own layout";
    EXPECT_EQ(added[1].page->Dialog().Template().id, 139);
    // One handle, bound once, on this thread.
    EXPECT_EQ(pages::testing::ExportedCamera().calls.count(QStringLiteral("init")), 1);
    EXPECT_TRUE(pages::testing::ExportedCamera().calls.contains(QStringLiteral("contains WebCam")));

    // Another thread asking gets a handle of its own.
    std::thread([&] { EXPECT_EQ(extension->AddPages(AddPage, 79), 0x80000005u); }).join();
    // The thread was joined above, so its calls are complete when they are counted.
    EXPECT_EQ(pages::testing::ExportedCamera().calls.count(QStringLiteral("init")), 2);
    // A page shown makes its font; the pages and their fonts go at unload.
    const size_t fonts = win32::FontLedger::LiveFonts();
    // The page makes its font on this message, so the count taken just before is the baseline for
    // both checks.
    added[1].page->Dialog().Send({dialogs::MessageKind::InitDialog});
    EXPECT_TRUE(added[1].page->Dialog().Font(pages::IDC_FLICKER_GROUP));
    EXPECT_EQ(win32::FontLedger::LiveFonts(), fonts + 1);
    // The destructor walks the bindings of both threads, including the one whose thread has
    // already ended.
    extension.reset();
    EXPECT_EQ(pages::testing::ExportedCamera().liveHandles, 0) << "every handle reset at unload";
    EXPECT_EQ(win32::FontLedger::LiveFonts(), fonts);
}

TEST_F(ExtensionTest, ACameraThatIsNotThereGivesNoPages)
{
    // The profile names a camera, so Make succeeds; the failure comes only when pages are asked
    // for and the description does not contain "Other Cam".
    auto extension = SettingsExtension::Make(Module("[USB_CAMERA]\r\nDEVICE_NAME=Other Cam\r\nVID_PID=x\r\n"));
    ASSERT_TRUE(extension);
    EXPECT_EQ(extension->AddPages(AddPage, 0), 0u);
    // A null callback is turned away before the bridge is touched.
    EXPECT_EQ(extension->AddPages(nullptr, 0), 0u);
    EXPECT_TRUE(added.empty());
    // The handle made for the failed binding was reset at once, not kept for unload.
    EXPECT_EQ(pages::testing::ExportedCamera().liveHandles, 0);
}

TEST(ExtensionLibrary, WithoutItsProfileTheLibraryAddsNothing)
{
    // Opening the library runs its load function, which looks for the profile beside the library
    // file; with no context made, the entry answers 0 without calling AddPage.
    void *library = dlopen(RVCAMVX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    using Entry = uint32_t (*)(void *, sheets::LPFNADDPROPSHEETPAGE, sheets::LPARAM);
    auto entry = reinterpret_cast<Entry>(dlsym(library, "VFWWDMExtension"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(nullptr, AddPage, 0), 0u);
    dlclose(library);
}

} // namespace
