#pragma once

#include "core/runtime_error.h"
#include "forms/msgbox.h"

namespace desk::gate {

// Runs the body of an event handler: a run-time error shows the common error
// box and ends the handler, leaving the window open with what it showed.
template <class F>
void Trapped(F &&body)
{
    try {
        body();
    } catch (const core::RuntimeError &e) {
        forms::ShowError(e);
    }
}

// Sets a window's busy flag for a scope and clears it however the scope
// ends, so that the selections a handler makes itself start nothing.
class BusyScope {
public:
    explicit BusyScope(bool &flag) : flag_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = false; }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    bool &flag_;
};

} // namespace desk::gate
