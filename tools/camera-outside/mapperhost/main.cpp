// A stand-in for the Video for Windows mapper's settings sheet: loads the
// camera's settings extension by name, asks it for pages, hides its own
// settings and camera-control pages when the extension says so, and shows
// the sheet. With --fake-camera the bridge is a fake camera in process;
// with --grab <folder> it writes a picture of each tab and ends.
//
//   rvcam-mapperhost [--fake-camera] [--grab <folder>]
//
// The extension reads its profile beside itself: the host stages the
// library and a profile naming the camera in a folder of its own first.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <vector>

#include "dialogs/dialog_model.h"
#include "dialogs/dialog_view.h"
#include "dialogs/property_sheet.h"
#include "forms/tab_strip.h"
#include "forms/testing.h"
#include "sheet_pages.h"
#include "testing/fake_bridge_exports.h"

namespace {

constexpr uint32_t VFW_OEM_ADD_PAGE = 0x80000000;
constexpr uint32_t VFW_HIDE_SETTINGS_PAGE = 0x1;
constexpr uint32_t VFW_HIDE_CAMERACONTROL_PAGE = 0x4;
constexpr const char *FakeDescription = "Orvanta WebCam Halo";

using Extension = uint32_t (*)(void *deviceIoControl, sheets::LPFNADDPROPSHEETPAGE addPage, sheets::LPARAM lParam);

std::vector<sheets::HPROPSHEETPAGE> added;

sheets::BOOL AddPage(sheets::HPROPSHEETPAGE page, sheets::LPARAM)
{
    added.push_back(page);
    return 1;
}

int32_t FakeUseCamera(void *handle, const char *text, const char *key, int32_t presence)
{
    if (std::strstr(FakeDescription, text) == nullptr)
        return 1;
    return pages::testing::ExportedCamera().UseCamera2(handle, FakeDescription, key, presence);
}

// The mapper's own pages, each a caption on an empty page.
dialogs::DialogTemplate OwnPage(int id, const QString &title, const QString &text)
{
    return {id,         title,
            {252, 182}, QStringLiteral("MS Sans Serif"),
            8,          {{id + 1, dialogs::ControlKind::Text, text, {10, 10, 230, 10}}}};
}

const dialogs::DialogTemplate &SheetWindow()
{
    static const dialogs::DialogTemplate t{1,          QStringLiteral("Video Source"),
                                           {266, 232}, QStringLiteral("MS Sans Serif"),
                                           8,          {{10, dialogs::ControlKind::BlackFrame, {}, {7, 7, 252, 196}}}};
    return t;
}

// The library and its profile in a folder of the host's own.
QString Stage(const QTemporaryDir &folder, const char *library)
{
    const QString target = folder.filePath(QStringLiteral("RvcamVx.so"));
    if (!QFile::copy(QString::fromLocal8Bit(library), target))
        return {};
    QFile profile(folder.filePath(QStringLiteral("RvcamVx.pro")));
    if (!profile.open(QIODevice::WriteOnly))
        return {};
    profile.write("[USB_CAMERA]\r\nDEVICE_NAME=WebCam Halo\r\nVID_PID=VID_F1C7&PID_401A\r\n");
    return target;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    bool fake = false;
    QString grab;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fake-camera") == 0)
            fake = true;
        else if (std::strcmp(argv[i], "--grab") == 0 && i + 1 < argc)
            grab = QString::fromLocal8Bit(argv[++i]);
        else {
            std::fprintf(stderr, "usage: rvcam-mapperhost [--fake-camera] [--grab <folder>]\n");
            return 2;
        }
    }
    std::unique_ptr<win32::FakeModule> bridge;
    if (fake) {
        auto exports = pages::testing::FakeBridgeExports();
        exports["DS2WDM_UseCamera"] = win32::Modules::entry(&FakeUseCamera);
        bridge = std::make_unique<win32::FakeModule>("RvcamIf.dll", std::move(exports));
    }

    QTemporaryDir folder;
    const QString staged = Stage(folder, RVCAMVX_LIBRARY);
    void *library = staged.isEmpty() ? nullptr : dlopen(staged.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    auto extension = library ? reinterpret_cast<Extension>(dlsym(library, "VFWWDMExtension")) : nullptr;
    const uint32_t flags = extension ? extension(nullptr, AddPage, 0) : 0;
    std::printf("extension flags 0x%08X, %zu pages\n", flags, added.size());

    dialogs::PropertySheet sheet;
    for (sheets::HPROPSHEETPAGE page : added)
        sheet.AddPage(page->Dialog(), page->title);
    const auto settingsPage = OwnPage(200, QStringLiteral("Video Settings"), QStringLiteral("The mapper's settings"));
    const auto cameraPage = OwnPage(300, QStringLiteral("Camera Control"), QStringLiteral("The mapper's controls"));
    dialogs::DialogModel settings(settingsPage), camera(cameraPage);
    if (!(flags & VFW_OEM_ADD_PAGE) || !(flags & VFW_HIDE_SETTINGS_PAGE))
        sheet.AddPage(settings, settingsPage.caption);
    if (!(flags & VFW_OEM_ADD_PAGE) || !(flags & VFW_HIDE_CAMERACONTROL_PAGE))
        sheet.AddPage(camera, cameraPage.caption);

    int result = 0;
    {
        dialogs::DialogModel window(SheetWindow());
        window.EmbedSheet(sheet, 10);
        dialogs::DialogView view(QStringLiteral("MapperSheet"), window);
        if (grab.isEmpty())
            dialogs::RunModal(view);
        else {
            QDir().mkpath(grab);
            view.Show();
            for (int tab = 0; tab < sheet.Pages(); ++tab) {
                view.SheetTabs()->SetTab(tab);
                QApplication::processEvents();
                const QString path = QStringLiteral("%1/mapper-sheet-%2.png").arg(grab).arg(tab);
                view.grab().save(path);
                const QStringList cut = forms::testing::CaptionsThatDoNotFit(view);
                std::printf("%s%s\n", qPrintable(path), cut.isEmpty() ? "" : " (captions cut)");
                for (const QString &c : cut)
                    std::printf("  cut: %s\n", qPrintable(c));
                if (!cut.isEmpty())
                    result = 1;
            }
            view.Unload();
        }
    }
    for (sheets::HPROPSHEETPAGE page : added)
        sheets::DestroyPropertySheetPage(page);
    if (library)
        dlclose(library);
    return result;
}
