/*
 * Converts text to Windows-1252 bytes and back through the High table, which covers the codes
 * 0x80-0x9F where the code page and Unicode differ. ToAnsi does not fail on a letter that has no
 * code: AnsiCode turns it into a question mark. Callers that must not lose text can ask
 * FirstNotInAnsi for the first such letter and build the user's message with NotInAnsiMessage.
 */
#include "platform/core/codepage.h"

#include "platform/core/runtime_error.h"

#include <array>

namespace core {

namespace {

constexpr char16_t QuestionMark = u'?';

// 0x80-0x9F; an unassigned code maps to the control character of its number.
constexpr std::array<char16_t, 32> High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

} // namespace

int AnsiCode(QChar c)
{
    const char16_t u = c.unicode();
    // Outside 0x80-0x9F the code equals the Unicode value. The euro sign U+20AC is High[0] and
    // gives 0x80.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (std::size_t i = 0; i < High.size(); ++i) {
        if (High[i] == u)
            return int(0x80 + i);
    }
    return QuestionMark;
}

QChar AnsiChar(int code)
{
    if (code < 0 || code > 0xFF)
        throw RuntimeError(errors::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    if (code >= 0x80 && code < 0xA0)
        return QChar(High[std::size_t(code - 0x80)]);
    return QChar(char16_t(code));
}

QByteArray ToAnsi(const QString &s)
{
    QByteArray out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // A surrogate pair is one letter, so its second half is skipped and the pair becomes a
        // single '?'.
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            ++i;
        out.append(char(AnsiCode(c)));
    }
    return out;
}

QString FromAnsi(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    // Where char is signed, byte 0x80 would arrive as -128 and AnsiChar would throw, hence the
    // cast.
    for (const char b : bytes)
        out.append(AnsiChar(static_cast<unsigned char>(b)));
    return out;
}

QString FirstNotInAnsi(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            return s.mid(i, 2);
        // '?' itself fits; anything else that maps to it does not.
        if (c != u'?' && AnsiCode(c) == QuestionMark)
            return QString(c);
    }
    return {};
}

QString NotInAnsiMessage(const QString &letter)
{
    return QStringLiteral("The letter \"%1\" cannot be stored: the desk keeps text in Windows-1252 (Western "
                          "European letters) only.")
        .arg(letter);
}

} // namespace core
