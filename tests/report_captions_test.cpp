#include "desk/reports/report_windows.h"

#include "desk/common/window_catalog.h"
#include "desk/shell/menu_table.h"

#include "platform/forms/testing.h"
#include "platform/forms/window.h"

#include <gtest/gtest.h>

namespace desk {
namespace {

// Every window the main menu opens from the report, utility and backup
// lists is registered, and every caption of it fits its control.
TEST(ReportWindows, EveryMenuWindowIsThereAndItsCaptionsFit)
{
    ClearWindowCatalog();
    RegisterReportWindows();
    const QStringList ours{"Frmbadge",       "Frmdept",       "FrmApp",         "FrmAppN",      "FrmblackListedN",
                           "FrmblackListed", "FrmRegIn",      "FrmReg",         "FrmRegex",     "FrmSummary",
                           "FrmPurgeApp",    "FrmPurgeBlack", "FrmPurgeReg",    "FrmArcApp",    "FrmArcBlack",
                           "FrmArcReg",      "FrmRetArcApp",  "FrmRetArcBlack", "FrmRetArcReg", "Frmbackup",
                           "FrmRestore"};
    QStringList inMenu;
    for (const menu::Item &item : menu::Items) {
        const QString window = item.window ? QLatin1String(item.window) : QString();
        if (!ours.contains(window))
            continue;
        inMenu << window;
        // A level-2 user sees none of the purge, archive and restore-archive windows.
        const bool maintenance = window.startsWith("FrmPurge") || window.startsWith("FrmArc") ||
                                 window.startsWith("FrmRet");
        EXPECT_EQ(item.levelOneOnly, maintenance) << window.toStdString();
    }
    EXPECT_EQ(inMenu.size(), ours.size());
    for (const QString &name : ours) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(HasWindow(name));
        std::unique_ptr<forms::Window> window = MakeWindow(name);
        EXPECT_EQ(window->Name(), name);
        EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(*window), QStringList());
    }
    ClearWindowCatalog();
}

} // namespace
} // namespace desk
