#include "automation_errors.h"

#include <iterator>

namespace lectora {
namespace {

struct ErrorRow {
    long number;
    const char *description;
};

// Errors raised without a description of their own carry the platform's
// text for application errors.
constexpr const char *ApplicationDefined = "Application-defined or object-defined error";

// In the order of AutomationError.
constexpr ErrorRow errorTable[] = {
    {10006, "Please input COM. port No."}, {11006, "Close Failed"},     {11007, "Reset Card Failed"},
    {11007, "Get JPN Card Info Failed"},   {11009, ApplicationDefined}, {11009, ApplicationDefined},
};
static_assert(std::size(errorTable) == std::size_t(AutomationError::ImmReadFailed) + 1);

} // namespace

core::RuntimeError automationError(AutomationError which)
{
    const ErrorRow &row = errorTable[std::size_t(which)];
    return core::RuntimeError(row.number, QString::fromLatin1(row.description));
}

} // namespace lectora
