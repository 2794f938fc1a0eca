// rvcam-twain-host: a TWAIN host for developers and tests. It stages the
// control's folder in a machine's disk of its own (a new folder under the
// temporary folder), runs the machine in process and opens the control.
//   --uiless <file.bmp> [--raw]   one capture without the window, saved
//   --shots <folder>              the window: live preview, Coloring's
//                                 settings (Brightness up, 50 Hz), a
//                                 snapshot, a transfer, a download from the
//                                 fixture and a Save All into C:\Pics, with
//                                 screenshots and the frames' luminance
//   (none)                        the window until Exit, with Download and
//                                 Save All (into the folder chosen)
// The window's disk stays for a look at what it wrote; its folder is named
// on standard output.

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTabBar>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "camera/common/registry_values.h"
#include "camera/contracts/camera_driver.h"
#include "platform/core/display.h"
#include "platform/win32/global_memory.h"
#include "platform/win32/user_dialogs.h"
#include "platform/win32/user_paths.h"
#include "platform/win32/window_timers.h"
#include "tools/camera-outside/twainhost/fixture_storage.h"
#include "tools/camera-outside/twainhost/twain_host.h"

namespace {

using camera_outside::TwainHost;

// Eats key and mouse input while a drain runs.
class InputEater : public QObject {
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel: return true;
        default: return false;
        }
    }
};

using rvcamvd::CameraSettingsKey;

TwainHost *host = nullptr;
void *control = nullptr;
QString shots;

int OnHost(int code)
{
    if (code == 1000) {
        QApplication::quit();
    } else if (code == 1001 || code == 1002) {
        const int total = host->Calls().GetTotalSelectedImg(control);
        for (int i = 0; i < total; ++i) {
            HGLOBAL dib = host->Calls().GetDIB(control, i);
            const QString name = QString("%1/transfer%2.bmp").arg(shots.isEmpty() ? "." : shots).arg(i + 1);
            camera_outside::WriteBitmapFile(dib, name.toStdString());
            std::printf("transferred %s\n", qPrintable(name));
            win32::GlobalFree(dib);
        }
    }
    return 1;
}

void Shoot(const QString &name)
{
    auto *window = reinterpret_cast<QWidget *>(host->Calls().GetHWnd(control));
    if (window && !shots.isEmpty())
        window->grab().save(shots + "/" + name);
}

void Press(const char *button)
{
    auto *window = reinterpret_cast<QWidget *>(host->Calls().GetHWnd(control));
    if (auto *b = window ? window->findChild<QWidget *>(button) : nullptr)
        QMetaObject::invokeMethod(b, "click");
}

// The camera's settings dialog while it shows.
QWidget *SettingsDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "CameraSettings" && w->isVisible())
            return w;
    }
    return nullptr;
}

void ShootScreen(const QString &name)
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(shots + "/" + name);
}

// The settings dialog's hand: Brightness to its top, 50 Hz chosen, closed.
void UseSettings()
{
    QWidget *dialog = SettingsDialog();
    if (!dialog) {
        std::printf("no settings dialog\n");
        return;
    }
    dialog->grab().save(shots + "/coloring.png");
    if (auto *brightness = dialog->findChild<QSlider *>("c1151"))
        brightness->triggerAction(QAbstractSlider::SliderToMaximum);
    if (auto *tabs = dialog->findChild<QTabBar *>())
        tabs->setCurrentIndex(1);
    if (auto *fifty = dialog->findChild<QRadioButton *>("c1214"))
        fifty->click();
    QCoreApplication::processEvents();
    dialog->grab().save(shots + "/coloring-flicker.png");
    dialog->close();
}

void PrintLuminance(const char *when)
{
    const std::optional<double> mean = camera_outside::PreviewLuminance(control);
    std::printf("mean luminance %s: %.1f\n", when, mean.value_or(-1));
}

// Each step once the one before has had its time; the settings dialog runs
// modally inside the Coloring press, so its steps come from its own loop.
void ScriptShots()
{
    QTimer::singleShot(1500, [] {
        Shoot("live.png");
        PrintLuminance("before Coloring");
    });
    QTimer::singleShot(1700, [] { Press("Button2"); });
    QTimer::singleShot(2300, [] { UseSettings(); });
    QTimer::singleShot(2800, [] {
        Shoot("brighter.png");
        PrintLuminance("after Brightness");
        std::printf("Flicker60 %d\n", rvcam::common::ReadHklmDword(CameraSettingsKey, rvcamvd::FlickerName));
    });
    QTimer::singleShot(3000, [] { Press("Button1"); });
    QTimer::singleShot(4000, [] { Shoot("snapshot.png"); });
    QTimer::singleShot(4200, [] { Press("Button3"); });
    QTimer::singleShot(4300, [] { host->Calls().TransferProgress(control, 1, 2, 1); });
    QTimer::singleShot(4500, [] {
        ShootScreen("progress.png");
        host->Calls().TransferProgress(control, 2, 2, 0);
    });
    QTimer::singleShot(4600, [] { Press("Button9"); });
    QTimer::singleShot(6500, [] { Shoot("download.png"); });
    QTimer::singleShot(6700, [] { Press("Button10"); });
    QTimer::singleShot(7500, [] {
        Shoot("saveall.png");
        const auto pics = host->HostPath("C:\\Pics");
        for (const auto &entry : std::filesystem::recursive_directory_iterator(pics))
            std::printf("saved %s\n", entry.path().lexically_relative(pics).c_str());
        QApplication::quit();
    });
}

} // namespace

