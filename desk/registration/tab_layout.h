#pragma once

#include <initializer_list>

namespace forms {
class Control;
}

// Placement helpers for the tabs of the registration window, in twips.
namespace desk::registration {

inline constexpr int RowHeight = 315;
inline constexpr int ButtonWidth = 1080;
inline constexpr int ButtonHeight = 375;
// The navigation frame: its switch and four buttons, under the frame's title.
inline constexpr int NavigationWidth = 5640;
inline constexpr int NavigationHeight = 780;

// A caption and its field on one row; width 0 keeps the field's width.
struct FieldRow {
    forms::Control &label;
    forms::Control &field;
    int width;
};

// Puts each row under the one before, `pitch` apart from `top`: the label at
// labelLeft (labelWidth wide), the field at fieldLeft.
void StackRows(std::initializer_list<FieldRow> rows, int labelLeft, int labelWidth, int fieldLeft, int top, int pitch);

// Puts buttons side by side from left, `step` apart, at top.
void LineUp(std::initializer_list<forms::Control *> buttons, int left, int top, int step, int width = ButtonWidth);

// The navigation switch and its four buttons inside their frame, and the
// buttons disabled, as every tab starts.
void PlaceNavigation(forms::Control &on, forms::Control &off, std::initializer_list<forms::Control *> buttons);

} // namespace desk::registration
