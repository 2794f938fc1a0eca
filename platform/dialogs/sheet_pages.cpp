/*
 * Makes and destroys the page handles that carry a dialog model and its title.
 */
#include "platform/dialogs/sheet_pages.h"

#include <new>

#include "platform/core/codepage.h"

namespace sheets {

HPROPSHEETPAGE CreatePropertySheetPageA(const PROPSHEETPAGEA *page)
{
    if (page == nullptr || page->dwSize != sizeof(PROPSHEETPAGEA) || page->lParam == 0)
        return nullptr;
    // The copied record still holds the caller's pointers; only the title text gets its own
    // converted copy.
    auto *made = new (std::nothrow) PropertySheetPage{*page, {}};
    if (made != nullptr && (page->dwFlags & PSP_USETITLE) != 0 && page->pszTitle != nullptr)
        made->title = core::FromAnsi(QByteArray(page->pszTitle));
    return made;
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page)
{
    if (page == nullptr)
        return 0;
    delete page;
    return 1;
}

} // namespace sheets
