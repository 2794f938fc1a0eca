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

// Reads n digits at p; -1 when one is not a digit.
int digits(const QChar *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// The stored forms "YYYY-MM-DD" and "HH:MM[:SS]", read by hand: a 100,000-row
// open spends most of its conversion time here.
QDate isoDate(QStringView t)
{
    if (t.size() < 10 || t[4] != u'-' || t[7] != u'-')
        return QDate::fromString(t, Qt::ISODate);
    const int y = digits(t.data(), 4), m = digits(t.data() + 5, 2), d = digits(t.data() + 8, 2);
    return y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
}

QTime isoTime(QStringView t)
{
    if ((t.size() != 5 && t.size() != 8) || t[2] != u':' || (t.size() == 8 && t[5] != u':'))
        return QTime::fromString(t, Qt::ISODate);
    const int h = digits(t.data(), 2), m = digits(t.data() + 3, 2), s = t.size() == 8 ? digits(t.data() + 6, 2) : 0;
    return h < 0 || m < 0 || s < 0 ? QTime() : QTime(h, m, s);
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
            const QDate d = isoDate(QStringView(text).left(10));
            return d.isValid() ? core::Value(d) : core::Value(text);
        }
        const QTime t = isoTime(text);
        return t.isValid() ? core::Value(t) : core::Value(text);
    }
    return core::Value::fromVariant(value);
}

} // namespace db
