#pragma once

#include "platform/db/column_kind.h"

#include <string_view>
#include <vector>

// The delivered database as data: every table with its columns, key and
// indexes. The statements that create it for either engine are generated from
// this one table (schema_ddl.h), so a name has exactly one spelling.
namespace schema {

// The column kinds are the database layer's, so that each engine's declared
// type of a kind is said once, in its dialect.
using ColumnType = db::ColumnKind;

inline constexpr bool NotNull = false;

struct Column {
    std::string_view name;
    ColumnType type;
    int width = 0; // longest text the program expects; not enforced; 0 for non-text
    bool nullable = true;
};

enum class IndexKind {
    Plain,
    Unique,
    Prefix12,       // on the first 12 characters of one identity column, case rule kept
    UniquePrefix12, // the same, holding each value once
};

bool IsPrefix12(IndexKind kind);
bool IsUnique(IndexKind kind);

struct Index {
    std::vector<std::string_view> columns;
    IndexKind kind = IndexKind::Plain;
    // A partial index: only the rows that meet this condition, written the
    // same for both engines. A query uses it when its WHERE names the same
    // terms literally.
    std::string_view where = {};
    // The index's name when the one made of its columns would be too long
    // for every engine's names; empty: that one.
    std::string_view name = {};
};

struct Table {
    std::string_view name;
    std::vector<Column> columns;
    std::vector<std::string_view> key; // empty: the table has no key
    std::vector<Index> indexes;        // beyond the key

    const Column *column(std::string_view columnName) const; // nullptr when absent
};

// Every table of the delivered database, in creation order.
const std::vector<Table> &Tables();

// The table of that name (names compare without regard to case); nullptr when absent.
const Table *FindTable(std::string_view name);

} // namespace schema
