// camctl: a developer's hand on the camera package. It boots, in process,
// the machine folder the driver installer set the camera up in
// (CALVANE_MACHINE_FOLDER, else as every program finds its machine), and
// drives the user-mode libraries as their hosts would:
//
//   camctl settings       brightness 200 and flicker 0 through the bridge,
//                         read back
//   camctl still <file>   a 160 x 120 still through the plug-in while the
//                         capture host streams, saved as a bitmap file and
//                         opened again
//   camctl drv-load       DRV_LOAD through the Video for Windows driver,
//                         DevicePath read back
//   camctl storage        a fixture of the camera's memory downloaded
//                         through the storage library into a new folder of
//                         drive C:, a file deleted by name, the memory
//                         formatted

#include <QImage>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "camera/common/registry_values.h"
#include "camera/contracts/camera_driver.h"
#include "camera/contracts/rvcamif.h"
#include "camera/hwx/hwx_param.h"
#include "camera/storage/knppcapi.h"
#include "camera/vfw/driver_protocol.h"
#include "platform/registry/views.h"
#include "platform/streaming/capture_host.h"
#include "platform/win32/modules.h"
#include "tools/camctl/camera_machine.h"
#include "tools/camera-outside/machine/fresh_folder.h"

namespace camctl {

namespace {

using rvcamvd::CameraSettingsKey;
using rvcamvd::HardwareId;

// A library's export as its contract names it, or a failure naming both.
template <typename Fn>
Fn *ExportOf(HMODULE module, const char *library, const win32::Export<Fn> &exported)
{
    Fn *f = nullptr;
    if (!win32::Bind(module, exported, f))
        throw std::runtime_error(std::string(library) + " has no " + exported.name);
    return f;
}

// A library loaded by name for the scope's life.
class Library {
public:
    explicit Library(const char *name) : name_(name), module_(win32::LoadLibraryA(name))
    {
        if (module_ == nullptr)
            throw std::runtime_error(std::string("cannot load ") + name);
    }
    ~Library() { win32::FreeLibrary(module_); }
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    // An export its library's contract names, of the contract's type.
    template <typename Fn>
    Fn *get(const win32::Export<Fn> &exported) const
    {
        return ExportOf(module_, name_, exported);
    }

private:
    const char *name_;
    HMODULE module_;
};

int Settings()
{
    namespace bind = rvcamif::exports;
    const Library bridge("RvcamIf");
    const auto init = bridge.get(bind::Init);
    const auto reset = bridge.get(bind::Reset);
    const auto useCamera = bridge.get(bind::UseCamera);
    const auto setProcAmp = bridge.get(bind::SetVideoProcAmp);
    const auto getProcAmp = bridge.get(bind::GetVideoProcAmp);
    const auto setFlicker = bridge.get(bind::Set_FLICKER);
    const auto getFlicker = bridge.get(bind::Get_FLICKER);

    constexpr ULONG brightness = 0;
    constexpr LONG manual = 2;
    DS2WDM_HANDLE handle = init();
    if (handle == nullptr)
        throw std::runtime_error("DS2WDM_Init gave no handle");
    LONG value = -1, flags = 0, flicker = -1;
    const LONG bound = useCamera(handle, rvcamvd::DeviceName, rvcamvd::HardwareKey, 0);
    const LONG results[] = {bound, bound == 0 ? setProcAmp(handle, brightness, 200, manual) : bound,
                            bound == 0 ? getProcAmp(handle, brightness, &value, &flags) : bound,
                            bound == 0 ? setFlicker(handle, 0) : bound,
                            bound == 0 ? getFlicker(handle, &flicker) : bound};
    reset(handle);
    std::printf("bind %ld, set brightness %ld, get %ld, set flicker %ld, get %ld\n", long(results[0]), long(results[1]),
                long(results[2]), long(results[3]), long(results[4]));
    std::printf("brightness %ld (flags %ld), flicker %ld\n", long(value), long(flags), long(flicker));
    std::printf("Flicker60 in the camera's key: %d\n",
                rvcam::common::ReadHklmDword(CameraSettingsKey, rvcamvd::FlickerName));
    const bool ok = std::all_of(std::begin(results), std::end(results), [](LONG r) { return r == 0; }) &&
                    value == 200 && flicker == 0 &&
                    rvcam::common::ReadHklmDword(CameraSettingsKey, rvcamvd::FlickerName) == 0;
    return ok ? 0 : 1;
}

// Frames read without pause while the scope lives, so that the driver's
// frame path runs.
class Streaming {
public:
    Streaming()
    {
        adapter_ = host_.Bind(HardwareId);
        if (adapter_ == nullptr)
            throw std::runtime_error("the capture host finds no camera");
        // The pin's first RGB24 range, its largest size.
        const auto ranges = streaming::Rgb24Ranges(*adapter_, 0);
        NTSTATUS status = STATUS_UNSUCCESSFUL;
        std::vector<uint8_t> format;
        if (!ranges.empty())
            pin_ = host_.OpenRunning(adapter_, 0, ranges.front(), format, status);
        if (pin_ == nullptr)
            throw std::runtime_error("the capture pin does not run");
        reader_ = std::thread([this] {
            while (!stop_) {
                auto read = pin_->StartRead(352 * 288 * 3);
                if (read == nullptr || !NT_SUCCESS(read->Wait()))
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                else
                    ++frames_;
            }
        });
    }
    ~Streaming()
    {
        stop_ = true;
        reader_.join();
        pin_->SetState(KSSTATE_STOP);
    }
    Streaming(const Streaming &) = delete;
    Streaming &operator=(const Streaming &) = delete;

