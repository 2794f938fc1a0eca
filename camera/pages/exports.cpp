// The exports of the TWAIN settings dialog library. C linkage, plain names;
// nothing thrown inside gets past them.

#include "bridge.h"
#include "settings_dialog.h"
#include "system_folder.h"

#include "core/codepage.h"

#include <QApplication>
#include <memory>

#define RVCAMDP_EXPORT extern "C" __attribute__((visibility("default")))

RVCAMDP_EXPORT int KNDSEXPG_Open(const char *deviceDescription, const char *vidPid, const char *locFileName)
{
    if (!deviceDescription || !vidPid || !locFileName)
        return 0;
    try {
        // A host without a Qt application gets one for the dialog's life;
        // one without widgets cannot show the dialog.
        std::unique_ptr<QApplication> own;
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "RvcamDp";
            static char *argv[] = {name, nullptr};
            own = std::make_unique<QApplication>(argc, argv);
        } else if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return 0;
        std::unique_ptr<pages::Bridge> bridge = pages::LoadBridge(pages::BridgeLibraryName);
        if (!bridge)
            return 0;
        const pages::SettingsRequest request{deviceDescription, vidPid, core::FromAnsi(QByteArray(locFileName)),
                                             pages::SystemFolder()};
        return pages::OpenSettings(*bridge, request);
    } catch (...) {
        return 0;
    }
}
