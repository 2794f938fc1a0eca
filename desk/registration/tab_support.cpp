/*
 * Small helpers for the tab's handlers: a text filter on a recordset, a focus-aware switch of
 * several controls, and one message text.
 */
#include "desk/registration/tab_support.h"

#include "desk/base/session.h"

#include "platform/core/runtime_error.h"
#include "platform/db/recordset.h"
#include "platform/forms/control.h"
#include "platform/forms/msgbox.h"

namespace desk::registration {

void FilterOn(db::Recordset &rs, const QString &column, const QString &value)
{
    // The filter keeps its own copies of column and value, since it is applied after this call has
    // returned.
    rs.SetFilter([column, value](const db::Recordset::Row &row) {
        return row[column].ToString().compare(value, Qt::CaseInsensitive) == 0;
    });
}

void SetEnabledStates(std::initializer_list<std::pair<forms::Control *, bool>> states, forms::Control *focus)
{
    for (const auto &[control, enabled] : states)
        if (enabled)
            control->SetEnabled(true);
    if (focus)
        focus->SetFocus();
    for (const auto &[control, enabled] : states)
        if (!enabled)
            control->SetEnabled(false);
}

QString StillOnSiteMessage(const QString &badge)
{
    // Badge V01 gives "(Badge No is V01)" on the second line.
    return QStringLiteral("This Visitor is still not Register Out\r\n(Badge No is ") + badge + u')';
}

} // namespace desk::registration
