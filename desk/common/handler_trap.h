#pragma once

// How a desk handler meets a run-time error. Every handler reports it in the
// one common error box (number and description, the product title) and ends;
// one that does something else says only that: it passes over the step and
// goes on, gives a value in its place, or handles the error its own way (its
// own message, a clean-up, the end of the program). A step passed over
// uses PassOver (desk/base/pass_over.h).

#include "platform/core/runtime_error.h"
#include "platform/forms/msgbox.h"

#include <utility>

namespace desk {

// Runs a handler's body: a run-time error shows the common error box and ends
// the handler, leaving the window as it stands. Answers whether the body ran
// through, for a handler whose later steps need it to.
template <class F>
bool Trapped(F &&body)
{
    try {
        std::forward<F>(body)();
        return true;
    } catch (const core::RuntimeError &e) {
        forms::ShowError(e);
        return false;
    }
}

// Runs a step that gives a value: a run-time error shows the common error box
// and gives fallback.
template <class T, class F>
T Trapped(T fallback, F &&body)
{
    try {
        return std::forward<F>(body)();
    } catch (const core::RuntimeError &e) {
        forms::ShowError(e);
        return fallback;
    }
}

// Runs a handler's body: a run-time error goes to onError, which does what
// this handler does instead of (or besides) the common box. Answers whether
// the body ran through.
template <class F, class G>
bool OnError(F &&body, G &&onError)
{
    try {
        std::forward<F>(body)();
        return true;
    } catch (const core::RuntimeError &e) {
        std::forward<G>(onError)(e);
        return false;
    }
}

} // namespace desk
