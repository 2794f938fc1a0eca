#pragma once

// The message boxes a desk test expects, titled as the desk titles them.

#include "platform/forms/seam.h"
#include "platform/forms/testing.h"

namespace desk::testing {

// A box the test expects: its text, icon and the answer given.
forms::testing::ExpectedBox Box(const QString &text, int icon, int answer = forms::VbOK);
// The common error box for this error.
forms::testing::ExpectedBox ErrorBox(long number, const QString &description);
// The common error box of db::testing::FailNthCall's failure.
forms::testing::ExpectedBox InjectedFailureBox();

// A message box seam in force for its lifetime: it stands in for the one
// before it (the fixture's scripted boxes) and puts that back at the end.
class InstalledBoxes : public forms::MessageBoxSeam {
public:
    InstalledBoxes();
    ~InstalledBoxes() override;
    InstalledBoxes(const InstalledBoxes &) = delete;
    InstalledBoxes &operator=(const InstalledBoxes &) = delete;

private:
    forms::MessageBoxSeam *previous_;
};

// Answers Yes to every question and OK to the rest: for tests in which what
// happened is told by the tables and folders afterwards, not by the boxes.
class YesToEverything : public InstalledBoxes {
public:
    int Show(const QString &prompt, int buttonsAndIcon, const QString &title) override;
};

} // namespace desk::testing
