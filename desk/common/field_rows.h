#pragma once

// Field rows and button lines of the desk's windows, placed in twips.

#include <initializer_list>

namespace forms {
class Control;
}

namespace desk {

inline constexpr int RowHeight = 315;
inline constexpr int ButtonWidth = 1080;
inline constexpr int ButtonHeight = 375;

// A caption and its field on one row; width 0 keeps the field's width.
struct FieldRow {
    forms::Control &label;
    forms::Control &field;
    int width;
};

// Puts each row under the one before, `pitch` apart from `top`: the field at
// fieldLeft, RowHeight high; the label at labelLeft, labelWidth wide, 60
// twips shorter than the field and labelDrop below its top.
void StackRows(std::initializer_list<FieldRow> rows, int labelLeft, int labelWidth, int fieldLeft, int top, int pitch,
               int labelDrop = 30);

// Puts buttons side by side from left, `step` apart, at top.
void LineUp(std::initializer_list<forms::Control *> buttons, int left, int top, int step, int width = ButtonWidth);

} // namespace desk
