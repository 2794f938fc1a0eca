#pragma once

#include <QString>

namespace schema {

// Name of the environment variable that gives the administrator password.
inline constexpr char AdminPasswordVariable[] = "CALVANE_ADMIN_PASSWORD";

// The password of the delivered ADMIN account. There is no built-in one: it is
// the first line of passwordFile when that is given, otherwise the value of
// CALVANE_ADMIN_PASSWORD. Raises core::RuntimeError when the file cannot be
// read, its first line is longer than 1024 bytes (only that much is read),
// neither source gives a non-empty password, or the password is longer than
// a password may be (crypto::LongestPassword).
QString AdminPassword(const QString &passwordFile);

} // namespace schema
