/*
 * Formats an error's number and description into the common error text and shows it through
 * MsgBox.
 */
#include "platform/forms/msgbox.h"

#include "platform/core/runtime_error.h"

namespace forms {

void ShowError(long number, const QString &description)
{
    MsgBox("Error No. : " + QString::number(number) + "\n" + "Description : " + description, VbCritical + VbOKOnly,
           ProductTitle);
}

void ShowError(const core::RuntimeError &error) { ShowError(error.Number(), error.Description()); }

} // namespace forms
