#pragma once

// The time clock's record layout and the parse of one record. The clock's
// own software keeps the layout in its format file, per communication port,
// and marks the port in use in its communication file.

#include "desk/employees/clock_record.h"

#include <QString>

#include <vector>

namespace desk {

// The layout of the active port, or what is wrong with the files.
struct ClockFormat {
    std::vector<TimeField> fields;
    QString error; // "" when the layout is usable
};

// The active port: the first of sections COM1 to COM14 of the
// communication file whose "Active" is "1"; 15 when none is.
int ActivePort(const QString &commFile);

// The layout of section "Format<port>" of the format file for the active
// port of commFile. Refused, with one message saying why: a file or
// section without "SaveFormat", a width that is not a whole number from 0
// to 32767, two fields whose values would be kept under one name.
ClockFormat getFileFormat(const QString &commFile, const QString &formatFile);

} // namespace desk
