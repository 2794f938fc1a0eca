/*
 * Tests the way into the settings dialog from outside: the library's exported function, the dialog
 * it opens and the loading of the bridge module. A fake module stands in under the bridge's name,
 * and its exports act on one shared camera that records the calls. Several tests end by checking
 * that no module stays loaded or no camera handle stays open.
 */
#include "camera/pages/bridge.h"
#include "camera/pages/settings_dialog.h"
#include "camera/pages/testing/fake_bridge_exports.h"

#include "platform/dialogs/dialog_view.h"
#include "platform/forms/tab_strip.h"
#include "platform/forms/testing.h"
#include "platform/win32/folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace pages {
namespace {

using testing::ExportedCamera;
using testing::FakeBridgeExports;

class BridgeModule : public ::testing::Test {
protected:
    // The exported camera is shared by the whole process, so each test has to begin by resetting
    // it.
    BridgeModule() { testing::ResetExportedCamera(); }
    win32::FakeModule module_{"RvcamIf.dll", FakeBridgeExports()};
};

TEST_F(BridgeModule, TheExportIsAPlainCNameThatLoadsTheBridgeAndReleasesIt)
{
    // RTLD_NOW resolves the functions the library needs at once, so a missing one fails here and
    // not in a later call.
    void *library = ::dlopen(RVCAMDP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(library) << ::dlerror();
    using OpenFn = int(const char *, const char *, const char *);
    auto *open = reinterpret_cast<OpenFn *>(::dlsym(library, "KNDSEXPG_Open"));
    ASSERT_TRUE(open);
    // A null in place of any one argument gives 0 before the camera is touched, as the empty call
    // list shows.
    EXPECT_EQ(open(nullptr, "VID_F1C7&PID_401A", "rvcam.loc"), 0);
    EXPECT_EQ(open("Orvanta WebCam Halo", nullptr, "rvcam.loc"), 0);
    EXPECT_EQ(open("Orvanta WebCam Halo", "VID_F1C7&PID_401A", nullptr), 0);
    EXPECT_TRUE(ExportedCamera().calls.isEmpty());

    ExportedCamera().bindResult = -7; // no capture device of that name: nothing shows
    EXPECT_EQ(open("orvanta webcam halo", "VID_F1C7&PID_401A", "rvcam.loc"), 0);
    // The handle from init is reset even though the bind failed.
    EXPECT_EQ(ExportedCamera().calls, QStringList({"init", "bind orvanta webcam halo", "reset"}));
    // Nothing else leaves the library.
    EXPECT_FALSE(::dlsym(library, "_ZN5pages18OpenCameraSettingsEPKcS1_S1_"));
    EXPECT_TRUE(win32::Modules::Loaded().empty());
}

TEST_F(BridgeModule, OpeningReadsTheLocalisationFileInTheSystemFolder)
{
    QTemporaryDir drive;
    ASSERT_TRUE(QDir(drive.path()).mkpath("WINDOWS/SYSTEM32"));
    QFile f(drive.filePath("WINDOWS/SYSTEM32/rvcam.loc"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[LOCALIZE_STR]\r\nLOC_ID_DeviceSettings=Appareil\r\n");
    f.close();
    win32::SetDriveFolder('C', drive.path().toStdString());

    forms::testing::ScriptedWindows windows;
    QString caption;
    windows.On<dialogs::DialogView>([&](dialogs::DialogView &view) { caption = view.SheetTabs()->TabCaption(0); });
    EXPECT_EQ(OpenCameraSettings("Orvanta WebCam Halo", "VID_F1C7&PID_401A", "rvcam.loc"), 1);
    EXPECT_EQ(caption, "Appareil");
    // From the system folder this path leads back to the same file. The default caption shows that
    // a name with folders in it is not followed.
    EXPECT_EQ(OpenCameraSettings("Orvanta WebCam Halo", "VID_F1C7&PID_401A", "..\\SYSTEM32\\rvcam.loc"), 1);
    EXPECT_EQ(caption, "Device Settings");
    // The mapping outlives this test's objects, so it is undone while the temporary folder still
    // exists.
    win32::SetDriveFolder('C', {});
    EXPECT_EQ(ExportedCamera().liveHandles, 0);
}

// Stands outside the fixture, which would register a complete module under the same name.
TEST(BridgeLoader, RefusesAMissingModuleOrOneWithoutEveryExport)
{
    EXPECT_FALSE(LoadBridge("NoSuchBridge.dll"));
    win32::Modules::Exports partial = FakeBridgeExports();
    // The loader binds this export last, so ten succeed before it fails, and the module must still
    // be released.
    partial.erase("DS2WDM_Set_FLICKER");
    win32::FakeModule module("RvcamIf.dll", partial);
    EXPECT_FALSE(LoadBridge(BridgeModuleName));
    EXPECT_TRUE(win32::Modules::Loaded().empty());
}

} // namespace
} // namespace pages
