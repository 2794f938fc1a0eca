// A stand-in for the Video for Windows mapper's settings sheet: runs the
// camera's machine in process (the real minidriver on the simulated camera,
// found by the real bridge the extension loads by name), loads the camera's
// settings extension by name, asks it for pages, hides its own settings
// and camera-control pages when the extension says so, and shows the
// sheet. With --grab <folder> it writes a picture of each tab, prints each
// slider's place, and ends: 0 when the extension added its pages and every
// caption fits.
//
//   rvcam-mapperhost [--grab <folder>]
//
// The extension reads its profile beside itself: the host stages the
// library and a profile naming the camera in a folder of its own first.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSlider>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "camera/contracts/camera_driver.h"
#include "camera/contracts/vfw_extension.h"
#include "platform/core/display.h"
#include "platform/dialogs/dialog_model.h"
#include "platform/dialogs/dialog_view.h"
#include "platform/dialogs/property_sheet.h"
#include "platform/dialogs/sheet_pages.h"
#include "platform/forms/tab_strip.h"
#include "platform/forms/testing.h"
#include "platform/win32/modules.h"
#include "tools/camera-outside/machine/camera_machine.h"
#include "tools/camera-outside/machine/fresh_folder.h"

namespace {

std::vector<sheets::HPROPSHEETPAGE> added;

sheets::BOOL AddPage(sheets::HPROPSHEETPAGE page, sheets::LPARAM)
{
    added.push_back(page);
    return 1;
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
    profile.write(QByteArray("[USB_CAMERA]\r\nDEVICE_NAME=WebCam Halo\r\nVID_PID=") + rvcamvd::HardwareKey + "\r\n");
    return target;
}

} // namespace

int main(int argc, char **argv)
{
    if (!core::DisplayOrSay("rvcam-mapperhost", "windows"))
        return 1;
    QApplication app(argc, argv);
    QString grab;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--grab") == 0 && i + 1 < argc)
            grab = QString::fromLocal8Bit(argv[++i]);
        else {
            std::fprintf(stderr, "usage: rvcam-mapperhost [--grab <folder>]\n");
            return 2;
        }
    }
    const camera_outside::FreshFolder top("rvcam-mapperhost");
    std::optional<camera_outside::CameraMachine> machine(std::in_place, top.Path());
    if (!machine->Ready()) {
        std::fprintf(stderr, "%s\n", machine->Why().c_str());
        return 3;
    }
    // The bridge lies beside the extension's build.
    win32::Modules::AddSearchFolder(std::filesystem::path(RVCAMVX_LIBRARY).parent_path());

    QTemporaryDir folder;
    const QString staged = Stage(folder, RVCAMVX_LIBRARY);
    void *library = staged.isEmpty() ? nullptr : dlopen(staged.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    // A staged copy opened by its path, outside the module loader.
    decltype(&VFWWDMExtension) extension = nullptr;
    if (library)
        win32::BindOpened(library, vfwext::exports::Extension, extension);
    const uint32_t flags = extension ? extension(nullptr, AddPage, 0) : 0;
    std::printf("extension flags 0x%08X, %zu pages\n", flags, added.size());
    // The extension adds its pages over a camera it found.
    int result = flags == 0x80000005u && !added.empty() ? 0 : 1;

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
                // The driver's values, as the page's sliders show them.
                for (const QSlider *slider : view.findChildren<QSlider *>()) {
                    if (slider->isVisible())
                        std::printf("  %s at %d\n", qPrintable(slider->objectName()), slider->value());
                }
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
    machine.reset();
    return result;
}
