/*
 * Turns a design's name into a newly built report design by asking each family in turn whether it
 * knows the name. The family files supply both the name lists and the builders, and a name that
 * none of them lists raises an error.
 */
#include "desk/reports/designs.h"

#include "platform/core/runtime_error.h"

namespace desk::reports {

namespace {

bool Among(const QStringList &names, const QString &name) { return names.contains(name, Qt::CaseInsensitive); }

} // namespace

QStringList DesignNames()
{
    return ListingDesignNames() + QStringList{QStringLiteral("Summary")} + AppointmentDesignNames() +
           BlackListDesignNames() + RegistrationDesignNames();
}

report::Design MakeDesign(const QString &name)
{
    if (name.compare(QLatin1String("Summary"), Qt::CaseInsensitive) == 0)
        return SummaryDesign();
    // The list must be checked before the builder is called: the family builders answer an unknown
    // name with a default design, so without this test a misspelt name would print the wrong
    // report instead of raising the error below.
    if (Among(ListingDesignNames(), name))
        return ListingDesign(name);
    if (Among(AppointmentDesignNames(), name))
        return AppointmentDesign(name);
    if (Among(BlackListDesignNames(), name))
        return BlackListDesign(name);
    if (Among(RegistrationDesignNames(), name))
        return RegistrationDesign(name);
    throw core::RuntimeError(report::errors::SubscriptOutOfRange,
                             QStringLiteral("Subscript out of range: '%1'").arg(name));
}

} // namespace desk::reports
