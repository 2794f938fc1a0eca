#pragma once

namespace desk {

// Puts the shell's own windows in the window catalog.
void RegisterShellWindows();

} // namespace desk
