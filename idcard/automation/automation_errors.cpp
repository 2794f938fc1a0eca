#include "idcard/automation/automation_errors.h"

#include <iterator>

namespace lectora {
namespace {

struct ErrorRow {
    long number;
    const char *description;
    const char *source; // none: the object's own
};

// Errors raised without a description of their own carry the platform's
// text for application errors.
constexpr const char *ApplicationDefined = "Application-defined or object-defined error";

// In the order of AutomationError.
constexpr ErrorRow ErrorTable[] = {
    {10006, "Please input COM. port No.", "My Card reader"},
    {11006, "Close Failed", nullptr},
    {11007, "Reset Card Failed", nullptr},
    {11007, "Get JPN Card Info Failed", nullptr},
    {11009, ApplicationDefined, "Unable to get JPJ information!"},
    {11009, ApplicationDefined, nullptr},
};
static_assert(std::size(ErrorTable) == std::size_t(AutomationError::ImmReadFailed) + 1);

} // namespace

ReaderError ToReaderError(AutomationError which)
{
    const ErrorRow &row = ErrorTable[std::size_t(which)];
    return ReaderError(row.number, QString::fromLatin1(row.description),
                       QString::fromLatin1(row.source ? row.source : DefaultSource));
}

} // namespace lectora
