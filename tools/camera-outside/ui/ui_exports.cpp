// RvcamUi, the user-interface stand-in: the KNTWNUI_ calls over a Qt
// window. With CALVANE_TWNUI_RECORD naming a file, every call that changes
// what the window shows is also written there as a line, for tests.

#include <QImage>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "camera/common/dib.h"
#include "camera/common/guarded.h"
#include "camera/contracts/twain_libraries.h"
#include "platform/win32/folders.h"
#include "platform/win32/global_memory.h"
#include "platform/win32/window_positions.h"
#include "tools/camera-outside/ui/twain_window.h"

// C linkage and default visibility let a loader find these functions by their plain names.
#define UI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using camera_outside::TwainWindow;

// The block is the window's own copy, freed in KNTWNUI_Reset. Its size is kept beside it so that
// size queries need no lock.
struct Image {
    HGLOBAL dib;
    int width;
    int height;
};

// Entry i of images belongs to thumbnail row i; Selected relies on this to turn a selected row
// into a picture.
struct Ui {
    std::unique_ptr<TwainWindow> window;
    UiEventHandler handler = nullptr;
    void *control = nullptr;
    std::vector<Image> images;
};

// Shared by all windows and read only while one is being built, so a caption must be set before
// KNTWNUI_Init to show.
QStringList captions = {"SnapShot", "Coloring", "Transfer", "TransferAll", "Exit"};
// Handles given out by KNTWNUI_Init and not yet reset.
std::set<Ui *> live;

Ui *UiOf(UiHandle handle)
{
    // The pointer is only compared, not followed, until it is found in the set, so a null handle
    // or one already reset gives null.
    auto *ui = static_cast<Ui *>(handle);
    return live.count(ui) ? ui : nullptr;
}

void Record(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Record(const char *format, ...)
{
    // Looked up on each call, so recording can be switched on or off while the process runs.
    // Without the variable nothing is written.
    const char *path = std::getenv("CALVANE_TWNUI_RECORD");
    if (!path || !*path)
        return;
    FILE *file = std::fopen(path, "a");
    if (!file)
        return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(file, format, arguments);
    va_end(arguments);
    std::fputc('\n', file);
    // Closing after every line puts it in the file before the call returns, so a reader need not
    // wait for the process to end.
    std::fclose(file);
}

HGLOBAL CopyBlock(HGLOBAL block)
{
    const SIZE_T size = win32::GlobalSize(block);
    // An empty block is treated as a failure and gives null. Otherwise the caller owns the
    // returned copy and must free it.
    const void *from = size ? win32::GlobalLock(block) : nullptr;
    if (!from)
        return nullptr;
    HGLOBAL copy = win32::GlobalAlloc(win32::GMEM_MOVEABLE, size);
    if (copy) {
        std::memcpy(win32::GlobalLock(copy), from, size);
        win32::GlobalUnlock(copy);
    }
    // Reached whether or not the allocation worked, so the source is unlocked in both cases.
    win32::GlobalUnlock(block);
    return copy;
}

// A 24-bit bottom-up picture of padded blue-green-red rows as a QImage.
QImage PictureOf(HGLOBAL dib, int &width, int &height)
{
    // The block must have passed IsPicture: neither the lock nor the pixel layout is checked again
    // here.
    const void *bits = win32::GlobalLock(dib);
    width = rvcam::common::GetDibWidth(bits);
    height = rvcam::common::GetDibHeight(bits);
    QImage picture(width, height, QImage::Format_RGB888);
    const BYTE *pixels = rvcam::common::GetDibBits(bits);
    // Rows are padded to four bytes, so a width of 3 takes 9 bytes of pixels but a stride of 12.
    const DWORD stride = rvcam::common::DibRowSize(width, 24);
    for (int y = 0; y < height; ++y) {
        // The last stored row is the top of the picture: with a height of 288, y = 0 reads row 287
        // and y = 287 reads row 0.
        const BYTE *row = pixels + static_cast<size_t>(height - 1 - y) * stride;
        uchar *out = picture.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // Blue and red change places, as Format_RGB888 stores red first.
            out[x * 3] = row[x * 3 + 2];
            out[x * 3 + 1] = row[x * 3 + 1];
            out[x * 3 + 2] = row[x * 3];
        }
    }
    win32::GlobalUnlock(dib);
    return picture;
}

