/*
 * Feeds a table of column headers to a list view, entry by entry.
 */
#include "desk/common/list_columns.h"

#include "platform/forms/list_view.h"

namespace desk {

void AddColumns(forms::ListView &list, std::initializer_list<ColumnHeader> columns)
{
    for (const ColumnHeader &column : columns)
        list.AddColumn(column.text, column.width, column.alignment);
}

} // namespace desk
