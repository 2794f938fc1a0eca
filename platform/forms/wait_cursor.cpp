#include "platform/forms/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace forms {

// Qt keeps override cursors on a stack, which is the nesting.
WaitCursor::WaitCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

WaitCursor::~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }

} // namespace forms
