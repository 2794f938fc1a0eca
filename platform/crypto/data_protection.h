#pragma once

#include <QString>

// Protection of stored secrets (the mail server password) under a key kept
// for the machine, so that every desk user on the machine can read them back
// and a copy of the database alone reveals nothing.
//
// The key is 32 random bytes in a file beside the program's settings,
// calvane.key in core::ProgramFolder(), or at the path the environment
// variable CALVANE_MACHINE_KEY names. It is made on first use with mode 0640
// whatever the umask (its owner writes it; its group, the desk users', reads
// it; a folder made for it gets 0750). A key file that its group or others
// can write, that others can read, or that belongs to a user other than root
// and the one running is refused (PathFileAccess): not used and not replaced.
//
// A protected value is "dp1:" followed by the base64 of nonce, tag and
// ciphertext (XSalsa20-Poly1305); a text of n UTF-8 bytes takes
// 4 + 4 * ceil((40 + n) / 3) characters.
namespace crypto {

// The protected form of text; a fresh nonce every call. Raises
// core::RuntimeError when the key file cannot be made or read.
QString ProtectText(const QString &text);

// The text a protected value was made from. A value without the "dp1:" tag
// (plain text stored before protection) comes back unchanged. A tagged value
// that is damaged or was made under another key raises core::RuntimeError
// (errors::BadData), as does a missing or unreadable key file.
QString UnprotectText(const QString &stored);

// Whether stored carries the protected form's tag.
bool IsProtected(const QString &stored);

} // namespace crypto
