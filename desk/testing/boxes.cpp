/*
 * Builds the boxes a test expects, with the product title filled in by Box, and swaps a message
 * box seam in and out with an object's lifetime.
 */
#include "desk/testing/boxes.h"

namespace desk::testing {

forms::testing::ExpectedBox Box(const QString &text, int icon, int answer)
{
    forms::testing::ExpectedBox box;
    box.text = text;
    box.icon = icon;
    box.answer = answer;
    box.title = forms::ProductTitle;
    return box;
}

forms::testing::ExpectedBox ErrorBox(long number, const QString &description)
{
    // The description goes in last, so a "%1" inside it stays as it is.
    return Box(QStringLiteral("Error No. : %1\nDescription : %2").arg(number).arg(description), forms::VbCritical);
}

forms::testing::ExpectedBox InjectedFailureBox() { return ErrorBox(-2147467259, QStringLiteral("Injected failure")); }

InstalledBoxes::InstalledBoxes() : previous_(forms::InstallMessageBoxSeam(this)) {}

// Nested instances must end in reverse order, or a seam already gone is put back.
InstalledBoxes::~InstalledBoxes() { forms::InstallMessageBoxSeam(previous_); }

int YesToEverything::Show(const QString &, int buttonsAndIcon, const QString &)
{
    return forms::AnswersOffered(buttonsAndIcon).contains(forms::VbYes) ? forms::VbYes : forms::VbOK;
}

} // namespace desk::testing