bool IsPicture(HGLOBAL dib)
{
    const SIZE_T size = win32::GlobalSize(dib);
    const void *bits = size ? win32::GlobalLock(dib) : nullptr;
    if (!bits)
        return false;
    const auto *header = static_cast<const BITMAPINFOHEADER *>(bits);
    // The fit against the block's size is tested before the other conditions. A positive height
    // means bottom-up rows, which PictureOf takes for granted.
    const bool fits = rvcam::common::DibFitsBlock(bits, size) && header->biSize == sizeof(BITMAPINFOHEADER) &&
                      header->biBitCount == 24 && header->biHeight > 0;
    win32::GlobalUnlock(dib);
    return fits;
}

const Image *Selected(Ui *ui, int index)
{
    if (!ui || index < 0)
        return nullptr;
    // The index counts selected rows, not pictures: with rows 1 and 4 selected, index 1 gives
    // images[4]. The pointer returned holds only until another image is added or the window is
    // reset.
    const std::vector<int> rows = ui->window->SelectedRows();
    if (static_cast<size_t>(index) >= rows.size())
        return nullptr;
    return &ui->images[static_cast<size_t>(rows[static_cast<size_t>(index)])];
}

// The window's handle is its widget, for the preview stand-in to draw in.
HWND WindowHandle(Ui &ui) { return reinterpret_cast<HWND>(static_cast<QWidget *>(ui.window.get())); }

QString HostFile(const char *path)
{
    // A null, empty or unmapped path gives an empty string, for which the window shows no logo.
    if (!path || !*path)
        return {};
    const auto host = win32::HostPath(path);
    return host ? QString::fromStdString(host->string()) : QString();
}

} // namespace

UI_EXPORT int KNTWNUI_LocalizeBtnStr(int index, const char *text)
{
    return rvcam::common::Guarded(0, [&]() -> int {
        // The range matches the five caption buttons the window always has.
        if (index < 0 || index > 4 || !text)
            return 0;
        captions[index] = QString::fromLatin1(text);
        Record("Caption %d %s", index, text);
        return 1;
    });
}

UI_EXPORT UiHandle KNTWNUI_Init(uint32_t, int logoX, int logoY, const char *logoBitmap, const char *, int download)
{
    return rvcam::common::Guarded(static_cast<UiHandle>(nullptr), [&]() -> UiHandle {
        // Held until the window is made, so that a failure leaves nothing.
        auto owned = std::make_unique<Ui>();
        Ui *ui = owned.get();
        ui->window = std::make_unique<TwainWindow>(captions, HostFile(logoBitmap), logoX, logoY, download != 0);
        // The sink keeps a plain pointer to the Ui, which holds because the window belongs to that
        // Ui and goes with it. The event lives on the stack, so a handler must copy what it wants
        // to keep.
        ui->window->SetEventSink([ui](int control, int action, int value1, int value2) {
            UiEvent event{1, control, action, value1, value2};
            if (ui->handler)
                ui->handler(&event, ui->control);
        });
        QWidget *window = ui->window.get();
        // The origin is worked out from the widget each time it is asked for, so it follows a
        // window that has moved. KNTWNUI_Reset must remove this before the widget is deleted.
        win32::SetClientOrigin(WindowHandle(*ui), [window] {
            const QPoint origin = window->mapToGlobal(QPoint(0, 0));
            return POINT{origin.x(), origin.y()};
        });
        // From here on UiOf accepts the handle; ownership then passes from the smart pointer to
        // the handle until KNTWNUI_Reset.
        live.insert(ui);
        Record("Init download=%d", download);
        return static_cast<UiHandle>(owned.release());
    });
}

UI_EXPORT int KNTWNUI_SetCallback(UiHandle handle, UiEventHandler handler, void *control)
{
    Ui *ui = UiOf(handle);
    if (!ui)
        return 0;
    // A null handler is accepted and stops events from being delivered; a later call replaces both
    // the handler and its control.
    ui->handler = handler;
    ui->control = control;
    return 1;
}

// The address of the Ui itself serves as the instance handle, and a dead handle gives null.
UI_EXPORT HINSTANCE KNTWNUI_GetInstanceHandle(UiHandle handle) { return reinterpret_cast<HINSTANCE>(UiOf(handle)); }

