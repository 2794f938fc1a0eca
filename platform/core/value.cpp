#include "platform/core/value.h"

#include "platform/core/overload.h"
#include "platform/core/runtime_error.h"

namespace core {

namespace {

[[noreturn]] void NullUse() { throw RuntimeError(errors::InvalidUseOfNull, QStringLiteral("Invalid use of Null")); }
[[noreturn]] void Mismatch() { throw RuntimeError(errors::TypeMismatch, QStringLiteral("Type mismatch")); }

// Rounding a double outside the 64-bit range is undefined; the run time reports an overflow.
qint64 Rounded(double d)
{
    // The upper bound is exclusive: 2^63 is exact as a double but one more than the largest
    // qint64, while -2^63 still fits. The test is written as a negation so that NaN, which fails
    // both comparisons, also overflows.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        throw RuntimeError(errors::Overflow, QStringLiteral("Overflow"));
    return qRound64(d);
}

} // namespace

Value Value::FromVariant(const QVariant &v)
{
    // A variant that has a type but no value, such as a null Int, becomes Null here; the switch
    // would read it as 0.
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    // Integers of all widths are stored as qint64, so equal numbers compare equal whatever type
    // they arrived in.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::SChar: return qint64(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return v.toDouble();
    case QMetaType::QDate: return v.toDate();
    case QMetaType::QTime: return v.toTime();
    // Storage has no date-with-time type: 2026-01-05 09:00 is kept as 2026-01-05 and the time is
    // dropped. An invalid date becomes Null in the Value constructor.
    case QMetaType::QDateTime: return v.toDateTime().date();
    case QMetaType::QByteArray: return v.toByteArray();
    default: return v.toString();
    }
}

QVariant Value::ToVariant() const
{
    // Null becomes an invalid QVariant; other values keep their stored type, which lets
    // FromVariant restore them.
    return std::visit(Overload{
                          [](std::monostate) { return QVariant(); },
                          [](const auto &x) { return QVariant::fromValue(x); },
                      },
                      v_);
}

QString Value::ToString() const
{
    // Doubles are written with up to 15 significant digits, so 0.1 + 0.2 reads "0.3". Bytes become
    // one character each.
    return std::visit(Overload{
                          [](std::monostate) { return QString(); },
                          [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); },
                          [](qint64 n) { return QString::number(n); },
                          [](double d) { return QString::number(d, 'g', 15); },
                          [](const QString &s) { return s; },
                          [](const QDate &d) { return d.toString(Qt::ISODate); },
                          [](const QTime &t) { return t.toString(QStringLiteral("HH:mm:ss")); },
                          [](const QByteArray &b) { return QString::fromLatin1(b); },
                      },
                      v_);
}

qint64 Value::ToLong() const
{
    // True counts as -1, not 1. The explicit return types are needed where a lambda only throws:
    // its type would otherwise be deduced as void, and std::visit wants one type from all.
    return std::visit(Overload{
                          [](std::monostate) -> qint64 { NullUse(); },
                          [](bool b) -> qint64 { return b ? -1 : 0; },
                          [](qint64 n) { return n; },
                          [](double d) { return Rounded(d); },
                          [](const QString &s) -> qint64 {
                              bool ok = false;
                              // Text is read as a double first, so "2.5" is accepted and rounds to
                              // 3, and "1e300" overflows instead of being a mismatch.
                              const double d = s.trimmed().toDouble(&ok);
                              if (!ok)
                                  Mismatch();
                              return Rounded(d);
                          },
                          [](const auto &) -> qint64 { Mismatch(); },
                      },
                      v_);
}

double Value::ToDouble() const
{
    // Follows the rules of ToLong without the rounding, so there is no range check and 1e300
    // passes through.
    return std::visit(Overload{
                          [](std::monostate) -> double { NullUse(); },
                          [](bool b) -> double { return b ? -1 : 0; },
                          [](qint64 n) { return double(n); },
                          [](double d) { return d; },
                          [](const QString &s) -> double {
                              bool ok = false;
                              const double d = s.trimmed().toDouble(&ok);
                              if (!ok)
                                  Mismatch();
                              return d;
                          },
                          [](const auto &) -> double { Mismatch(); },
                      },
                      v_);
}

bool Value::ToBool() const
{
    if (const auto *s = std::get_if<QString>(&v_)) {
        const QString t = s->trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
    }
    if (const auto *b = std::get_if<bool>(&v_))
        return *b;
    return ToDouble() != 0;
}

QDate Value::ToDate() const
{
    return std::visit(Overload{
                          [](std::monostate) -> QDate { NullUse(); },
                          [](const QDate &d) { return d; },
                          [](const QString &s) -> QDate {
                              // The first ten characters hold the ISO date, so
                              // "2026-01-05T10:00:00" is read as 2026-01-05. The text is not
                              // trimmed: a leading space shifts the date and ends in a mismatch.
                              QDate d = QDate::fromString(s.left(10), Qt::ISODate);
                              if (!d.isValid())
                                  Mismatch();
                              return d;
                          },
                          [](const auto &) -> QDate { Mismatch(); },
                      },
                      v_);
}

QTime Value::ToTime() const
{
    return std::visit(Overload{
                          [](std::monostate) -> QTime { NullUse(); },
                          [](const QTime &t) { return t; },
                          [](const QString &s) -> QTime {
                              // The format must match the whole text, so "14:05" fails with
                              // seconds and is tried again without them.
                              QTime t = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
                              if (!t.isValid())
                                  t = QTime::fromString(s, QStringLiteral("HH:mm"));
                              if (!t.isValid())
                                  Mismatch();
                              return t;
                          },
                          [](const auto &) -> QTime { Mismatch(); },
                      },
                      v_);
}

QByteArray Value::ToBytes() const
{
    // Bytes are returned as stored. Sent through ToString and UTF-8 instead, a byte such as 0xFF
    // would come back as two.
    if (const auto *b = std::get_if<QByteArray>(&v_))
        return *b;
    if (IsNull())
        return {};
    return ToString().toUtf8();
}

} // namespace core
