#pragma once

// The download of the pictures and clips held in the camera's memory into
// thumbnails, the clips folder and the clip viewers.

#include "twain_control.h"

namespace twain {

constexpr UINT downloadDelay = 1000;

// A valid 8.3 name ("PIC0001.JPG"): one to eight name characters, a dot and
// the extension given (compared without regard to case), of the characters
// a short name may hold. Nothing else becomes part of a path.
bool IsShortFileName(const char *name, size_t size, const char *extension);
// The extension a file of that storage kind must have; null for none.
const char *ExtensionOfKind(int kind);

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
