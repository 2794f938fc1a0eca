#pragma once

#include <QString>

// The one length limit of a password, wherever one is set (calvane-db, the
// accounts window) or typed (the login box). A password longer than this
// is refused where it is set, never cut short, so every password that was
// taken can be typed whole at the login.
namespace crypto {

// In characters. The digit form that older databases store takes three
// digits a character and fitted a column of 30.
inline constexpr int LongestPassword = 10;

inline bool PasswordTooLong(const QString &password) { return password.size() > LongestPassword; }

// The sentence that names the limit, for every refusal of a longer password.
inline QString PasswordLimitText()
{
    return QStringLiteral("A password has at most %1 characters.").arg(LongestPassword);
}

} // namespace crypto
