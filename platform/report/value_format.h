#pragma once

#include "platform/core/value.h"

#include <QDateTime>
#include <QString>

// Ownership: values in, values out; nothing is kept between calls.

namespace report {

// The text a text box prints for `value` under its data format.
// Null prints as "". An empty format gives the value's default text form:
// dates in the short date form, times in the long time form, anything else
// as core::Value reads it. Date formats "dd/MM/yyyy" and "dd mmm yyyy", time
// formats "h:nn AM/PM" and "HH:MM AMPM" also read ISO date or time text;
// number formats are made of "0", "#", one "," for thousands and one "."
// ("#,##0.00"). Any other format raises core::RuntimeError
// (InvalidProcedureCall).
QString FormatValue(const core::Value &value, const QString &format);

// What the page codes of a label caption stand for.
struct PageContext {
    QDateTime now;
    int page = 1;
    int pages = 1; // 0: not known yet
};

// `caption` with its page codes replaced: "%d" short date, "%D" long date,
// "%t" short time, "%T" long time, "%p" page number, "%P" total pages ("?" while not known),
// "%%" a percent sign. Any other "%" stays as written.
QString ExpandPageCodes(const QString &caption, const PageContext &context);
bool HasPageCodes(const QString &caption);

} // namespace report
