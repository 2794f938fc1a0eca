/*
 * Brings the camera memory's files to the computer and turns them into thumbnails and a list of
 * clips. The button stops the preview and starts a timer; the timer runs the whole download in one
 * call, during which the storage library reports back through the progress callback. For each file
 * that begins, the callback answers with an output path or a skip, and once the file is saved it
 * makes the thumbnail. The two steps share the refusal flag and the thumbnail counter in the
 * control. Save All uses the same callback but writes its own tree and adds no thumbnails.
 */
#include "camera/twain/download.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "camera/common/dib.h"
#include "camera/common/folders.h"
#include "camera/common/guarded.h"
#include "camera/twain/preview.h"
#include "camera/twain/save_all.h"
#include "camera/twain/status_popup.h"
#include "camera/twain/texts.h"
#include "platform/win32/files.h"
#include "platform/win32/folders.h"
#include "platform/win32/global_memory.h"
#include "platform/win32/launcher.h"

namespace twain {

// Set by a successful download and not cleared in this code, so it outlives the control that set
// it.
int downloadCompleted = 0;
// Index of the next row of stars, 0 to 4; it is global and carries on from one scan to the next.
int starCounter = 0;

namespace {

bool Fits(const std::string &path, char *out)
{
    if (path.size() >= MAX_PATH)
        return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

std::string WorkFolder(const TwainControl &control)
{
    // The work picture's path up to its last backslash, without that backslash.
    const std::string picture = control.workPicture;
    return picture.substr(0, picture.find_last_of('\\'));
}

// Goes through a still picture in the work folder: the clip's first frame is written there,
// decoded, shown and deleted, so nothing of it remains. A clip whose frame cannot be had simply
// gets no thumbnail.
void AddClipThumbnail(TwainControl &control, const char *clip)
{
    const std::string folder = WorkFolder(control);
    rvcam::common::MakeDirectoryPath(folder.c_str());
    const std::string frame = folder + "\\MJPG_JPG.JPG";
    if (!control.calls.ClipFirstFrame || !control.calls.ClipFirstFrame(clip, frame.c_str()))
        return;
    HGLOBAL picture = control.calls.DecodeJpeg ? control.calls.DecodeJpeg(frame.c_str()) : nullptr;
    if (picture) {
        if (control.calls.UiAddImage)
            control.calls.UiAddImage(control.ui, 0, picture, 3);
        // The decoded picture is still this function's to free after the interface has had it, and
        // also when there is no UiAddImage.
        win32::GlobalFree(picture);
    }
    win32::DeleteFileA(frame.c_str());
}

// False when the picture could not be decoded (it is then not counted).
bool AddPictureThumbnail(TwainControl &control, const char *path)
{
    HGLOBAL picture = control.calls.DecodeJpeg ? control.calls.DecodeJpeg(path) : nullptr;
    if (!picture)
        return false;
    int width = 0;
    int height = 0;
    rvcam::common::GetDibDimensions(picture, &width, &height);
    // The width alone picks the kind: 640 gives 5, 1280 gives 7, 1600 gives 8, and any other
    // width, such as 320, gives 2.
    const int kind = width == 640 ? 5 : width == 1280 ? 7 : width == 1600 ? 8 : 2;
    if (control.calls.UiAddImage)
        control.calls.UiAddImage(control.ui, 0, picture, kind);
    win32::GlobalFree(picture);
    return true;
}

// Answers the library by writing into the progress record: a filled output path accepts the file,
// Skip refuses it.
void FileBegins(TwainControl &control, DownloadProgress &progress, const char *title)
{
    progress.OutputPath[0] = '\0';
    // Save All copies every file of the memory, whatever its kind; a
    // download takes only the kinds it shows.
    const char *extension = ExtensionOfKind(progress.wImgType);
    bool placed = false;
    if ((extension || control.saveAll) && IsShortFileName(progress.Name, sizeof progress.Name, extension)) {
        // Clips and sounds keep their own names in the clips folder. Every other kind goes to the
        // single work picture, which each new file overwrites, so its thumbnail must be made
        // before the next file begins.
        if (control.saveAll)
            placed = CreateSaveAllPath(control, progress);
        else if (progress.wImgType == KindClip || progress.wImgType == KindAudio)
            placed = Fits(std::string(control.clipsFolder) + progress.Name, progress.OutputPath);
        else
            placed = Fits(control.workPicture, progress.OutputPath);
    }
    // Kept for FileSaved, which has to ignore a file refused here; this relies on the two reports
    // of a file following each other.
    control.refused = placed ? 0 : 1;
    if (!placed) {
        ++control.refusedFiles;
        // Refused names are neither written, listed nor opened.
        progress.OutputPath[0] = '\0';
        progress.Skip = 1;
        return;
    }
    // Clips beyond MaxClips are still saved and get a thumbnail, but they are not listed and so
    // cannot be opened by index.
    if (!control.saveAll && progress.wImgType == KindClip && control.clipCount < MaxClips)
        std::snprintf(control.clips[control.clipCount++], MAX_PATH, "%s", progress.OutputPath);
    char text[LocalizedSize + 16];
    // The counter rises only in FileSaved, so the number shown is that of the file now beginning,
    // and it repeats after a picture that did not decode.
    std::snprintf(text, sizeof text, "%s %d", title, control.thumbnailCounter);
    SetStatusPopupText(control.popup, text);
}

void FileSaved(TwainControl &control, const DownloadProgress &progress)
{
    if (control.refused)
        return;
    // A picture that does not decode returns before the count. A sound has no thumbnail yet is
    // counted, and under Save All each file that was not refused is counted.
    if (!control.saveAll) {
        if (progress.wImgType == KindClip)
            AddClipThumbnail(control, progress.OutputPath);
        else if (progress.wImgType >= 18 && progress.wImgType <= KindRaw &&
                 !AddPictureThumbnail(control, progress.OutputPath))
            return;
    }
    ++control.thumbnailCounter;
}

} // namespace

void StartDownload(TwainControl &control)
{
    if (ReadDriverStatus(control) == StatusRemoved || control.downloadBusy)
        return;
    // One successful download is enough for a control: from then on the button only shows a
    // tooltip and leaves the preview running.
    if (control.downloaded) {
        char text[LocalizedSize];
        LoadLocalizedText(&control, 18, text, 0);
        if (control.calls.UiShowToolTip)
            control.calls.UiShowToolTip(control.ui, text, 1);
        return;
    }
    ChangeState(control, StateBusy);
    if (control.calls.UiShowToolTip)
        control.calls.UiShowToolTip(control.ui, nullptr, 0);
    ResetPreview(control);
    ShowStatusPopup(control.popup, true);
    StartStatusPopupTimer(control.popup, DownloadDelay);
}

void RunDownload(TwainControl *c)
{
    if (!c)
        return;
    TwainControl &control = *c;
    control.downloadBusy = 1;
    control.thumbnailCounter = 1;
    char title[LocalizedSize];
    LoadLocalizedText(&control, 26, title, 0);
    SetStatusPopupText(control.popup, title);
    // Stays at -1 when an entry point is absent or the storage cannot be opened, so neither is
    // taken for the 0 of success.
    int result = -1;
    if (control.calls.StorageNewInit && control.calls.StorageDownload && control.calls.StorageReset) {
        control.storage = control.calls.StorageNewInit(DownloadProgressCallback, &control);
        if (control.storage) {
            result = control.calls.StorageDownload(control.storage);
            // The storage is released whatever the download returned.
            control.calls.StorageReset(control.storage);
        }
        control.storage = nullptr;
    }
    ShowStatusPopup(control.popup, false);
    control.downloadBusy = 0;
    ChangeState(control, StateReady);
    // The status is read again, since a camera removed during the download makes it a failure even
    // with result 0. An aborted download counts as done. Failure leaves the downloaded flag unset,
    // so the button can try again, and does not restart the preview.
    if (ReadDriverStatus(control) == StatusRemoved || (result != 0 && result != DownloadAborted)) {
        ChangeState(control, StateAbsent);
        char text[LocalizedSize];
        LoadKeyedText(control, "ID_LOC_DOWNLOAD_FAILED", "The pictures could not be downloaded from the camera", text);
        ShowText(control, text);
        return;
    }
    if (control.interactive)
        StartPreview(control);
    control.downloaded = 1;
    downloadCompleted = 1;
}

namespace {

void ReportProgress(TwainControl &control, DownloadProgress &progress)
{
    char title[LocalizedSize] = {};
    LoadLocalizedText(&control, 26, title, 0);
    switch (progress.Status) {
    case ProgressScanning: {
        static const char *const stars[] = {"*", "**", "***", "****", "*****"};
        char text[LocalizedSize + 8];
        std::snprintf(text, sizeof text, "%s %s", title, stars[starCounter]);
        // The index wraps after five stars: 4 shows the longest row and the next scan report
        // starts again at one.
        starCounter = (starCounter + 1) % 5;
        SetStatusPopupText(control.popup, text);
        break;
    }
    case ProgressFileBegins: FileBegins(control, progress, title); break;
    case ProgressFileSaved: FileSaved(control, progress); break;
    default: break;
    }
}

} // namespace

// The value is the control that was handed to StorageNewInit; with either pointer null the call
// does nothing.
extern "C" void DownloadProgressCallback(void *value, DownloadProgress *progress)
{
    if (!value || !progress)
        return;
    rvcam::common::Guarded([&] { ReportProgress(*static_cast<TwainControl *>(value), *progress); });
}

// Finds or makes the folder, under the user's application data or else beside the module, and
// empties it of clips left from an earlier run.
bool PrepareClipsFolder(TwainControl &control)
{
    char appData[MAX_PATH];
    std::string folder;
    if (win32::SHGetSpecialFolderPathA(nullptr, appData, win32::CSIDL_APPDATA, FALSE)) {
        folder = std::string(appData) + "\\QD120TWN";
        win32::CreateDirectoryA(folder.c_str(), nullptr);
        folder += "\\Clips";
        win32::CreateDirectoryA(folder.c_str(), nullptr);
        folder += "\\";
    } else {
        const std::string module = control.modulePath;
        folder = module.substr(0, module.find_last_of('\\') + 1) + "Clips\\";
        if (!rvcam::common::MakeDirectoryPath(folder.substr(0, folder.size() - 1).c_str()))
            return false;
    }
    // Creation results in the first branch were not checked, as an existing folder fails there
    // too; this test decides for both branches.
    const DWORD attributes = win32::GetFileAttributesA(folder.c_str());
    if (attributes == win32::INVALID_FILE_ATTRIBUTES || !(attributes & win32::FILE_ATTRIBUTE_DIRECTORY) ||
        !Fits(folder, control.clipsFolder))
        return false;
    return DeleteClipFiles(control) == 1;
}

int DeleteClipFiles(TwainControl &control)
{
    const int count = rvcam::common::ListFolderFiles(control.clipsFolder, 0, nullptr);
    if (count <= 0)
        return 1;
    std::vector<win32::WIN32_FIND_DATAA> files(static_cast<size_t>(count));
    // The folder is listed twice, first for the count and then for the names. Should files appear
    // in between, the smaller number keeps the loop inside the vector.
    const int listed = std::min(count, rvcam::common::ListFolderFiles(control.clipsFolder, count, files.data()));
    const std::string folder = control.clipsFolder;
    const char *separator = !folder.empty() && folder.back() == '\\' ? "" : "\\";
    for (int i = 0; i < listed; ++i)
        win32::DeleteFileA((folder + separator + files[static_cast<size_t>(i)].cFileName).c_str());
    return 1;
}

// Returns 0 for a negative index or a clip that cannot be opened, and 1 when a viewer started or
// there was nothing to do: not interactive, index past the list, or all viewer places taken.
int OpenClipViewer(TwainControl &control, int index)
{
    if (!control.interactive)
        return 1;
    if (index < 0)
        return 0;
    if (index >= control.clipCount || control.viewerCount >= MaxViewers)
        return 1;
    // Only a listed clip of the clips folder is handed to the viewer, as an
    // argument of its own.
    const char *clip = control.clips[index];
    const char *name = std::strrchr(clip, '\\');
    const std::string viewer = win32::FileViewer(".AVI");
    const auto host = win32::HostPath(clip);
    if (!name || !IsShortFileName(name + 1, MAX_PATH, "AVI") || viewer.empty() || !host)
        return 0;
    const DWORD process = win32::LaunchProgram(viewer, {host->string()});
    if (process == 0)
        return 0;
    // The process is remembered so that CloseClipViewers can end it with the control.
    control.viewers[control.viewerCount++] = process;
    return 1;
}

void CloseClipViewers(TwainControl &control)
{
    for (int i = 0; i < control.viewerCount; ++i)
        win32::EndLaunchedProgram(control.viewers[i]);
    // With the count at zero a second call ends nothing twice, and the places can be used again.
    control.viewerCount = 0;
}

} // namespace twain
