#pragma once

// The download of the pictures and clips held in the camera's memory into
// thumbnails, the clips folder and the clip viewers.

#include "camera/twain/names.h"
#include "camera/twain/twain_control.h"

namespace twain {

constexpr UINT DownloadDelay = 1000;

// The download button: starts the popup's one-shot timer.
void StartDownload(TwainControl &control);
// The popup's timer: the whole download.
void RunDownload(TwainControl *control);
extern "C" void DownloadProgressCallback(void *control, DownloadProgress *progress);

bool PrepareClipsFolder(TwainControl &control);
int DeleteClipFiles(TwainControl &control);

int OpenClipViewer(TwainControl &control, int index);
void CloseClipViewers(TwainControl &control);

} // namespace twain
