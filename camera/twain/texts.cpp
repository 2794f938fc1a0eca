/*
 * Turns message numbers and image kinds into the text shown to the user. A table row gives the key
 * to look up in the control's localisation file, along with the English text as default. Thumbnail
 * tooltips add a picture size and a position to the kind's name. Output buffers must hold
 * LocalizedSize bytes, and longer text is cut to fit.
 */
#include "camera/twain/texts.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "camera/twain/profile.h"
#include "platform/win32/user_dialogs.h"

namespace twain {
namespace {

struct Message {
    int number;
    const char *key;
    const char *english;
};

// The numbers have gaps: 7, for instance, has no row, and asking for it gives a single space.
constexpr Message messages[] = {
    {1, "ID_TIP_SNAPSHOT_BTN", "Take a picture"},
    {2, "ID_TIP_COLORING_BTN", "Apply image processing"},
    {3, "ID_TIP_TRANSFER_BTN", "Transfer selected image to application"},
    {4, "ID_TIP_TRANSFERALL_BTN", "Transfer all image to application"},
    {5, "ID_TIP_EXIT_BTN", "Exit and return to application"},
    {6, "ID_TIP_DOWNLOADDSC_BTN", "Download images from DSC"},
    {8, "ID_TIP_VDOMODE_BTN", "Switch to video preview mode"},
    {18, "ID_TIP_DOWNLOADED", "Download is completed"},
    {19, "ID_LOC_BTN_SNAPSHOT", "SnapShot"},
    {20, "ID_LOC_BTN_COLORING", "Coloring"},
    {21, "ID_LOC_BTN_TRANSFER", "Transfer"},
    {22, "ID_LOC_BTN_TRANSFERALL", "TransferAll"},
    {23, "ID_LOC_BTN_EXIT", "Exit"},
    {24, "ID_LOC_CAMINUSE", "Camera is used by another application"},
    {25, "ID_LOC_CAMNOTEXIST", "Camera is not connected to PC"},
    {26, "ID_STR_DNLOAD", "Downloading..."},
    {29, "ID_STR_TRANSFER", "Transfer"},
    {32, "ID_SAVEALL_TITLE", "Save All"},
    {33, "ID_SAVEALL_MSG", "Images Saved On Computer ?"},
    {35, "ID_TIP_SAVEALL_BTN", "Save all pictures and videos to folder"},
    {36, "LOC_ID_SAVEALL_PROMPT", "Please select a folder to save all pictures and videos."},
};

// Searched by image kind, not by message number, and used only for thumbnail tooltips.
constexpr Message kinds[] = {
    {10, "ID_TIP_IMGTYPE_PC_CAMERA", "PC Cam. img. "},     {11, "ID_TIP_IMGTYPE_DSC", "DSC img. "},
    {12, "ID_TIP_IMGTYPE_VDO_CLIP", "Video Clip img. "},   {13, "ID_TIP_IMGTYPE_BURST", "Burst img. "},
    {14, "ID_TIP_IMGTYPE_LORES_DSC", "Lo-Res. DSC img. "}, {15, "ID_TIP_IMGTYPE_XGA", "XGA DSC img. "},
    {16, "ID_TIP_IMGTYPE_SXGA", "SXGA DSC img. "},         {17, "ID_TIP_IMGTYPE_SSXGA", "2.1M DSC img. "},
};

// The result points into the constant table and stays valid; null means that no row has the
// number.
template <size_t n>
const Message *find(const Message (&table)[n], int number)
{
    for (const Message &m : table) {
        if (m.number == number)
            return &m;
    }
    return nullptr;
}

void SetSpace(char *output)
{
    output[0] = ' ';
    output[1] = '\0';
}

// The thumbnail tooltip: the kind's name, the picture size and "i/n".
void ThumbnailText(const TwainControl &control, int kind, char *output)
{
    const Message *m = find(kinds, kind);
    if (!m) {
        SetSpace(output);
        return;
    }
    char name[LocalizedSize];
    LoadKeyedText(control, m->key, m->english, name);
    char place[32];
    std::snprintf(place, sizeof place, "%d/%d", control.tooltipIndex, control.tooltipTotal);
    // These defaults serve kinds 11 and 15, which have no case of their own below.
    int width = 1024;
    int height = 768;
    const char *format = "%s %d X %d, %s";
    switch (kind) {
    case 10:
        width = control.snapWidth;
        height = control.snapHeight;
        break;
    case 12:
        // Only the width is tested: 352 gives 352 X 288, and any other width is shown as 160 X
        // 120.
        if (control.clipWidth == 352) {
            width = 352;
            height = 288;
            format = "%s %d X %d,%s";
        } else {
            width = 160;
            height = 120;
        }
        break;
    case 13:
        width = control.burstWidth;
        height = control.burstHeight;
        break;
    case 14:
        width = 640;
        height = 480;
        break;
    case 16:
        width = 1280;
        height = 960;
        break;
    case 17:
        width = 1600;
        height = 1200;
        break;
    default: break;
    }
    // With the name "SXGA", kind 16 and the second of five pictures, the text is "SXGA 1280 X 960,
    // 2/5".
    std::snprintf(output, LocalizedSize, format, name, width, height, place);
}

} // namespace

void LoadKeyedText(const TwainControl &control, const char *key, const char *english, char *output)
{
    const std::string text = ReadProfileText(control.localizationPath, "LOCALIZE_STR", key, english, LocalizedSize);
    // Copied through "%s" so that a percent sign in a translation is not taken as a format.
    std::snprintf(output, LocalizedSize, "%s", text.c_str());
}

int LoadLocalizedText(const TwainControl *control, int number, char *output, int kind)
{
    // Zero is returned only for a null control or buffer; an unknown number still returns 1, with
    // a space as its text.
    if (!control || !output)
        return 0;
    if (number == MessageThumbnail) {
        ThumbnailText(*control, kind, output);
        return 1;
    }
    // Once a download has completed, the download button's tip changes from "Download images from
    // DSC" to "Download is completed".
    if (number == 6 && downloadCompleted)
        number = 18;
    const Message *m = find(messages, number);
    if (!m)
        SetSpace(output);
    else
        LoadKeyedText(*control, m->key, m->english, output);
    return 1;
}

void ShowText(const TwainControl &control, const char *text)
{
    win32::MessageBoxA(nullptr, text, control.productName, win32::MB_OK);
}

void ShowLocalizedMessage(const TwainControl &control, int number)
{
    char text[LocalizedSize];
    // The kind matters only for thumbnail tooltips, so 0 is passed here; no kind has that number.
    LoadLocalizedText(&control, number, text, 0);
    ShowText(control, text);
}

} // namespace twain
