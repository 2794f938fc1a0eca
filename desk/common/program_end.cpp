#include "program_end.h"

#include "common/session.h"
#include "common/window_catalog.h"

#include <QCoreApplication>

namespace desk {

void EndProgram()
{
    CloseModeless();
    CurrentSession().End();
    if (QCoreApplication::instance())
        QCoreApplication::exit(0);
}

} // namespace desk
