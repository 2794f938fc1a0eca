#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// The single-byte ANSI code page of the desk machines (Windows-1252).
// Codes 0x00-0x7F and 0xA0-0xFF are the same as Unicode; 0x80-0x9F hold the
// typographic characters, and the five codes the code page leaves unassigned
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) pass through as the control characters of
// the same number, so every byte converts to text and back unchanged.
namespace core {

// The code of a character; a character the code page lacks gives '?' (63).
int AnsiCode(QChar c);
// The character with code 0-255; any other code raises InvalidProcedureCall.
QChar AnsiChar(int code);

// Text to bytes (one byte per character; each character the code page lacks,
// a surrogate pair counting as one, becomes '?') and back.
QByteArray ToAnsi(const QString &s);
QString FromAnsi(const QByteArray &bytes);

// The first character of s that the code page lacks (a surrogate pair whole),
// or "" when all of s fits. Text the desk stores in the code page is checked
// with this where it comes in, so that no letter becomes '?' without a word.
QString FirstNotInAnsi(const QString &s);

// What the desk says of such a letter, naming the limit:
// "The letter "Ł" cannot be stored: the desk keeps text in Windows-1252
// (Western European letters) only."
QString NotInAnsiMessage(const QString &letter);

} // namespace core
