/*
 * Copies the camera's pictures into a new folder under one the user picks. SaveAllPictures stores
 * the root in the control and then hands the control to the storage library as the callback's
 * context; CreateSaveAllPath builds a file's path from that root, so the root must be set before
 * the transfer starts. The remembered folder is read to open the chooser and written once the user
 * has confirmed.
 */
#include "camera/twain/save_all.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "camera/common/folders.h"
#include "camera/common/registry_values.h"
#include "camera/contracts/camera_driver.h"
#include "camera/twain/download.h"
#include "camera/twain/preview.h"
#include "camera/twain/status_popup.h"
#include "camera/twain/texts.h"
#include "platform/win32/registry.h"
#include "platform/win32/user_dialogs.h"

namespace twain {
namespace {

using rvcamvd::CameraSettingsKey;
constexpr const char *SavePathValue = "TWNSAVEALLPATH";

// The user's own key under HKEY_USERS: the login name, when it is one a key
// name can be.
std::string UserKey()
{
    // A backslash in the login name would add a level to the key path. An empty result tells the
    // callers to leave the per-user key alone.
    const passwd *user = getpwuid(geteuid());
    if (!user || !user->pw_name || !*user->pw_name || std::strchr(user->pw_name, '\\') ||
        std::strlen(user->pw_name) > 64)
        return {};
    return std::string(user->pw_name) + "\\" + CameraSettingsKey;
}

} // namespace

bool CreateSaveAllPath(TwainControl &control, DownloadProgress &progress)
{
    std::vector<std::string> folders;
    if (!CameraFolders(progress.CameraPath, sizeof progress.CameraPath, folders))
        return false;
    // The read is bounded because Name may fill its array without a terminator.
    std::string name(progress.Name, strnlen(progress.Name, sizeof progress.Name));
    // RAW0001.RAW becomes RAW0001.JPG. A name without a dot is kept whole and gets the extension
    // added.
    if (progress.wImgType == KindRaw)
        name = name.substr(0, name.find('.')) + ".JPG";
    // The media folder is appended directly, so the root must already end in its separator.
    std::string folder = std::string(control.saveAllRoot) + (progress.Media == 1 ? "ExternalMemCard" : "OnBoardMem");
    for (const std::string &part : folders)
        folder += "\\" + part;
    const std::string path = folder + "\\" + name;
    // The length is tested before the folders are made, so a path that is too long leaves nothing
    // on the disk.
    if (path.size() >= MAX_PATH || !rvcam::common::MakeDirectoryPath(folder.c_str()))
        return false;
    std::memcpy(progress.OutputPath, path.c_str(), path.size() + 1);
    return true;
}

std::string RememberedSaveAllFolder()
{
    const std::string user = UserKey();
    if (!user.empty()) {
        HKEY key = nullptr;
        if (win32::RegOpenKeyExA(win32::HKEY_USERS, user.c_str(), 0, KEY_READ, &key) == 0) {
            char text[MAX_PATH] = {};
            // One byte is held back from the zeroed buffer, so the text stays terminated even if
            // the stored value is not. A value that does not fit makes the query fail, and the
            // machine's value is tried next.
            DWORD size = sizeof text - 1;
            DWORD type = 0;
            const LONG read = win32::RegQueryValueExA(key, SavePathValue, nullptr, &type,
                                                      reinterpret_cast<BYTE *>(text), &size);
            win32::RegCloseKey(key);
            if (read == 0 && type == REG_SZ && text[0])
                return std::string(text, strnlen(text, size));
        }
    }
    char text[rvcam::common::Win9xStringBuffer] = {};
    if (rvcam::common::ReadHklmString(CameraSettingsKey, SavePathValue, text) == 1 && text[0])
        return text;
    return "c:\\";
}

void RememberSaveAllFolder(const char *folder)
{
    const std::string user = UserKey();
    HKEY key = nullptr;
    // Failure is silent: the chooser simply starts from an older folder next time.
    if (user.empty() || win32::RegCreateKeyExA(win32::HKEY_USERS, user.c_str(), 0, nullptr, 0, win32::KEY_WRITE,
                                               nullptr, &key, nullptr) != 0)
        return;
    // The size includes the terminator, as REG_SZ data should.
    win32::RegSetValueExA(key, SavePathValue, 0, REG_SZ, reinterpret_cast<const BYTE *>(folder),
                          static_cast<DWORD>(std::strlen(folder) + 1));
    win32::RegCloseKey(key);
}

int SaveAllPictures(TwainControl &control)
{
    char prompt[LocalizedSize];
    LoadLocalizedText(&control, 36, prompt, 0);
    char chosen[MAX_PATH] = {};
    // Cancelling returns before the preview is reset, so there is nothing to restart.
    if (!win32::ChooseFolder(control.uiWindow, prompt, RememberedSaveAllFolder(), chosen))
        return 0;
    ResetPreview(control);
    char title[LocalizedSize];
    char question[LocalizedSize];
    LoadLocalizedText(&control, 32, title, 0);
    LoadLocalizedText(&control, 33, question, 0);
    const std::string text = std::string(question) + "\n" + chosen;
    int result = 0;
    bool transferred = false;
    if (win32::MessageBoxA(nullptr, text.c_str(), title, win32::MB_YESNO) != win32::IDNO) {
        RememberSaveAllFolder(chosen);
        win32::SYSTEMTIME now{};
        win32::GetLocalTime(&now);
        const std::string root = SaveAllRoot(
            chosen, SaveAllStamp(now.wMonth, now.wDay, now.wYear, now.wHour, now.wMinute, now.wSecond));
        // An empty root skips the transfer but still counts as a failed one, because result stays
        // 0 and transferred is set below.
        if (!root.empty()) {
            std::memcpy(control.saveAllRoot, root.c_str(), root.size() + 1);
            ShowStatusPopup(control.popup, true);
            control.saveAll = 1;
            control.thumbnailCounter = 1;
            // Cleared here because success below also depends on this count being zero.
            control.refusedFiles = 0;
            // All three entry points are required up front, so that a storage handle once opened
            // can also be reset.
            if (control.calls.StorageNewInit && control.calls.StorageDownloadAll && control.calls.StorageReset) {
                control.storage = control.calls.StorageNewInit(DownloadProgressCallback, &control);
                if (control.storage) {
                    result = control.calls.StorageDownloadAll(control.storage) == 0 && control.refusedFiles == 0;
                    ShowStatusPopup(control.popup, false);
                    control.calls.StorageReset(control.storage);
                }
                // The handle is dropped after its reset, so the control keeps no pointer to it.
                control.storage = nullptr;
            }
            // Reached also when an entry point or the handle was missing, where the popup would
            // otherwise stay up.
            ShowStatusPopup(control.popup, false);
        }
        transferred = true;
    }
    // Runs after a Yes and a No alike, since the preview was reset before the question.
    StartPreview(control);
    win32::DiscardQueuedInput(100);
    control.saveAll = 0;
    // Answering No leaves transferred false, so declining shows no failure message.
    if (transferred && !result) {
        char failed[LocalizedSize];
        LoadKeyedText(control, "ID_LOC_SAVEALL_FAILED", "The pictures and videos could not all be saved", failed);
        ShowText(control, failed);
    }
    return result;
}

} // namespace twain
