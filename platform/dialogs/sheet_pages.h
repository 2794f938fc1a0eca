#pragma once

// Property sheet pages as the platform hands them between a sheet and the
// libraries that add to it: a page record made into a page handle, which
// the sheet takes and destroys. A page's dialog is a dialogs::DialogModel
// carried in the record's lParam; its title is the record's when
// PSP_USETITLE is set.

#include <QString>
#include <cstdint>

#pragma GCC visibility push(default)

namespace dialogs {
class DialogModel;
}

namespace sheets {

using DWORD = uint32_t;
using LPARAM = intptr_t;
using BOOL = int;

constexpr DWORD PSP_USETITLE = 0x8;
constexpr DWORD PSP_USEREFPARENT = 0x40;
constexpr DWORD PSP_USECALLBACK = 0x80;

struct PROPSHEETPAGEA {
    DWORD dwSize;
    DWORD dwFlags;
    void *hInstance;
    int templateId;
    const char *pszTitle; // ANSI text
    LPARAM lParam;        // the page's dialog model
    void *pfnCallback;
    unsigned *pcRefParent;
};

struct PropertySheetPage;
using HPROPSHEETPAGE = PropertySheetPage *;

struct PropertySheetPage {
    PROPSHEETPAGEA record;
    QString title;

    dialogs::DialogModel &Dialog() const { return *reinterpret_cast<dialogs::DialogModel *>(record.lParam); }
};

// Null for a record of the wrong size or without a page.
HPROPSHEETPAGE CreatePropertySheetPageA(const PROPSHEETPAGEA *page);
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);

// The sheet's side: takes a page, with the caller's value.
using LPFNADDPROPSHEETPAGE = BOOL (*)(HPROPSHEETPAGE page, LPARAM lParam);

} // namespace sheets

#pragma GCC visibility pop
