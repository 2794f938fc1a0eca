/*
 * Decides the field type of each result column and reads values to match. ColumnTypes starts from
 * the value type the driver reports and gives the dialect's refine the last word. ReadValue then
 * uses the type to parse text in Date and Time columns, and hands everything else to core::Value
 * as it came.
 */
#include "platform/db/columns.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace db {

namespace {

FieldType FromMetaType(int id)
{
    switch (id) {
    case QMetaType::Bool: return FieldType::YesNo;
    case QMetaType::Short:
    case QMetaType::UShort: return FieldType::Integer;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return FieldType::Long;
    case QMetaType::Double:
    case QMetaType::Float: return FieldType::Double;
    case QMetaType::QDate: return FieldType::Date;
    case QMetaType::QTime: return FieldType::Time;
    case QMetaType::QByteArray: return FieldType::Binary;
    // Whatever is not listed, QDateTime included, counts as Text until refine says otherwise.
    default: return FieldType::Text;
    }
}

// Reads n digits at p; -1 when one is not a digit.
int Digits(const QChar *p, int n)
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
QDate IsoDate(QStringView t)
{
    // The size is tested first, which keeps the indexing in range; other shapes go to Qt's general
    // parser.
    if (t.size() < 10 || t[4] != u'-' || t[7] != u'-')
        return QDate::fromString(t, Qt::ISODate);
    const int y = Digits(t.data(), 4), m = Digits(t.data() + 5, 2), d = Digits(t.data() + 8, 2);
    // "2024-02-30" passes the digit checks but makes an invalid QDate, so ReadValue keeps its
    // text.
    return y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
}

QTime IsoTime(QStringView t)
{
    if ((t.size() != 5 && t.size() != 8) || t[2] != u':' || (t.size() == 8 && t[5] != u':'))
        return QTime::fromString(t, Qt::ISODate);
    // "08:30" gives 8, 30 and 0 seconds.
    const int h = Digits(t.data(), 2), m = Digits(t.data() + 3, 2), s = t.size() == 8 ? Digits(t.data() + 6, 2) : 0;
    return h < 0 || m < 0 || s < 0 ? QTime() : QTime(h, m, s);
}

} // namespace

std::vector<FieldType> ColumnTypes(const QSqlQuery &query, const RefineType &refine)
{
    const QSqlRecord record = query.record();
    std::vector<FieldType> types(size_t(record.count()));
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        types[size_t(i)] = refine(i, f, FromMetaType(f.metaType().id()));
    }
    return types;
}

core::Value ReadValue(const QVariant &value, FieldType type)
{
    if (!value.isNull() && value.typeId() == QMetaType::QString &&
        (type == FieldType::Date || type == FieldType::Time)) {
        const QString text = value.toString();
        if (type == FieldType::Date) {
            // Only the first ten characters count: "2024-05-01 00:00:00" reads as 1 May 2024.
            const QDate d = IsoDate(QStringView(text).left(10));
            return d.isValid() ? core::Value(d) : core::Value(text);
        }
        const QTime t = IsoTime(text);
        return t.isValid() ? core::Value(t) : core::Value(text);
    }
    return core::Value::FromVariant(value);
}

} // namespace db