UI_EXPORT HWND KNTWNUI_GetWndHandle(UiHandle handle)
{
    Ui *ui = UiOf(handle);
    return ui ? WindowHandle(*ui) : nullptr;
}

UI_EXPORT int KNTWNUI_GetVideoViewRect(UiHandle handle, RECT *view)
{
    Ui *ui = UiOf(handle);
    if (!ui || !view)
        return 0;
    // QRect::right() is one less than left plus width, while a RECT's right edge lies outside the
    // area, so the edges are added up: 10, 10, 362, 298.
    const QRect r = ui->window->VideoArea();
    *view = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return 1;
}

UI_EXPORT int KNTWNUI_AddImage(UiHandle handle, int, HGLOBAL dib, int kind)
{
    return rvcam::common::Guarded(0, [&]() -> int {
        Ui *ui = UiOf(handle);
        if (!ui || !dib || !IsPicture(dib))
            return 0;
        // The window keeps its own copy, so the caller's block stays the caller's to free.
        HGLOBAL copy = CopyBlock(dib);
        if (!copy)
            return 0;
        int width = 0;
        int height = 0;
        const QImage picture = PictureOf(copy, width, height);
        // The image and its thumbnail are added in one step each, with no return between them, to
        // keep the rows and images aligned.
        ui->images.push_back({copy, width, height});
        ui->window->AddThumbnail(picture, kind);
        Record("AddImage kind=%d %dx%d", kind, width, height);
        return 1;
    });
}

UI_EXPORT int KNTWNUI_ChangeUIState(UiHandle handle, int state)
{
    Ui *ui = UiOf(handle);
    if (!ui)
        return 0;
    ui->window->SetState(state);
    Record("State %d", state);
    return 1;
}

UI_EXPORT int KNTWNUI_ShowToolTip(UiHandle handle, const char *text, int show)
{
    return rvcam::common::Guarded(0, [&]() -> int {
        Ui *ui = UiOf(handle);
        if (!ui)
            return 0;
        // A zero show or a null text clears the line.
        ui->window->SetTip(show && text ? QString::fromLatin1(text) : QString());
        Record("Tooltip %s", show && text ? text : "");
        return 1;
    });
}

UI_EXPORT int KNTWNUI_Reset(UiHandle handle)
{
    Ui *ui = UiOf(handle);
    if (!ui)
        return 0;
    // Taken out of the set first, so that the handle is refused from now on.
    live.erase(ui);
    // Must come before the delete, as the window's handle is its widget's address.
    win32::SetClientOrigin(WindowHandle(*ui), {});
    // Copies handed out by KNTWNUI_GetDIB are separate blocks and stay valid.
    for (const Image &image : ui->images)
        win32::GlobalFree(image.dib);
    delete ui;
    Record("Reset");
    return 1;
}

UI_EXPORT int KNTWNUI_Show(UiHandle handle, int show)
{
    Ui *ui = UiOf(handle);
    if (!ui)
        return 0;
    ui->window->setVisible(show != 0);
    return 1;
}

UI_EXPORT int KNTWNUI_GetImgDim(UiHandle handle, int index, int *width, int *height)
{
    return rvcam::common::Guarded(0, [&]() -> int {
        // An index past the selection gives null here, and the caller's width and height are then
        // left untouched.
        const Image *image = Selected(UiOf(handle), index);
        if (!image || !width || !height)
            return 0;
        *width = image->width;
        *height = image->height;
        return 1;
    });
}

UI_EXPORT HGLOBAL KNTWNUI_GetDIB(UiHandle handle, int index)
{
    return rvcam::common::Guarded(static_cast<HGLOBAL>(nullptr), [&]() -> HGLOBAL {
        const Image *image = Selected(UiOf(handle), index);
        // Each call makes a new copy that the caller must free; the stored picture stays in place
        // for further transfers.
        return image ? CopyBlock(image->dib) : nullptr;
    });
}

UI_EXPORT int KNTWNUI_GetTotalSelectedImg(UiHandle handle)
{
    return rvcam::common::Guarded(0, [&]() -> int {
        Ui *ui = UiOf(handle);
        // Valid indexes for KNTWNUI_GetImgDim and KNTWNUI_GetDIB run from 0 to one less than this.
        // They follow the live selection, so a change by the user between calls shifts them.
        return ui ? static_cast<int>(ui->window->SelectedRows().size()) : 0;
    });
}
