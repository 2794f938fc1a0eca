#pragma once

#include <QString>

namespace core {

// Trimming removes spaces only (not tabs or line breaks), as the desk's run time does.
QString Trim(const QString &s);
QString LTrim(const QString &s);
QString RTrim(const QString &s);

// The first / last n characters; the whole text when it is shorter.
// A negative n raises InvalidProcedureCall.
QString Left(const QString &s, qsizetype n);
QString Right(const QString &s, qsizetype n);

// Up to length characters from the 1-based position start (to the end when
// length is negative); "" when start lies beyond the text. start < 1 raises
// InvalidProcedureCall.
QString Mid(const QString &s, qsizetype start, qsizetype length = -1);

} // namespace core
