/*
 * Turns the table list into SQL text for one engine, leaving the engine's differences to the
 * Dialect passed in. CreateStatements, UpgradeStatements and AddColumnStatement walk or take
 * schema entries and compose them from the same small builders, so a column or index reads alike
 * whether new or added later. The functions only return text; running it, in the order given, is
 * the caller's part.
 */
#include "db/schema_ddl.h"

namespace schema {

namespace {

// Passes the length because a string_view need not end in a NUL. Names and conditions must stay
// within Latin-1.
QString Name(std::string_view name) { return QString::fromLatin1(name.data(), qsizetype(name.size())); }

QString JoinNames(const std::vector<std::string_view> &names, const QString &separator)
{
    QStringList parts;
    for (auto n : names)
        parts << Name(n);
    return parts.join(separator);
}

QString ColumnDefinition(const db::Dialect &dialect, const Column &column)
{
    QString text = Name(column.name) + ' ' + dialect.DeclaredType(column.type);
    // For these two kinds the declared type is left to carry the constraint, so the column's own
    // flag adds nothing.
    const bool constrained = column.type == ColumnType::YesNo || column.type == ColumnType::AutoNumber;
    if (!column.nullable && !constrained)
        text += " NOT NULL";
    return text;
}

bool KeyIsAutoNumber(const Table &table)
{
    // Dereferences the lookup unchecked: a key must name a declared column.
    return table.key.size() == 1 && table.column(table.key.front())->type == ColumnType::AutoNumber;
}

QString CreateTable(const db::Dialect &dialect, const Table &table)
{
    QStringList parts;
    for (const Column &c : table.columns)
        parts << ColumnDefinition(dialect, c);
    // An AutoNumber key gets no clause here; its declared type has to make it the key.
    if (!table.key.empty() && !KeyIsAutoNumber(table))
        parts << "PRIMARY KEY (" + JoinNames(table.key, ", ") + ')';
    return "CREATE TABLE " + Name(table.name) + " (\n  " + parts.join(",\n  ") + "\n)";
}

QString CreateIndex(const db::Dialect &dialect, const Table &table, const Index &index, bool ifMissing = false)
{
    // A 12-character index uses its first column only.
    const QString columns = IsPrefix12(index.kind) ? dialect.First12(Name(index.columns.front()))
                                                   : JoinNames(index.columns, ", ");
    const QString unique = IsUnique(index.kind) ? "UNIQUE " : "";
    const QString where = index.where.empty() ? QString() : " WHERE " + Name(index.where);
    return "CREATE " + unique + "INDEX " + (ifMissing ? "IF NOT EXISTS " : "") + IndexName(table, index) + " ON " +
           Name(table.name) + " (" + columns + ')' + where;
}

} // namespace

QString IndexName(const Table &table, const Index &index)
{
    if (!index.name.empty())
        return Name(index.name);
    // Uniqueness leaves no mark in the name; VehicleRegistration's open-entry prefix index becomes
    // ix_VehicleRegistration_IDNo_12_where.
    return "ix_" + Name(table.name) + '_' + JoinNames(index.columns, "_") + (IsPrefix12(index.kind) ? "_12" : "") +
           (index.where.empty() ? "" : "_where");
}

QStringList CreateStatements(const db::Dialect &dialect)
{
    QStringList statements = dialect.SetupStatements();
    for (const Table &table : Tables()) {
        statements << CreateTable(dialect, table);
        for (const Index &index : table.indexes)
            statements << CreateIndex(dialect, table, index);
    }
    return statements;
}

QString AddColumnStatement(const db::Dialect &dialect, const Table &table, const Column &column)
{
    return "ALTER TABLE " + Name(table.name) + " ADD COLUMN " + ColumnDefinition(dialect, column);
}

QStringList UpgradeStatements(const db::Dialect &dialect)
{
    QStringList statements;
    for (const Table &table : Tables()) {
        for (const Index &index : table.indexes) {
            // An earlier version may have made it plain under the same name.
            if (IsUnique(index.kind))
                statements << "DROP INDEX IF EXISTS " + IndexName(table, index);
            // IF NOT EXISTS compares names only, so a plain index already there keeps its old
            // definition.
            statements << CreateIndex(dialect, table, index, true);
        }
    }
    return statements;
}

} // namespace schema
