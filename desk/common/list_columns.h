#pragma once

// The columns of a list view as a table: header, width and alignment, in
// the order they stand.

#include "platform/forms/control.h"

#include <QString>

#include <initializer_list>

namespace forms {
class ListView;
}

namespace desk {

struct ColumnHeader {
    QString text;
    int width; // twips; 0 hides the column, which still holds its values
    forms::Alignment alignment = forms::Alignment::Left;
};

// Adds the columns to the list, left to right.
void AddColumns(forms::ListView &list, std::initializer_list<ColumnHeader> columns);

} // namespace desk
