#pragma once

// Controls of one size in a row or a column, placed in twips: a window's
// button pairs, option pairs and check box columns; and a window's tab order
// and the focus loops within it.

#include <initializer_list>

namespace forms {
class Control;
}

namespace desk {

// Where the first control of a row or column stands, and the size of each.
struct Spot {
    int left;
    int top;
    int width;
    int height;
};

// Puts the controls side by side from first, `step` apart from one left edge
// to the next.
void SideBySide(std::initializer_list<forms::Control *> controls, Spot first, int step);

// Puts the controls one under another from first, `step` apart from one top
// edge to the next.
void OneUnderAnother(std::initializer_list<forms::Control *> controls, Spot first, int step);

// Gives the controls the tab indexes first, first + 1, ... in the order listed.
void SetTabOrder(std::initializer_list<forms::Control *> controls, int first = 0);

// When from loses the focus, it goes on to `to` if that is enabled: the loops
// some windows keep the Tab key in (from Cancel back to Save while an entry is
// open, from End back to Top while navigation is on).
void LoopFocus(forms::Control &from, forms::Control &to);

} // namespace desk
