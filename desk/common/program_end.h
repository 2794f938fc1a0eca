#pragma once

namespace desk {

// The one way the desk program ends, whoever ends it (the menu's Exit or
// unload, a start-up failure, a window that cannot go on): the modeless
// windows close, the session ends (its connection closes while the
// application still lives) and the event loop is asked to return.
void EndProgram();

} // namespace desk
