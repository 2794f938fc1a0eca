/*
 * Ties each visitor window class to the text name it is opened by.
 */
#include "desk/visitors/visitor_windows.h"

#include "desk/visitors/frm_pre_visitor_category.h"
#include "desk/visitors/frm_safety_training.h"
#include "desk/visitors/frm_visitor_profile.h"
#include "desk/visitors/stage.h"

#include "desk/common/window_catalog.h"

namespace desk {

void RegisterVisitorWindows()
{
    // The names are plain strings, which the compiler does not check: renaming a class leaves its
    // string, and whoever uses it, unchanged.
    RegisterWindow<FrmVisitorProfile>(QStringLiteral("FrmVisitorProfile"));
    RegisterWindow<FrmPreVisitorCategory>(QStringLiteral("FrmPreVisitorCategory"));
    RegisterWindow<frmSafetyTraining>(QStringLiteral("frmSafetyTraining"));
    // The menu opens this one modeless, one instance (OpenModeless).
    RegisterWindow<Stage>(QStringLiteral("Stage"));
}

} // namespace desk
