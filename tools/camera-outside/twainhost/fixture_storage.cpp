#include "fixture_storage.h"

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/dib.h"
#include "storage_calls.h"
#include "win32/folders.h"
#include "win32/global_memory.h"
#include "win32/modules.h"

namespace camera_outside {
namespace {

namespace fs = std::filesystem;

fs::path fixtureFolder;

struct Walk {
    DownloadCallback callback;
    void *value;
};

uint16_t kindOf(const fs::path &file)
{
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::toupper);
    if (extension == ".AVI")
        return 17;
    if (extension == ".WAV")
        return 22;
    if (extension == ".RAW")
        return 21;
    return 18;
}

extern "C" {

StorageHandle newInit(DownloadCallback callback, void *value) { return callback ? new Walk{callback, value} : nullptr; }

int reset(StorageHandle walk)
{
    delete static_cast<Walk *>(walk);
    return 0;
}

int walk(StorageHandle handle)
{
    const Walk &w = *static_cast<Walk *>(handle);
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto &entry : fs::recursive_directory_iterator(fixtureFolder, error)) {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    DownloadProgress progress{};
    progress.Status = 0;
    w.callback(w.value, &progress);
    for (const fs::path &file : files) {
        const fs::path relative = file.lexically_relative(fixtureFolder);
        progress = {};
        const std::string media = relative.begin()->string();
        progress.Media = media == "1" ? 1 : 0;
        std::string cameraPath = media + ":\\";
        for (auto part = std::next(relative.begin()); part != relative.end() && *part != relative.filename(); ++part)
            cameraPath += part->string() + "\\";
        std::snprintf(progress.CameraPath, sizeof progress.CameraPath, "%s", cameraPath.c_str());
        std::snprintf(progress.Name, sizeof progress.Name, "%s", file.filename().c_str());
        progress.wImgType = kindOf(file);
        progress.Status = 1;
        w.callback(w.value, &progress);
        const auto out = win32::HostPath(progress.OutputPath);
        if (progress.Skip || !out)
            continue;
        fs::copy_file(file, *out, fs::copy_options::overwrite_existing, error);
        if (error)
            return 14;
        progress.Status = 3;
        w.callback(w.value, &progress);
    }
    return 0;
}

HGLOBAL decodeJpeg(const char *path)
{
    const auto host = path ? win32::HostPath(path) : std::nullopt;
    QImage picture;
    if (!host || !picture.load(QString::fromStdString(host->string())))
        return nullptr;
    picture = picture.convertToFormat(QImage::Format_RGB888);
    HGLOBAL dib = rvcam::common::CreatePackedDib(picture.width(), picture.height(), 24, 0, 0);
    if (!dib)
        return nullptr;
    void *block = win32::GlobalLock(dib);
    BYTE *bits = rvcam::common::GetDibBits(block);
    const DWORD stride = rvcam::common::DibRowSize(picture.width(), 24);
    for (int y = 0; y < picture.height(); ++y) {
        const uchar *in = picture.constScanLine(y);
        BYTE *row = bits + static_cast<size_t>(picture.height() - 1 - y) * stride;
        for (int x = 0; x < picture.width(); ++x) {
            row[x * 3] = in[x * 3 + 2];
            row[x * 3 + 1] = in[x * 3 + 1];
            row[x * 3 + 2] = in[x * 3];
        }
    }
    win32::GlobalUnlock(dib);
    return dib;
}

} // extern "C"

bool loads(const char *name)
{
    HMODULE module = win32::LoadLibraryA(name);
    if (module)
        win32::FreeLibrary(module);
    return module != nullptr;
}

} // namespace

struct FixtureStorage::Modules {
    std::unique_ptr<win32::FakeModule> storage;
    std::unique_ptr<win32::FakeModule> jpeg;
};

FixtureStorage::FixtureStorage(const fs::path &fixture) : modules_(std::make_unique<Modules>())
{
    using win32::Modules;
    fixtureFolder = fixture;
    if (!loads("RvcamAp.dll"))
        modules_->storage = std::make_unique<win32::FakeModule>(
            "RvcamAp.dll", Modules::Exports{{"KNPPCAPI_NewInit", Modules::entry(newInit)},
                                            {"KNPPCAPI_Reset", Modules::entry(reset)},
                                            {"KNPPCAPI_Download", Modules::entry(walk)},
                                            {"KNPPCAPI_DownloadAll", Modules::entry(walk)}});
    if (!loads("RvcamJp.dll"))
        modules_->jpeg = std::make_unique<win32::FakeModule>(
            "RvcamJp.dll", Modules::Exports{{"JPEG_2Dib", Modules::entry(decodeJpeg)}});
}

FixtureStorage::~FixtureStorage() = default;

} // namespace camera_outside
