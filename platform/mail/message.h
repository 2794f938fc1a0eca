#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// One plain-text mail to one recipient, as the desk sends its notices.
namespace mail {

struct Message {
    QString senderName;
    QString senderAddress;
    QString recipient;
    QString subject;
    QString body; // UTF-8 on the wire; line breaks become CRLF
};

// Whether text is one bare mail address: a local part, one "@" and a domain,
// none of them empty, with no blank, control character (CR and LF among
// them), comma, semicolon, quote, backslash, bracket of any kind or "=?"
// (the start of an encoded word, which a decoding reader would turn into a
// line break and a second header), so that it cannot name a second
// recipient or break out of a header or an SMTP command.
bool IsOneAddress(const QString &text);

// The first character of text that no header may hold, named for the one
// who typed it: "TAB (U+0009)", "LF (U+000A)", "NEL (U+0085)", "LINE
// SEPARATOR (U+2028)", "U+001B" ...; "" when text fits a header. A line
// break of any kind (CR, LF, U+0085, U+2028, U+2029) or another control
// character (NUL, TAB, ESC ...) would end the header or read as something
// else.
QString ForbiddenInHeader(const QString &text);

// The message text: From (sender name and address), To, Subject, Date,
// Message-ID, MIME-Version and a base64 UTF-8 body, lines ending in CRLF.
// The sender name and subject go as encoded words when they are not plain
// ASCII or hold "=?", cut only between characters and, in the name, with its
// plain words bare, so that a decoding reader finds in them exactly the text
// given (no line break or control character: those are refused,
// ForbiddenInHeader). `date` gives the Date header with its offset from UTC; `uniquePart`
// goes before the "@" of the Message-ID. Raises core::RuntimeError
// (InvalidProcedureCall) when the sender or recipient is not one address or a
// header value holds a line break of any kind (CR, LF, U+0085, U+2028,
// U+2029) or another control character (NUL, tab ...).
QByteArray BuildMessage(const Message &message, const QDateTime &date, const QString &uniquePart);

// The Date header's form, in English whatever the locale:
// "Sat, 19 Dec 2026 10:56:01 +0800".
QByteArray FormatMailDate(const QDateTime &date);

} // namespace mail
