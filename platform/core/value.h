#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>
#include <variant>

namespace core {

// A value that may be Null, as a database field or a late-bound argument holds it.
// Readers that want text get "" for Null; numeric and date readers raise
// "Invalid use of Null" so that a missing value is never mistaken for zero.
class Value {
public:
    using Storage = std::variant<std::monostate, bool, qint64, double, QString, QDate, QTime, QByteArray>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : v_(v) {}
    Value(int v) : v_(qint64(v)) {}
    Value(long v) : v_(qint64(v)) {}
    Value(qint64 v) : v_(v) {}
    Value(double v) : v_(v) {}
    Value(const QString &v) : v_(v) {}
    Value(const char *v) : v_(QString::fromUtf8(v)) {}
    Value(const QDate &v) : v_(v.isValid() ? Storage(v) : Storage()) {}
    Value(const QTime &v) : v_(v.isValid() ? Storage(v) : Storage()) {}
    Value(const QByteArray &v) : v_(v) {}

    static Value FromVariant(const QVariant &v);
    QVariant ToVariant() const;

    bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
    bool IsText() const { return std::holds_alternative<QString>(v_); }
    bool IsNumber() const
    {
        return std::holds_alternative<qint64>(v_) || std::holds_alternative<double>(v_) ||
               std::holds_alternative<bool>(v_);
    }

    // Null reads as "".
    QString ToString() const;
    // Null raises InvalidUseOfNull; text that is not a number raises TypeMismatch.
    qint64 ToLong() const;
    double ToDouble() const;
    // Any non-zero number is True; "True"/"False" and numeric text convert too.
    bool ToBool() const;
    QDate ToDate() const;
    QTime ToTime() const;
    QByteArray ToBytes() const;

    const Storage &storage() const { return v_; }
    bool operator==(const Value &o) const { return v_ == o.v_; }

private:
    Storage v_;
};

} // namespace core