int main(int argc, char **argv)
{
    if (!core::DisplayOrSay("rvcam-twain-host", "windows"))
        return 1;
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    camera_outside::HostOptions options;
    options.module = RVCAMCT_FILE;
    const int uiless = args.indexOf("--uiless");
    const int shotsAt = args.indexOf("--shots");
    if (args.contains("--raw")) {
        options.profile["RAW_DATA/MODE"] = "1";
        options.profile["RAW_DATA/FILE_NAME"] = std::string("C:\\WINDOWS\\") + rvcamvd::StillFolder + "\\" +
                                                rvcamvd::StillName;
    }
    if (shotsAt > 0 && shotsAt + 1 < args.size())
        shots = args[shotsAt + 1];
    if (uiless < 0) {
        options.profile.merge(camera_outside::WindowProfile());
        options.keepDisk = true;
    }
    TwainHost twain(options);
    if (options.keepDisk)
        std::printf("the machine's disk: %s\n", twain.Top().c_str());
    host = &twain;
    if (!twain.Load()) {
        std::fprintf(stderr, "%s\n", twain.Why().c_str());
        return 2;
    }
    win32::SetMessageBoxHandler([](const std::string &text, const std::string &caption, UINT type) {
        if ((type & win32::MB_TYPEMASK) == win32::MB_YESNO)
            return QMessageBox::question(nullptr, QString::fromLatin1(caption), QString::fromLatin1(text)) ==
                           QMessageBox::Yes
                       ? win32::IDYES
                       : win32::IDNO;
        QMessageBox::information(nullptr, QString::fromLatin1(caption), QString::fromLatin1(text));
        return win32::IDOK;
    });
    win32::SetFolderChooserHandler([](const std::string &title, const std::string &) -> std::optional<std::string> {
        const QString folder = QFileDialog::getExistingDirectory(nullptr, QString::fromLatin1(title));
        if (folder.isEmpty())
            return std::nullopt;
        return win32::UserPath(folder.toStdString());
    });
    camera_outside::FixtureStorage storage(CAMERA_FIXTURE);
    if (!shots.isEmpty()) {
        // Scripted: Save All goes to C:\Pics without asking.
        std::filesystem::create_directories(twain.HostPath("C:\\Pics"));
        win32::SetFolderChooserHandler(
            [](const std::string &, const std::string &) { return std::optional<std::string>("C:\\Pics"); });
        win32::SetMessageBoxHandler([](const std::string &, const std::string &, UINT) { return win32::IDYES; });
    }
    win32::SetMessagePumpHandler([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    // Input given during a long transfer is dropped; what is queued besides
    // (a quit among it) is handled, and nothing waits for more.
    win32::SetInputDrainHandler([](int) {
        InputEater eater;
        qApp->installEventFilter(&eater);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        qApp->removeEventFilter(&eater);
    });
    win32::SetWaitCursorHandler([](bool shown) {
        if (shown)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    int started = 0;
    control = twain.Calls().Create(0, 0, &started, uiless < 0 ? 1 : 0);
    if (!control) {
        std::fprintf(stderr, "the control could not be made\n");
        return 3;
    }
    twain.Calls().SetCallback(control, OnHost);
    int result = 0;
    if (uiless > 0 && uiless + 1 < args.size()) {
        twain.Calls().UIlessCapture(control);
        int width = 0;
        int height = 0;
        HGLOBAL dib = twain.Calls().GetTotalSelectedImg(control) == 1 ? twain.Calls().GetDIB(control, 0) : nullptr;
        if (dib && twain.Calls().GetImgDim(control, 0, &width, &height) &&
            camera_outside::WriteBitmapFile(dib, args[uiless + 1].toStdString())) {
            std::printf("%dx%d\n", width, height);
        } else {
            result = 1;
        }
        if (dib)
            win32::GlobalFree(dib);
    } else {
        // Window timers run from the host's loop.
        QTimer timers;
        QObject::connect(&timers, &QTimer::timeout, [] { win32::DispatchDueTimers(); });
        timers.start(20);
        twain.Calls().Show(control, 1);
        if (!shots.isEmpty())
            ScriptShots();
        result = app.exec();
    }
    twain.Calls().Destroy(control);
    return result;
}
