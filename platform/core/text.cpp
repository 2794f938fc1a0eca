/*
 * Cuts and trims text with 1-based positions and run-time errors on top of QString, which counts
 * from 0 and raises none. The argument checks come before the QString calls.
 */
#include "platform/core/text.h"

#include "platform/core/runtime_error.h"

namespace core {

namespace {

[[noreturn]] void InvalidCall()
{
    throw RuntimeError(errors::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
}

qsizetype LeadingSpaces(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == u' ')
        ++i;
    return i;
}

qsizetype TrailingSpaces(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(s.size() - 1 - i) == u' ')
        ++i;
    return i;
}

} // namespace

QString LTrim(const QString &s) { return s.mid(LeadingSpaces(s)); }

QString RTrim(const QString &s) { return s.left(s.size() - TrailingSpaces(s)); }

QString Trim(const QString &s) { return LTrim(RTrim(s)); }

QString Left(const QString &s, qsizetype n)
{
    // QString::left takes a negative n as the whole text, so it must be refused first.
    if (n < 0)
        InvalidCall();
    return s.left(n);
}

QString Right(const QString &s, qsizetype n)
{
    if (n < 0)
        InvalidCall();
    return s.right(n);
}

QString Mid(const QString &s, qsizetype start, qsizetype length)
{
    if (start < 1)
        InvalidCall();
    if (start > s.size())
        return {};
    // Mid("abcdef", 3, 2) becomes s.mid(2, 2), which is "cd".
    return length < 0 ? s.mid(start - 1) : s.mid(start - 1, length);
}

} // namespace core
