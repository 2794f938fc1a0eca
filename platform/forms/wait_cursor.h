#pragma once

namespace forms {

// Shows the hourglass over the whole program while it lives and puts back
// the cursor that was there before, also when an error leaves the scope.
// Scopes nest: the hourglass goes when the outermost one ends.
//
//     forms::WaitCursor busy;
//     recordset.Open(...);
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace forms
