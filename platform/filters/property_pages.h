#pragma once

// Property pages and their frame. A page is an object the frame makes by
// class identifier, gives a site (the frame's side of the page), connects
// to the objects it shows, and activates in the frame's page area, where
// the page makes its dialog as a child; the frame moves, shows and hides
// it there, applies it, and takes it down in the reverse order.

#include "platform/com/unknown.h"

#pragma GCC visibility push(default)

namespace dialogs {
class DialogModel;
}

namespace filters {

using com::HRESULT;
using BOOL = int;

struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

// The title is task memory (com/task_memory.h) the frame frees.
struct PROPPAGEINFO {
    ULONG cb;
    char16_t *pszTitle;
    SIZE size;
    char16_t *pszDocString;
    char16_t *pszHelpFile;
    ULONG dwHelpContext;
};

// The frame's page area: the parent window a page makes its dialog in.
class PageArea {
public:
    // False when the dialog cannot be made there.
    virtual bool CreateDialog(dialogs::DialogModel &dialog) = 0;
    virtual void DestroyDialog(dialogs::DialogModel &dialog) = 0;
    virtual void ShowDialog(dialogs::DialogModel &dialog, bool visible) = 0;
    virtual void MoveDialog(dialogs::DialogModel &dialog, const RECT &place) = 0;

protected:
    virtual ~PageArea() = default;
};
using HWND = PageArea *;

// Show commands a page answers.
constexpr unsigned SW_HIDE = 0;
constexpr unsigned SW_SHOWNORMAL = 1;
constexpr unsigned SW_SHOW = 5;
constexpr unsigned SW_MINIMIZE = 6;

constexpr ULONG PROPPAGESTATUS_DIRTY = 0x1;
constexpr ULONG PROPPAGESTATUS_VALIDATE = 0x2;

struct IPropertyPageSite : com::IUnknown {
    static constexpr GUID Iid = {0xB196B28C, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
    virtual HRESULT OnStatusChange(ULONG flags) = 0;
    virtual HRESULT GetLocaleID(ULONG *locale) = 0;
    virtual HRESULT GetPageContainer(com::IUnknown **container) = 0;
    virtual HRESULT TranslateAccelerator(void *message) = 0;

protected:
    ~IPropertyPageSite() = default;
};

struct IPropertyPage : com::IUnknown {
    static constexpr GUID Iid = {0xB196B28D, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
    virtual HRESULT SetPageSite(IPropertyPageSite *site) = 0;
    virtual HRESULT Activate(HWND parent, const RECT *place, BOOL modal) = 0;
    virtual HRESULT Deactivate() = 0;
    virtual HRESULT GetPageInfo(PROPPAGEINFO *info) = 0;
    virtual HRESULT SetObjects(ULONG count, com::IUnknown **objects) = 0;
    virtual HRESULT Show(unsigned command) = 0;
    virtual HRESULT Move(const RECT *place) = 0;
    virtual HRESULT IsPageDirty() = 0;
    virtual HRESULT Apply() = 0;
    virtual HRESULT Help(const char16_t *helpFolder) = 0;
    virtual HRESULT TranslateAccelerator(void *message) = 0;

protected:
    ~IPropertyPage() = default;
};

} // namespace filters

#pragma GCC visibility pop
