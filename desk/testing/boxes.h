#pragma once

// The message boxes a desk test expects, titled as the desk titles them.

#include "forms/testing.h"

namespace desk::testing {

// A box the test expects: its text, icon and the answer given.
forms::testing::ExpectedBox Box(const QString &text, int icon, int answer = forms::vbOK);
// The common error box for this error.
forms::testing::ExpectedBox ErrorBox(long number, const QString &description);
// The common error box of db::testing::FailNthCall's failure.
forms::testing::ExpectedBox InjectedFailureBox();

} // namespace desk::testing
