/*
 * Reads how employee breaks are entered and picks the window for it. A file that cannot be read
 * counts as "Yes" and leads to the manual window, while a runtime error is shown and gives "",
 * which leads to the automatic one.
 */
#include "break_time_setting.h"

#include "common/settings_file.h"

#include "core/runtime_error.h"
#include "forms/msgbox.h"

namespace desk {

QString GetEntryTypeMethod()
{
    try {
        QString value;
        if (!ReadIniValue(QStringLiteral("BreakTimeEntryTypeSetting"), QStringLiteral("Manual"), value))
            return QStringLiteral("Yes");
        return value;
    } catch (const core::RuntimeError &e) {
        forms::ShowError(e);
        return {};
    }
}

} // namespace desk

namespace desk {

QString EmployeeTrackingWindow()
{
    return GetEntryTypeMethod() == QLatin1String("Yes") ? QStringLiteral("FrmBreakTimeRegistration")
                                                        : QStringLiteral("FrmBreakTimeRegistrationAuto");
}

} // namespace desk
