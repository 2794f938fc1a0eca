/*
 * Drives the page models by messages; active_ and each page's initialised state decide which are
 * sent.
 */
#include "platform/dialogs/property_sheet.h"

#include "platform/dialogs/dialog_model.h"

namespace dialogs {

void PropertySheet::AddPage(DialogModel &page, const QString &title) { pages_.push_back({&page, title}); }

void PropertySheet::Activate(int index)
{
    // Looked up first: at() throws on a bad index before the old page is told to leave.
    DialogModel &page = Page(index);
    if (index == active_)
        return;
    if (active_ >= 0)
        Page(active_).Send({MessageKind::SheetKillActive});
    // Set before the sends below, so a handler asking Active() sees the new page.
    active_ = index;
    if (!page.Initialised())
        page.Send({MessageKind::InitDialog});
    page.Send({MessageKind::SheetSetActive});
}

void PropertySheet::Notify(int kind)
{
    for (const Entry &e : pages_)
        if (e.page->Initialised())
            e.page->Send({MessageKind(kind)});
}

void PropertySheet::Apply() { Notify(int(MessageKind::SheetApply)); }

void PropertySheet::Cancel() { Notify(int(MessageKind::SheetCancel)); }

} // namespace dialogs
