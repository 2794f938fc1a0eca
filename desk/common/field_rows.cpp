/*
 * Places captions, fields and buttons by stepping one coordinate per item.
 */
#include "desk/common/field_rows.h"

#include "platform/forms/control.h"

namespace desk {

void StackRows(std::initializer_list<FieldRow> rows, int labelLeft, int labelWidth, int fieldLeft, int top, int pitch,
               int labelDrop)
{
    for (const FieldRow &row : rows) {
        // The label is 315 - 60 = 255 high; with the default drop of 30 it sits centred, 30 twips
        // from either edge of the field.
        row.label.Move(labelLeft, top + labelDrop, labelWidth, RowHeight - 60);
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

} // namespace desk
