/*
 * Gives the storage tests a camera memory on disk, control over the simulated transfer module and
 * a record of progress calls. CameraMemory builds a temporary folder, hands it to the module and
 * maps drive C into it, so files move between two places a test can inspect. The transfer
 * functions forward to exports of the same module. Both the module and the drive mapping are
 * shared by the whole process, so a test should keep one CameraMemory alive at a time.
 */
#include "camera/storage/testing/storage_fixture.h"

#include "platform/win32/folders.h"
#include "platform/win32/modules.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace storage::testing {

namespace {

void SearchTheProgramFolder()
{
    // A static initialiser runs once, so repeated lookups do not add the folder again.
    static const bool searched = [] {
        win32::Modules::AddSearchFolder(CALVANE_PROGRAM_DIR);
        return true;
    }();
    (void)searched;
}

// The stand-in's export, from the module the library under test loads.
template <typename F>
F StandIn(const char *name)
{
    // Must come before the load below, which relies on the added folder to find the module.
    SearchTheProgramFolder();
    // Each type F has its own copy of this handle, so the module is loaded once per signature and
    // stays loaded. F is not checked against the export; the caller has to name the right
    // signature.
    static HMODULE module = win32::LoadLibraryA("RvcamDn.dll");
    const auto f = module != nullptr ? reinterpret_cast<F>(win32::GetProcAddress(module, name)) : nullptr;
    // Covers a module that did not load as well as an unknown name, so a test stops with a message
    // instead of calling null.
    if (f == nullptr)
        throw std::runtime_error(std::string("the transfer stand-in has no ") + name);
    return f;
}

} // namespace

namespace transfer {

void SetFixture(const char *folder) { StandIn<void (*)(const char *)>("BULKSIM_SetFixture")(folder); }
void FailCall(const char *call, int nth) { StandIn<void (*)(const char *, int)>("BULKSIM_FailCall")(call, nth); }
void SetSuccessAnswer(const char *call, int answer)
{
    StandIn<void (*)(const char *, int)>("BULKSIM_SetSuccessAnswer")(call, answer);
}
void SetReadLimit(uint32_t bytes) { StandIn<void (*)(uint32_t)>("BULKSIM_SetReadLimit")(bytes); }
void SetTransferCut(uint32_t bytes) { StandIn<void (*)(uint32_t)>("BULKSIM_SetTransferCut")(bytes); }
int CallCount(const char *call) { return StandIn<int (*)(const char *)>("BULKSIM_CallCount")(call); }
int LastArgument(const char *call) { return StandIn<int (*)(const char *)>("BULKSIM_LastArgument")(call); }

} // namespace transfer

std::vector<uint8_t> PatternBytes(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 7 + (i >> 8));
    return bytes;
}

CameraMemory::CameraMemory()
{
    std::random_device random;
    // The random number keeps the folders of test programs running at the same time apart.
    root_ = fs::temp_directory_path() / ("rvcamap-" + std::to_string(random()));
    drive_ = root_ / "c";
    fs::create_directories(Media());
    fs::create_directories(Outputs());
    transfer::SetFixture(root_.c_str());
    win32::SetDriveFolder('C', drive_);
}

CameraMemory::~CameraMemory()
{
    win32::SetDriveFolder('C', fs::path());
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code error;
    fs::remove_all(root_, error);
}

void CameraMemory::File(const std::string &path, const std::vector<uint8_t> &bytes)
{
    fs::create_directories((Media() / path).parent_path());
    std::ofstream out(Media() / path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

void CameraMemory::Folder(const std::string &path) { fs::create_directories(Media() / path); }

void CameraMemory::Manifest(const std::string &folder, const std::string &line)
{
    fs::create_directories(Media() / folder);
    // Opened for appending, so several calls for one folder add up to one list. An empty folder
    // name means the root of the media.
    std::ofstream out(Media() / folder / ".manifest", std::ios::app);
    out << line << '\n';
}

bool CameraMemory::Exists(const std::string &path) const { return fs::exists(Media() / path); }

std::vector<uint8_t> CameraMemory::Output(const std::string &name) const
{
    // A missing file gives an empty vector, just as an empty file does.
    std::ifstream in(Outputs() / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Recorder::Callback(void *value, DownloadProgress *progress)
{
    auto *self = static_cast<Recorder *>(value);
    // Recorded before anything is changed below, so the list shows what the library sent and not
    // the test's answers.
    self->calls.push_back(Call{progress->Status, progress->Name, progress->CameraPath, progress->wImgType,
                               progress->BytesRead, progress->BlockSize, progress->ErrorCode, progress->TotalBytes,
                               progress->BytesDone, progress->FileCounter});
    if (progress->Status == StatusFileBegins && self->choosePath) {
        const std::string path = std::string("C:\\OUT\\") + progress->Name;
        std::memset(progress->OutputPath, 0, sizeof progress->OutputPath);
        // Copies no terminator; the zeros written just before end the string.
        std::memcpy(progress->OutputPath, path.c_str(), path.size());
    }
    // Comes last, so a test can replace the path chosen above or set Skip or Abort.
    if (self->answer)
        self->answer(*progress);
}

std::vector<uint16_t> Recorder::Statuses() const
{
    std::vector<uint16_t> out;
    for (const Call &call : calls)
        out.push_back(call.status);
    return out;
}

// Lists files in the order they began, including those later skipped or aborted.
std::vector<std::string> Recorder::Begun() const
{
    std::vector<std::string> out;
    for (const Call &call : calls)
        if (call.status == StatusFileBegins)
            out.push_back(call.name);
    return out;
}

} // namespace storage::testing