    int Frames() const { return frames_; }

private:
    streaming::CaptureHost host_;
    streaming::Adapter *adapter_ = nullptr;
    std::unique_ptr<streaming::Pin> pin_;
    std::atomic<bool> stop_{false};
    std::atomic<int> frames_{0};
    std::thread reader_;
};

// A bitmap file of bottom-up 24-bit rows without gaps.
void WriteBitmap(const std::string &path, int width, int height, const std::vector<uint8_t> &pixels)
{
    std::vector<uint8_t> file(54, 0);
    const auto put = [&file](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, static_cast<uint32_t>(54 + pixels.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(width), 4);
    put(22, static_cast<uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, static_cast<uint32_t>(pixels.size()), 4);
    file.insert(file.end(), pixels.begin(), pixels.end());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

int Still(const std::string &path)
{
    using hwx::HwxParam;
    const Library plugin("RvcamHw");
    const auto entry = plugin.get(hwx::exports::EntryPoint);
    HwxParam block{};
    if (entry(nullptr, hwx::KVH_HWX_OPEN, &block) != hwx::HwxSuccess)
        throw std::runtime_error("the plug-in does not open");
    hwx::HwxInstance *instance = block.open.Instance;

    const Streaming streaming;
    const hwx::HwxImageFormat format = hwx::ImageFormats[0];
    std::vector<uint8_t> pixels(format.Bytes);
    block = {};
    block.capture = {0, format.Bytes, pixels.data()};
    const uint32_t result = entry(instance, hwx::KVH_HWX_STI_CAPTURE_IMAGE, &block);
    block = {};
    entry(instance, hwx::KVH_HWX_CLOSE, &block);
    std::printf("still: result 0x%X after %d frames\n", result, streaming.Frames());
    if (result != hwx::HwxSuccess)
        return 1;
    WriteBitmap(path, int(format.Width), int(format.Height), pixels);
    const QImage opened(QString::fromStdString(path));
    std::printf("%s: %dx%d\n", path.c_str(), opened.width(), opened.height());
    return opened.width() == int(format.Width) && opened.height() == int(format.Height) ? 0 : 1;
}

LRESULT StandInMapper(DWORD_PTR, void *, UINT, LPARAM, LPARAM) { return 1; }

int DrvLoad(kernel::Machine &machine)
{
    // The platform's mapper is outside the package: a stand-in that
    // accepts every message.
    const win32::FakeModule mapper("Vfwwdm32.dll", {{"DriverProc", win32::Modules::EntryOf(&StandInMapper)}});
    const Library driver("RvcamVf");
    const auto proc = driver.get(vfw::DriverProcExport);
    const LRESULT loaded = proc(1, nullptr, vfw::DRV_LOAD, 0, 0);
    const auto value =
        registry::UserView(machine.Registry())
            .value("HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\MediaResources\\MsVideo\\MsVideo.VfwWdm",
                   "DevicePath");
    const auto text = value ? value->AsString() : std::nullopt;
    std::printf("DRV_LOAD %ld, DevicePath %s\n", long(loaded), text ? registry::ToUtf8(*text).c_str() : "(none)");
    proc(1, nullptr, vfw::DRV_FREE, 0, 0);
    return loaded == 1 && text ? 0 : 1;
}

// Where each file of a download goes, and how many were saved.
struct Downloads {
    std::string folder;
    int saved = 0;
};

void OnProgress(void *value, DownloadProgress *progress)
{
    auto *downloads = static_cast<Downloads *>(value);
    if (progress->Status == storage::StatusFileBegins)
        std::snprintf(progress->OutputPath, sizeof progress->OutputPath, "%s\\%s", downloads->folder.c_str(),
                      progress->Name);
    else if (progress->Status == storage::StatusFileSaved)
        ++downloads->saved;
}

int StorageCommand(const std::filesystem::path &machineFolder)
{
    // A fresh fixture of the camera's on-board memory for the transfer
    // library's stand-in: two pictures in the picture folder.
    const camera_outside::FreshFolder fixture("camctl-camera-memory");
    const camera_outside::FreshFolder downloads("DOWNLOAD", std::filesystem::absolute(machineFolder / "C"));
    if (fixture.Path().empty() || downloads.Path().empty())
        throw std::runtime_error("cannot make the folders of the download");
    const std::filesystem::path &memory = fixture.Path();
    std::filesystem::create_directories(memory / "0" / "QD120");
    for (const char *name : {"PIC0001.JPG", "PIC0002.JPG"}) {
        std::ofstream(memory / "0" / "QD120" / name, std::ios::binary) << std::string(1500, name[6]);
    }
    ::setenv("RVCAMDN_FIXTURE", memory.c_str(), 1);
    // Drive C: of the machine.
    const std::filesystem::path &driveFolder = downloads.Path();

    const Library library("RvcamAp");
    const auto newInit = library.get(storage::exports::NewInit);
    const auto reset = library.get(storage::exports::Reset);
    const auto download = library.get(storage::exports::Download);
    const auto fileCount = library.get(storage::exports::GetFileCount);
    const auto deleteByName = library.get(storage::exports::DeleteByName);
    const auto format = library.get(storage::exports::FormatMemory);
    Downloads saved{"C:\\" + driveFolder.filename().string()};
    StorageHandle handle = newInit(OnProgress, &saved);
    if (handle == nullptr)
        throw std::runtime_error("the storage library reaches no camera memory");
    const int scanned = fileCount(handle, 0);
    const int downloaded = download(handle);
    const int deleted = deleteByName(handle, 0, "PIC0001.JPG");
    const int afterDelete = fileCount(handle, 0);
    const int formatted = format(handle, 0);
    const int afterFormat = fileCount(handle, 0);
    reset(handle);
    std::printf("files %d, download %d (%d saved), delete PIC0001.JPG %d (files %d), format %d (files %d)\n", scanned,
                downloaded, saved.saved, deleted, afterDelete, formatted, afterFormat);
    std::error_code error;
    const bool whole = std::filesystem::file_size(driveFolder / "PIC0002.JPG", error) == 1500;
    // The delete and the format answer with the transfer library's own
    // results; the counts show what they did.
    return scanned == 2 && downloaded == 0 && saved.saved == 2 && whole && afterDelete == 1 && afterFormat == 0 ? 0 : 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: camctl settings | still <bitmap file> | drv-load | storage\n"
                         "(on the machine folder of CALVANE_MACHINE_FOLDER, which RvDrvIns set the camera up in)\n");
    return 2;
}

} // namespace

} // namespace camctl

int main(int argc, char **argv)
{
    using namespace camctl;
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    if ((command == "still") != (argc == 3) ||
        (command != "settings" && command != "still" && command != "drv-load" && command != "storage"))
        return Usage();
    try {
        CameraMachine camera;
        if (command == "settings")
            return Settings();
        if (command == "still")
            return Still(argv[2]);
        if (command == "storage")
            return StorageCommand(camera.Folder());
        return DrvLoad(camera.machine());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "camctl: %s\n", e.what());
        return 1;
    }
}
