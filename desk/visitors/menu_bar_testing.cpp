/*
 * Triggers a menu item's action for tests and reports a disabled item, which Qt would silently
 * ignore.
 */
#include "desk/visitors/menu_bar.h"

#include <QAction>
#include <gtest/gtest.h>

namespace desk::visitors::testing {

void Choose(MenuItem &item)
{
    if (!item.Enabled()) {
        ADD_FAILURE() << "cannot choose " << item.Name().toStdString() << ": it is disabled";
        return;
    }
    item.action_->trigger();
}

} // namespace desk::visitors::testing
