#pragma once

#include <QString>

// Stored user passwords: Argon2id with a fresh random salt and a work factor.
// The hashed text starts with "$argon2id$" (a method tag that is never a
// decimal digit) and carries the parameters, salt and digest, so the stored
// value alone checks a password. Passwords are hashed as UTF-8.
namespace crypto {

// The hashed form of password; a fresh salt every call. Raises
// core::RuntimeError when the machine cannot give the memory the hash needs.
QString HashPassword(const QString &password);

// Whether typed is the password stored was made from. Any malformed stored
// value (not a hash, damaged, or with a work factor beyond what this system
// ever writes) simply does not match; it never raises.
bool VerifyPassword(const QString &typed, const QString &stored);

} // namespace crypto
