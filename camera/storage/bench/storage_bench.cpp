// A 20 MB clip from the camera's memory through RvcamAp (the stand-in
// transfer library over a folder fixture, 512-byte blocks with a callback
// each, the camera's two 10 ms pauses) against a plain copy of the same file.

#include "camera/storage/knppcapi.h"
#include "camera/storage/testing/storage_fixture.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

constexpr size_t ClipBytes = 20u << 20;

void SaveToOutput(void *, DownloadProgress *progress)
{
    if (progress->Status == storage::StatusFileBegins)
        std::snprintf(progress->OutputPath, sizeof progress->OutputPath, "C:\\OUT\\%s", progress->Name);
}

void BM_DownloadThroughStorageLibrary(benchmark::State &state)
{
    storage::testing::CameraMemory memory;
    memory.File("QD120/MOV0001.AVI", storage::testing::PatternBytes(ClipBytes));
    StorageHandle h = KNPPCAPI_NewInit(&SaveToOutput, nullptr);
    for (auto _ : state) {
        if (KNPPCAPI_Download(h) != 0)
            state.SkipWithError("download failed");
    }
    KNPPCAPI_Reset(h);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ClipBytes));
}
BENCHMARK(BM_DownloadThroughStorageLibrary)->Unit(benchmark::kMillisecond);

void BM_PlainFileCopy(benchmark::State &state)
{
    storage::testing::CameraMemory memory;
    memory.File("QD120/MOV0001.AVI", storage::testing::PatternBytes(ClipBytes));
    const auto from = memory.Media() / "QD120" / "MOV0001.AVI";
    const auto to = memory.Outputs() / "MOV0001.AVI";
    for (auto _ : state)
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ClipBytes));
}
BENCHMARK(BM_PlainFileCopy)->Unit(benchmark::kMillisecond);

} // namespace
