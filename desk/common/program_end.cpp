#include "desk/common/program_end.h"

#include "desk/base/pass_over.h"
#include "desk/base/session.h"
#include "desk/common/window_catalog.h"

#include "platform/core/runtime_error.h"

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
