// RvcamCf.crl: the configuration wizard's frame, its anti-flicker page and
// its wait box, and its three texts, in English. Only the ids are fixed: the
// wizard finds each dialog, control and string by them.

#include "platform/win32/resource_modules.h"

namespace {

using win32::ResourceControlKind;
using win32::ResourceTextAlign;

// The %s in the first text is a placeholder to be filled in before display, so it has to stay in
// any rewording.
const win32::ResourceString strings[] = {
    {1, "%s Setup"},
    {2, "The camera was unplugged. Plug it in again and choose OK, or choose Cancel to close the wizard."},
    {3, "The camera cannot be found. Check that it is plugged in, then start the wizard again."},
};

// The layout leaves a margin of 7 inside the 317 by 181 dialog: the right frame ends at 190 + 120
// = 310, as Finish does at 260 + 50, and the buttons end at 160 + 14 = 174.
const win32::ResourceControl FrameControls[] = {
    {1003, ResourceControlKind::BlackFrame, "", 7, 7, 176, 144, false, ResourceTextAlign::Left},
    {1004, ResourceControlKind::BlackFrame, "", 190, 7, 120, 144, false, ResourceTextAlign::Left},
    {1001, ResourceControlKind::PushButton, "< Back", 150, 160, 50, 14, true, ResourceTextAlign::Center},
    {1002, ResourceControlKind::PushButton, "Next >", 204, 160, 50, 14, true, ResourceTextAlign::Center},
    {1000, ResourceControlKind::PushButton, "Finish", 260, 160, 50, 14, false, ResourceTextAlign::Center},
};

// These positions are relative to the page, dialog 103, whose 120 by 144 size equals that of frame
// 1004.
const win32::ResourceControl PageControls[] = {
    {1020, ResourceControlKind::GroupBox, "Anti-flicker", 4, 4, 112, 84, false, ResourceTextAlign::Left},
    {1010, ResourceControlKind::PushButton, "Switch 50 Hz / 60 Hz", 12, 24, 96, 14, false, ResourceTextAlign::Center},
    {1021, ResourceControlKind::Text, "Choose the mains frequency of your lights if the picture flickers.", 12, 42, 100,
     36, false, ResourceTextAlign::Left},
};

const win32::ResourceControl WaitControls[] = {
    {1030, ResourceControlKind::Text, "Please wait while the camera starts...", 10, 12, 160, 10, false,
     ResourceTextAlign::Center},
};

// The last number of each entry is the length of its control array, which the pointer alone does
// not carry. Adding or removing a control means changing it too.
const win32::ResourceDialog dialogs[] = {
    {102, "Camera Setup", 317, 181, "MS Sans Serif", 8, FrameControls, 5},
    {103, "", 120, 144, "MS Sans Serif", 8, PageControls, 3},
    {110, "Camera Setup", 180, 36, "MS Sans Serif", 8, WaitControls, 1},
};

// The counts of strings and dialogs must follow their arrays in the same way.
const win32::ResourceTable Table = {win32::RESOURCE_TABLE_VERSION, strings, 3, dialogs, 3};

} // namespace

// The table is static, so the pointer stays valid while the module is loaded, and the caller must
// not free it.
extern "C" RESOURCE_MODULE_EXPORT const win32::ResourceTable *ResourceModuleTable() { return &Table; }
