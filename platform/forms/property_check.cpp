/*
 * Raises the error for property values out of range, directly or after checking an index against
 * its bounds.
 */
#include "platform/forms/property_check.h"

#include "platform/core/runtime_error.h"

namespace forms {

void RaiseInvalidPropertyValue() { throw core::RuntimeError(InvalidPropertyValue, "Invalid property value"); }

void CheckIndex(int index, int lowest, int count)
{
    if (index < lowest || index >= count)
        RaiseInvalidPropertyValue();
}

} // namespace forms
