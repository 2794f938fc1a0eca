#pragma once

// Test fixture of the storage library: a camera memory as a folder fixture
// of the transfer library stand-in, drive C: for the outputs, and a callback
// that records every call and answers as the test says.

#include "camera/storage/download_progress.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace storage::testing {

std::vector<uint8_t> PatternBytes(size_t size, uint8_t seed = 1);

// The switches of the transfer library's stand-in, reached by name through
// the module loader as the library under test reaches the stand-in itself
// (their meaning is the stand-in's own, see its BULKSIM_ exports).
namespace transfer {
void SetFixture(const char *folder);
void FailCall(const char *call, int nth);
void SetSuccessAnswer(const char *call, int answer);
void SetReadLimit(uint32_t bytes);
void SetTransferCut(uint32_t bytes);
int CallCount(const char *call);
int LastArgument(const char *call);
} // namespace transfer

class CameraMemory {
public:
    CameraMemory();
    ~CameraMemory();
    CameraMemory(const CameraMemory &) = delete;
    CameraMemory &operator=(const CameraMemory &) = delete;

    // Paths relative to the on-board memory ("QD120/PIC0001.JPG").
    void File(const std::string &path, const std::vector<uint8_t> &bytes);
    void Folder(const std::string &path);
    // A manifest line of a folder ("" the root).
    void Manifest(const std::string &folder, const std::string &line);
    bool Exists(const std::string &path) const;

    std::filesystem::path Media() const { return root_ / "0"; }
    // The host folder behind C:\OUT, where the recorder saves.
    std::filesystem::path Outputs() const { return drive_ / "OUT"; }
    std::vector<uint8_t> Output(const std::string &name) const;

private:
    std::filesystem::path root_;
    std::filesystem::path drive_;
};

// One callback as the library made it.
struct Call {
    uint16_t status;
    std::string name;
    std::string cameraPath;
    uint16_t type;
    uint32_t bytesRead, blockSize, errorCode, totalBytes, bytesDone, fileCounter;
};

// Records each callback; at status 1 saves to C:\OUT\<name> unless told otherwise.
class Recorder {
public:
    // Runs after the recording; may set the abort or skip flag or the output path.
    std::function<void(DownloadProgress &)> answer;
    // Off: the output path stays as the library set it.
    bool choosePath = true;
    std::vector<Call> calls;

    static void Callback(void *value, DownloadProgress *progress);
    std::vector<uint16_t> Statuses() const;
    // The names of the files that began (status 1), in order.
    std::vector<std::string> Begun() const;
};

} // namespace storage::testing
