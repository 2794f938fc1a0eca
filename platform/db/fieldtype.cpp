#include "platform/db/fieldtype.h"

#include "platform/db/errors.h"

#include <QLocale>
#include <limits>

namespace db {

namespace {

[[noreturn]] void Mismatch() { Raise(core::errors::TypeMismatch, QStringLiteral("Type mismatch")); }

// Text forms that a date or time field accepts, tried in order. Month names
// are English whatever the machine's locale.
constexpr const char *DateForms[] = {"yyyy-MM-dd", "d MMM yyyy", "d/M/yyyy"};
constexpr const char *TimeForms[] = {"H:mm:ss", "H:mm", "h:mm AP", "h:mm:ss AP", "h:mm A", "h:mm:ss A"};

// A date or time field's value: one of its kind as it is, a blank text as
// Null, any other text in one of the forms.
template <class T, std::size_t N>
core::Value DateOrTime(const core::Value &value, const char *const (&forms)[N])
{
    if (std::holds_alternative<T>(value.storage()))
        return value;
    if (!value.IsText())
        Mismatch();
    const QString text = value.ToString().trimmed();
    if (text.isEmpty())
        return {};
    const QLocale c = QLocale::c();
    for (const char *form : forms) {
        T v;
        if constexpr (std::is_same_v<T, QDate>)
            v = c.toDate(text, QLatin1StringView(form));
        else
            v = c.toTime(text, QLatin1StringView(form));
        if (v.isValid())
            return v;
    }
    Mismatch();
}

core::Value Ranged(qint64 v, qint64 low, qint64 high)
{
    if (v < low || v > high)
        Raise(core::errors::Overflow, QStringLiteral("Overflow"));
    return v;
}

} // namespace

core::Value CoerceValue(const core::Value &value, FieldType type)
{
    if (value.IsNull())
        return value;
    // Yes/No columns are numeric columns holding 0 or 1: True is stored as 1.
    if (const bool *b = std::get_if<bool>(&value.storage()); b && type != FieldType::Text && type != FieldType::Binary)
        return qint64(*b ? 1 : 0);
    switch (type) {
    case FieldType::Text: return value.IsText() ? value : core::Value(value.ToString());
    case FieldType::Integer:
        return Ranged(value.ToLong(), std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
    case FieldType::Long:
        return Ranged(value.ToLong(), std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    case FieldType::Double: return value.ToDouble();
    case FieldType::YesNo: return qint64(value.ToBool() ? 1 : 0);
    case FieldType::Binary: return value.ToBytes();
    case FieldType::Date: return DateOrTime<QDate>(value, DateForms);
    case FieldType::Time: return DateOrTime<QTime>(value, TimeForms);
    }
    return value;
}

} // namespace db
