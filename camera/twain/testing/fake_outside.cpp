/*
 * Stands in for the libraries the control loads by name, using plain functions exported from fake
 * modules. The functions take their answers from the current FakeOutside and append what they were
 * asked to its lists, which a test checks afterwards. Event works in the other direction, calling
 * the handler that the control registered through UiSetCallback. Pictures and clips are short
 * texts, so the clip, decode and storage functions can pass them on through files or through the
 * in-memory map. One FakeOutside must be alive while the control uses these libraries.
 */
#include "camera/twain/testing/fake_outside.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

#include "camera/common/dib.h"
#include "camera/twain/twain_control.h"
#include "platform/win32/files.h"
#include "platform/win32/global_memory.h"

namespace twain::testing {

FakeOutside *FakeOutside::current = nullptr;

namespace {

// The exports are plain functions with no room for a test object, so they reach it through the
// static pointer. It is dereferenced unchecked and needs a live FakeOutside.
FakeOutside &Fake() { return *FakeOutside::current; }

UiHandle FakeUiHandle() { return reinterpret_cast<UiHandle>(0x5151); }

// A file that cannot be opened gives an empty string, which ParsePicture then rejects. From disk
// at most 255 bytes are read, ample for a picture line; from memory the whole entry comes back.
std::string ReadWholeFile(const char *path)
{
    if (Fake().filesInMemory) {
        const auto it = Fake().memoryFiles.find(path);
        return it == Fake().memoryFiles.end() ? std::string() : it->second;
    }
    HANDLE file = win32::CreateFileA(path, win32::GENERIC_READ, win32::FILE_SHARE_READ, nullptr, win32::OPEN_EXISTING,
                                     0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    char buffer[256] = {};
    DWORD got = 0;
    win32::ReadFile(file, buffer, sizeof buffer - 1, &got, nullptr);
    win32::CloseHandle(file);
    return std::string(buffer, got);
}

// Follows the same switch as ReadWholeFile, so a file written by one fake can be read by another
// in either mode.
bool WriteWholeFile(const char *path, const std::string &bytes)
{
    if (Fake().filesInMemory) {
        Fake().memoryFiles[path] = bytes;
        return true;
    }
    HANDLE file = win32::CreateFileA(path, GENERIC_WRITE, 0, nullptr, win32::CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    win32::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    win32::CloseHandle(file);
    return true;
}

// Reads a tag and two numbers: "AVI 352 288" with the tag "AVI" gives 352 and 288. The tag is
// compared last, so width and height may be changed even when the result is false; use them only
// on true.
bool ParsePicture(const std::string &text, const char *tag, int &width, int &height)
{
    std::istringstream in(text);
    std::string word;
    return (in >> word >> width >> height) && word == tag;
}

extern "C" {

int LocalizeBtnStr(int index, const char *text)
{
    // Captions may arrive in any order. Index 3 on an empty list makes four entries with the first
    // three blank, and taking the larger size keeps a later, lower index from cutting the list
    // short.
    Fake().captions.resize(std::max<size_t>(Fake().captions.size(), static_cast<size_t>(index) + 1));
    Fake().captions[static_cast<size_t>(index)] = text;
    return 1;
}

UiHandle UiInit(uint32_t, int, int, const char *, const char *, int)
{
    return Fake().uiFails ? nullptr : FakeUiHandle();
}

int UiSetCallback(UiHandle, UiEventHandler handler, void *control)
{
    // Kept for Event, which passes the control pointer back unchanged.
    Fake().handler = handler;
    Fake().control = control;
    return 1;
}

HINSTANCE UiInstance(UiHandle) { return reinterpret_cast<HINSTANCE>(0x7777); }

HWND UiWindow(UiHandle) { return reinterpret_cast<HWND>(0x8888); }

int UiViewRect(UiHandle, RECT *view)
{
    *view = Fake().view;
    return 1;
}

int UiAddImage(UiHandle, int, HGLOBAL dib, int kind)
{
    // The user interface keeps a copy: the caller frees its own.
    const void *bits = win32::GlobalLock(dib);
    AddedImage image{kind, rvcam::common::GetDibWidth(bits), rvcam::common::GetDibHeight(bits), {}};
    const BYTE *pixels = rvcam::common::GetDibBits(bits);
    // The length is counted in 24-bit rows, so the picture handed over must be 24 bits deep.
    const size_t size = rvcam::common::DibRowSize(image.width, 24) * static_cast<size_t>(image.height);
    image.bits.assign(pixels, pixels + size);
    win32::GlobalUnlock(dib);
    Fake().images.push_back(std::move(image));
    return 1;
}

int UiChangeState(UiHandle, int state)
{
    Fake().states.push_back(state);
    return 1;
}

int UiShowToolTip(UiHandle, const char *text, int show)
{
    Fake().tooltips.push_back(show && text ? text : "");
    return 1;
}

int UiReset(UiHandle)
{
    ++Fake().resets;
    return 1;
}

int UiShow(UiHandle, int show) { return show; }

// Every added image counts as selected, so the index given to UiImgDim and UiGetDib is simply a
// position in the images list and must be below this total.
int UiTotalSelected(UiHandle) { return static_cast<int>(Fake().images.size()); }

int UiImgDim(UiHandle, int index, int *width, int *height)
{
    *width = Fake().images[static_cast<size_t>(index)].width;
    *height = Fake().images[static_cast<size_t>(index)].height;
    return 1;
}

// Builds a new 24-bit picture on each call from the stored pixels. The fake keeps no handle to it,
// so freeing it falls to the caller.
HGLOBAL UiGetDib(UiHandle, int index)
{
    const AddedImage &image = Fake().images[static_cast<size_t>(index)];
    HGLOBAL dib = rvcam::common::CreatePackedDib(image.width, image.height, 24, 0, 0);
    void *bits = win32::GlobalLock(dib);
    std::memcpy(rvcam::common::GetDibBits(bits), image.bits.data(), image.bits.size());
    win32::GlobalUnlock(dib);
    return dib;
}

PreviewHandle CapInit(HINSTANCE, uint32_t) { return reinterpret_cast<PreviewHandle>(0x9999); }

int CapSetViewWnd(PreviewHandle, HWND, int, int, int, int) { return 1; }

int CapBuild(PreviewHandle, const char *description, uint32_t, uint32_t, uint32_t)
{
    // Devices are matched by their exact description. A failing one is not added to the built
    // list, so that list shows only the graphs that succeeded, in order.
    for (const std::string &failing : Fake().failingDevices) {
        if (failing == description)
            return 0;
    }
    Fake().built.push_back(description);
    return 1;
}

int CapStart(PreviewHandle)
{
    ++Fake().running;
    return 1;
}

int CapReset(PreviewHandle)
{
    // Drops to zero however many starts came before, so the field counts the starts since the last
    // reset.
    Fake().running = 0;
    return 1;
}

int Grab(PreviewHandle, BYTE *pixels, uint32_t size, int *width, int *height)
{
    // Counted before the hook runs, so a test's grab function can read its own call number and,
    // for example, fail only the second grab.
    ++Fake().grabs;
    return Fake().grab(pixels, size, width, height);
}

int Play(PreviewHandle)
{
    Fake().graphCalls.push_back("play");
    return 1;
}

int Stop(PreviewHandle)
{
    Fake().graphCalls.push_back("stop");
    return 1;
}

// Turns a clip "AVI 352 288" into a picture file "JPEG 352 288", which DecodeJpeg can read in
// turn. A missing or malformed clip gives 0 and no picture is written.
int ClipFirstFrame(const char *clip, const char *picture)
{
    int width = 0;
    int height = 0;
    if (!ParsePicture(ReadWholeFile(clip), "AVI", width, height))
        return 0;
    return WriteWholeFile(picture, "JPEG " + std::to_string(width) + " " + std::to_string(height)) ? 1 : 0;
}

HGLOBAL DecodeJpeg(const char *path)
{
    int width = 0;
    int height = 0;
    if (!ParsePicture(ReadWholeFile(path), "JPEG", width, height))
        return nullptr;
    // Only the size comes from the file; no pixel values are decoded.
    return rvcam::common::CreatePackedDib(width, height, 24, 0, 0);
}

int OpenSettings(const char *description, const char *vidPid, const char *loc)
{
    // Joined with bars so that a test can compare the three arguments as one string.
    Fake().settingsOpened.push_back(std::string(description) + "|" + vidPid + "|" + loc);
    return 1;
}

// Remembers the camera picked by BridgeUseCamera2, because BridgeSetRegistry is told only the name
// and value. Made by BridgeInit and deleted by BridgeReset, after which the handle must not be
// used.
struct Bridge {
    std::string description;
    std::string key;
};

void *BridgeInit() { return new Bridge; }

int32_t BridgeReset(void *bridge)
{
    delete static_cast<Bridge *>(bridge);
    return 0;
}

int32_t BridgeUseCamera2(void *bridge, const char *description, const char *key, int32_t)
{
    static_cast<Bridge *>(bridge)->description = description;
    static_cast<Bridge *>(bridge)->key = key;
    return 0;
}

int32_t BridgeSetRegistry(void *bridge, const char *name, int32_t value)
{
    const auto *b = static_cast<Bridge *>(bridge);
    const RegistryWrite write{b->description, b->key, name, value};
    // Recorded before the hook runs, so a hook looking at the list finds this write last. The hook
    // gets the local copy, which stays valid even if the hook changes the list.
    Fake().writes.push_back(write);
    if (Fake().onWrite)
        Fake().onWrite(write);
    return 0;
}

// Keeps the callback and its value from StorageNewInit, since the walk receives nothing but the
// handle.
struct Storage {
    DownloadCallback callback;
    void *value;
};

StorageHandle StorageNewInit(DownloadCallback callback, void *value)
{
    if (Fake().storageFails)
        return nullptr;
    return new Storage{callback, value};
}

int StorageReset(StorageHandle storage)
{
    delete static_cast<Storage *>(storage);
    return 0;
}

// Plays a whole download in one blocking call: a scanning report, then for each file a begin
// report in which the control answers by filling the block. A file is written and reported saved
// only if the control left Skip unset and gave an output path. The configured result is returned
// after all files have been visited, even when it stands for an abort.
int StorageWalk(StorageHandle storage)
{
    const Storage &s = *static_cast<Storage *>(storage);
    DownloadProgress progress{};
    progress.Status = ProgressScanning;
    s.callback(s.value, &progress);
    for (const StoredFile &file : Fake().files) {
        // Clears the control's answer for the previous file; a leftover Skip or OutputPath would
        // otherwise be taken as the answer for this one.
        progress = {};
        std::snprintf(progress.Name, sizeof progress.Name, "%s", file.name.c_str());
        std::snprintf(progress.CameraPath, sizeof progress.CameraPath, "%s", file.cameraPath.c_str());
        progress.Media = file.media;
        progress.wImgType = file.type;
        progress.Status = ProgressFileBegins;
        s.callback(s.value, &progress);
        // Copied after the callback so that the control's answer is included, and before the skip
        // test so that skipped files are recorded too.
        Fake().begun.push_back(progress);
        // Requires the value registered with the storage to be the control itself, with its popup
        // already created.
        Fake().popupTexts.emplace_back(static_cast<twain::TwainControl *>(s.value)->popup->text);
        if (progress.Skip || progress.OutputPath[0] == '\0')
            continue;
        WriteWholeFile(progress.OutputPath, file.bytes);
        // The same block is reused, so the saved report still carries the name and the path the
        // control chose.
        progress.Status = ProgressFileSaved;
        s.callback(s.value, &progress);
    }
    return Fake().downloadResult;
}

} // extern "C"

// A frame of the size asked for with a byte per position, reporting its size.
int GradientGrab(BYTE *pixels, uint32_t size, int *width, int *height)
{
    // Values run from 1 to 251 and start again: offset 250 gets 251 and offset 251 gets 1. Zero
    // never occurs, so bytes that were not written stand out in a zeroed buffer.
    for (uint32_t i = 0; i < size; ++i)
        pixels[i] = static_cast<BYTE>(i % 251 + 1);
    *width = 1;
    *height = 1;
    return 1;
}

} // namespace

FakeOutside::FakeOutside() : grab(GradientGrab)
{
    // Set before the modules are registered, because their functions depend on it.
    current = this;
    using win32::Modules;
    // The modules are owned by the list, so they last as long as this object unless the list is
    // cleared earlier.
    const auto add = [this](const char *name, Modules::Exports exports) {
        modules_.push_back(std::make_unique<win32::FakeModule>(name, std::move(exports)));
    };
    add("RvcamUi.dll", {{"KNTWNUI_LocalizeBtnStr", Modules::EntryOf(LocalizeBtnStr)},
                        {"KNTWNUI_Init", Modules::EntryOf(UiInit)},
                        {"KNTWNUI_SetCallback", Modules::EntryOf(UiSetCallback)},
                        {"KNTWNUI_GetInstanceHandle", Modules::EntryOf(UiInstance)},
                        {"KNTWNUI_GetWndHandle", Modules::EntryOf(UiWindow)},
                        {"KNTWNUI_GetVideoViewRect", Modules::EntryOf(UiViewRect)},
                        {"KNTWNUI_AddImage", Modules::EntryOf(UiAddImage)},
                        {"KNTWNUI_ChangeUIState", Modules::EntryOf(UiChangeState)},
                        {"KNTWNUI_ShowToolTip", Modules::EntryOf(UiShowToolTip)},
                        {"KNTWNUI_Reset", Modules::EntryOf(UiReset)},
                        {"KNTWNUI_Show", Modules::EntryOf(UiShow)},
                        {"KNTWNUI_GetImgDim", Modules::EntryOf(UiImgDim)},
                        {"KNTWNUI_GetDIB", Modules::EntryOf(UiGetDib)},
                        {"KNTWNUI_GetTotalSelectedImg", Modules::EntryOf(UiTotalSelected)}});
    add("RvcamCa.dll", {{"KNCAP_Init", Modules::EntryOf(CapInit)},
                        {"KNCAP_SetViewWnd", Modules::EntryOf(CapSetViewWnd)},
                        {"KNCAP_BuildPreview", Modules::EntryOf(CapBuild)},
                        {"KNCAP_StartPreview", Modules::EntryOf(CapStart)},
                        {"KNCAP_Reset", Modules::EntryOf(CapReset)}});
    add("RvcamGr.dll", {{"MCG_GetStreamFromVideoText", Modules::EntryOf(Grab)},
                        {"MCG_Play", Modules::EntryOf(Play)},
                        {"MCG_Stop", Modules::EntryOf(Stop)},
                        {"MJPGAvi2JPG", Modules::EntryOf(ClipFirstFrame)}});
    add("RvcamJp.dll", {{"JPEG_2Dib", Modules::EntryOf(DecodeJpeg)}});
    add("RvcamDp.dll", {{"KNDSEXPG_Open", Modules::EntryOf(OpenSettings)}});
    add("RvcamIf.dll", {{"DS2WDM_Init", Modules::EntryOf(BridgeInit)},
                        {"DS2WDM_Reset", Modules::EntryOf(BridgeReset)},
                        {"DS2WDM_UseCamera2", Modules::EntryOf(BridgeUseCamera2)},
                        {"DS2WDM_Set_Registry", Modules::EntryOf(BridgeSetRegistry)}});
    // Both download entries lead to the same walk, so the fake does not tell them apart.
    add("RvcamAp.dll", {{"KNPPCAPI_NewInit", Modules::EntryOf(StorageNewInit)},
                        {"KNPPCAPI_Reset", Modules::EntryOf(StorageReset)},
                        {"KNPPCAPI_Download", Modules::EntryOf(StorageWalk)},
                        {"KNPPCAPI_DownloadAll", Modules::EntryOf(StorageWalk)}});
}

FakeOutside::~FakeOutside()
{
    // Members are destroyed only after the destructor's body, so the modules are dropped here by
    // hand, while the state behind their functions can still be reached.
    modules_.clear();
    current = nullptr;
}

// Calls the handler directly, so its effects can be checked on return. The control must have
// registered its handler first.
void FakeOutside::Event(int controlNumber, int action, int value1, int value2)
{
    UiEvent e{1, controlNumber, action, value1, value2};
    handler(&e, control);
}

} // namespace twain::testing
