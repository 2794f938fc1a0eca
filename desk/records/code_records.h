#pragma once

// The statements of the code tables the reference tabs keep (badges and
// departments): each named by its own constant table and column names, never
// by what a user typed.

#include <QString>

namespace db {
class Connection;
class Recordset;
}

namespace desk::records {

// The table of a code tab, by its constant names: the key, the description,
// the day of creation, and the name of the computed "description(code)"
// column of its search.
struct CodeTable {
    QString table, code, description, date, listed;
};

// Opens rs on the whole table, by code.
void OpenCodeRows(db::Recordset &rs, db::Connection &connection, const CodeTable &t);
// Opens rs on every column and the computed one, by code or by description.
void OpenCodeSearchRows(db::Recordset &rs, db::Connection &connection, const CodeTable &t, bool byDescription);

// Writes rs's edit or new row of the table (Update). A write whose answer
// was lost is looked up: done when a row holds the code, description and
// date as written. Raises what the write or the lookup raises.
void StoreCodeRow(db::Recordset &rs, db::Connection &connection, const CodeTable &t);
// Deletes rs's current row, its answer lost looked up the same way: done
// when no row has the code.
void DeleteCodeRow(db::Recordset &rs, db::Connection &connection, const CodeTable &t);

} // namespace desk::records
