#include "program_end.h"

#include "common/handler_trap.h"
#include "common/session.h"
#include "common/window_catalog.h"

#include "core/runtime_error.h"

#include <QCoreApplication>

namespace desk {

void EndProgram()
{
    // Every step runs whatever the one before did: the program ends regardless.
    PassOver([&] { CloseModeless(); });
    CurrentSession().End();
    if (QCoreApplication::instance())
        QCoreApplication::exit(0);
}

} // namespace desk
