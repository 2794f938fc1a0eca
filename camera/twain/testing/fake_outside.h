#pragma once

// Fakes of every outside library the TWAIN control loads, registered with
// the module loader under their names for one test, recording what the
// control asks of them. Pictures are small text files: "JPEG <w> <h>" (a
// picture of that size) and "AVI <w> <h>" (a clip whose first frame is).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "camera/contracts/twain_libraries.h"
#include "camera/twain/storage_calls.h"
#include "platform/win32/modules.h"

namespace twain::testing {

struct AddedImage {
    int kind;
    int width;
    int height;
    std::vector<BYTE> bits;
};

struct StoredFile {
    std::string name;
    std::string cameraPath;
    uint16_t media;
    uint16_t type;
    std::string bytes;
};

struct RegistryWrite {
    std::string description;
    std::string hardwareKey;
    std::string name;
    int32_t value;
};

class FakeOutside {
public:
    FakeOutside();
    ~FakeOutside();
    FakeOutside(const FakeOutside &) = delete;
    FakeOutside &operator=(const FakeOutside &) = delete;

    // An event of the user interface, as the control's handler gets it.
    void Event(int control, int action, int value1 = 0, int value2 = 0);

    // User interface.
    bool uiFails = false;
    std::vector<std::string> captions;
    std::vector<AddedImage> images;
    std::vector<int> states;
    std::vector<std::string> tooltips; // "" for a hide
    UiEventHandler handler = nullptr;
    void *control = nullptr;
    int resets = 0;
    RECT view = {10, 20, 362, 308};

    // Preview: descriptions whose graph does not build; built and running ones.
    std::vector<std::string> failingDevices;
    std::vector<std::string> built;
    int running = 0;
    std::vector<std::string> graphCalls; // "play", "stop"
    // A grab: the frame written and the size reported; by default a
    // gradient frame of the size asked for, reporting that size.
    std::function<int(BYTE *pixels, uint32_t size, int *width, int *height)> grab;
    int grabs = 0;

    // Bridge: each registry write; a hook sees it as the driver would.
    std::vector<RegistryWrite> writes;
    std::function<void(const RegistryWrite &)> onWrite;

    // Settings dialog.
    std::vector<std::string> settingsOpened;

    // Storage: the camera's files and the walk's result.
    std::vector<StoredFile> files;
    int downloadResult = 0;
    bool storageFails = false;
    std::vector<DownloadProgress> begun; // each block as the control left it at status 1
    std::vector<std::string> popupTexts; // the control's popup text after each status 1
    // Files the fakes write kept by path instead of on the disk, for walks
    // of many files.
    bool filesInMemory = false;
    std::map<std::string, std::string> memoryFiles;

    static FakeOutside *current;

private:
    std::vector<std::unique_ptr<win32::FakeModule>> modules_;
};

} // namespace twain::testing
