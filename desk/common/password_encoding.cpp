/*
 * Converts password text to a digit string and back, and checks a typed password against a stored
 * value. PasswordMatches lets IsHashedForm choose between verifying a hash and encoding the typed
 * text again to compare digits, so it never needs DecodePassword.
 */
#include "desk/common/password_encoding.h"

#include "platform/core/codepage.h"
#include "platform/core/runtime_error.h"
#include "platform/crypto/password_hash.h"

#include <cmath>

namespace desk {

QString EncodePassword(const QString &text)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        int code = core::AnsiCode(text.at(i));
        if (i == 2)
            code *= 3;
        QString digits = QString::number(code);
        // Adds one zero at most: 97 becomes "097", but 9 becomes "09".
        if (digits.size() < 3)
            digits.prepend(QLatin1Char('0'));
        result += digits;
    }
    return result;
}

QString DecodePassword(const QString &code)
{
    QString result;
    for (qsizetype i = 0; i < code.size(); i += 3) {
        bool ok = false;
        double number = code.mid(i, 3).toDouble(&ok);
        if (!ok)
            throw core::RuntimeError(core::errors::TypeMismatch, QStringLiteral("Type mismatch"));
        // Offset 6 is the third group, the tripled one: 297 / 3 = 99, which is "c".
        if (i == 6)
            number /= 3;
        result += core::AnsiChar(int(std::lround(number)));
    }
    return result;
}

QString HashPassword(const QString &text) { return crypto::HashPassword(text); }

bool IsHashedForm(const QString &stored)
{
    for (const QChar c : stored)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return true;
    // An empty value also ends here and is compared as digits.
    return false;
}

bool PasswordMatches(const QString &typed, const core::Value &stored)
{
    const QString value = stored.ToString();
    if (IsHashedForm(value))
        return crypto::VerifyPassword(typed, value);
    return EncodePassword(typed) == value;
}

} // namespace desk
