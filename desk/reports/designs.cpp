#include "designs.h"

#include "core/runtime_error.h"

namespace desk::reports {

namespace {

bool among(const QStringList &names, const QString &name) { return names.contains(name, Qt::CaseInsensitive); }

} // namespace

QStringList DesignNames()
{
    return QStringList{QStringLiteral("BadgeNumber"), QStringLiteral("BadgeDesc"), QStringLiteral("DeptAll"),
                       QStringLiteral("DeptDesc"), QStringLiteral("Summary")} +
           AppointmentDesignNames() + BlackListDesignNames() + RegistrationDesignNames();
}

report::Design MakeDesign(const QString &name)
{
    const auto is = [&](const char *n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("BadgeNumber"))
        return BadgeNumberDesign();
    if (is("BadgeDesc"))
        return BadgeDescDesign();
    if (is("DeptAll"))
        return DeptAllDesign();
    if (is("DeptDesc"))
        return DeptDescDesign();
    if (is("Summary"))
        return SummaryDesign();
    if (among(AppointmentDesignNames(), name))
        return AppointmentDesign(name);
    if (among(BlackListDesignNames(), name))
        return BlackListDesign(name);
    if (among(RegistrationDesignNames(), name))
        return RegistrationDesign(name);
    throw core::RuntimeError(report::errors::SubscriptOutOfRange,
                             QStringLiteral("Subscript out of range: '%1'").arg(name));
}

} // namespace desk::reports
