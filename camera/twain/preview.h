#pragma once

// The live preview, the snapshot in both of its ways, the camera button and
// the registry writes through the driver.

#include "camera/twain/twain_control.h"

namespace twain {

// How often a preview grab is tried while the preview delivers no frame.
constexpr int GrabAttempts = 20;
// The snapshot handshake's limit and the pause between its polls.
constexpr DWORD SnapshotWait = 30001;
constexpr DWORD SnapshotPoll = 50;
constexpr DWORD RawHeaderBytes = 1024;
constexpr LONG RawWidth = 352;
constexpr LONG RawHeight = 288;

// DriverStatus read afresh and kept in the control (-1 when missing).
int ReadDriverStatus(TwainControl &control);

// Walks the present imaging devices for the first whose description holds
// DEVICE_NAME and whose preview builds and runs; that description replaces
// DEVICE_NAME. Whether a preview runs.
bool StartPreview(TwainControl &control);
void ResetPreview(TwainControl &control);

// One registry value written by the driver: 1 when it was, else 0.
int KM_resetRegistry(TwainControl &control, const char *name, int32_t value);

// A snapshot into a thumbnail: requested by a button or the host (1), or
// the still the camera's button already made (0). 1 when a picture was
// added.
int TakeSnapshot(TwainControl &control, int requested);
int GrabPreviewFrame(TwainControl &control);
int ReadRawSnapshot(TwainControl &control);
bool IsAllBlack(const BYTE *pixels, int width, int height);

void OnCameraCheck(TwainControl &control);

void ChangeState(TwainControl &control, int state);

} // namespace twain
