#pragma once

namespace forms {

// Whether the program has a display to show its windows on. Without one Qt
// ends the program with its own text; the programs say so in theirs first.
bool HasDisplay();

} // namespace forms
