#pragma once

// A step whose failure the desk passes over: the caller goes on as if the
// step had done nothing, or takes a fallback value in its place; nothing is
// shown. The session, the settings file and the records use it below the
// window kit, whose handlers use it beside their trap.

#include <exception>
#include <utility>

namespace desk {

// Runs a step whose failure is passed over: the handler goes on after it, as
// if the step had done nothing.
template <class F>
void PassOver(F &&step)
{
    try {
        std::forward<F>(step)();
    } catch (const std::exception &) {
    }
}

// Runs a step that gives a value, passing its failure over: the step gives
// fallback instead, and nothing is shown.
template <class T, class F>
T PassOver(T fallback, F &&step)
{
    try {
        return std::forward<F>(step)();
    } catch (const std::exception &) {
        return fallback;
    }
}

} // namespace desk
