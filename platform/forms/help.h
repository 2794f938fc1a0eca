#pragma once

#include <functional>

namespace forms {

// Opens the program's help; F1 in any window calls it. The desk installs
// the handler at start-up; without one, F1 does nothing.
void SetHelpHandler(std::function<void()> handler);
void ShowHelp();

} // namespace forms
