#include "tab_layout.h"

#include "forms/control.h"

namespace desk::registration {

void StackRows(std::initializer_list<FieldRow> rows, int labelLeft, int labelWidth, int fieldLeft, int top, int pitch)
{
    for (const FieldRow &row : rows) {
        row.label.Move(labelLeft, top + 30, labelWidth, RowHeight - 60);
        row.field.Move(fieldLeft, top, row.width ? row.width : row.field.Width(), RowHeight);
        top += pitch;
    }
}

void LineUp(std::initializer_list<forms::Control *> buttons, int left, int top, int step, int width)
{
    for (forms::Control *button : buttons) {
        button->Move(left, top, width, ButtonHeight);
        left += step;
    }
}

void PlaceNavigation(forms::Control &on, forms::Control &off, std::initializer_list<forms::Control *> buttons)
{
    on.Move(240, 360, 600, 255);
    off.Move(900, 360, 600, 255);
    LineUp(buttons, 1680, 300, 960, 900);
    for (forms::Control *button : buttons)
        button->SetEnabled(false);
}

} // namespace desk::registration
