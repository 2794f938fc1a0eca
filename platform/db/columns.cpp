#include "columns.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <sqlite3.h>

namespace db {

namespace {

// PostgreSQL type ids that Qt reads as a plain int.
constexpr int pgInt2 = 21;

FieldType fromMetaType(int id)
{
    switch (id) {
    case QMetaType::Bool: return FieldType::YesNo;
    case QMetaType::Short: case QMetaType::UShort: return FieldType::Integer;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::LongLong: case QMetaType::ULongLong: return FieldType::Long;
    case QMetaType::Double: case QMetaType::Float: return FieldType::Double;
    case QMetaType::QDate: return FieldType::Date;
    case QMetaType::QTime: return FieldType::Time;
    case QMetaType::QByteArray: return FieldType::Binary;
    default: return FieldType::Text;
    }
}

// SQLite's type affinity rules, narrowed to what the schema declares.
FieldType fromDeclared(const char *declared, FieldType fallback)
{
    if (!declared || !*declared)
        return fallback;
    const QByteArray t = QByteArray(declared).toUpper();
    if (t.startsWith("DATE"))
        return FieldType::Date;
    if (t.startsWith("TIME"))
        return FieldType::Time;
    if (t.contains("INT"))
        return FieldType::Long;
    if (t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT"))
        return FieldType::Text;
    if (t.contains("BLOB"))
        return FieldType::Binary;
    if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB") || t.contains("NUM"))
        return FieldType::Double;
    return fallback;
}

sqlite3_stmt *sqliteStatement(const QSqlQuery &query)
{
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(handle.constData());
}

} // namespace

std::vector<FieldType> columnTypes(const QSqlQuery &query, Engine engine)
{
    const QSqlRecord record = query.record();
    std::vector<FieldType> types(size_t(record.count()));
    sqlite3_stmt *stmt = engine == Engine::SQLite ? sqliteStatement(query) : nullptr;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        FieldType t = fromMetaType(f.metaType().id());
        if (stmt)
            t = fromDeclared(sqlite3_column_decltype(stmt, i), t);
        else if (engine == Engine::PostgreSQL && f.typeID() == pgInt2)
            t = FieldType::Integer;
        types[size_t(i)] = t;
    }
    return types;
}

core::Value readValue(const QVariant &value, FieldType type)
{
    if (!value.isNull() && value.typeId() == QMetaType::QString && (type == FieldType::Date || type == FieldType::Time)) {
        const QString text = value.toString();
        if (type == FieldType::Date) {
            const QDate d = QDate::fromString(QStringView(text).left(10), Qt::ISODate);
            return d.isValid() ? core::Value(d) : core::Value(text);
        }
        QTime t = QTime::fromString(text, Qt::ISODate);
        return t.isValid() ? core::Value(t) : core::Value(text);
    }
    return core::Value::fromVariant(value);
}

} // namespace db
