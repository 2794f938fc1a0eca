#pragma once

// For tests: converting files with the office suite run headless, to check
// our files against a spreadsheet program and to make workbooks of the later
// formats. Each call runs one office process with a profile of its own in a
// temporary folder; tests that use it take the CTest lock "libreoffice".

#include <QString>

namespace spreadsheet::testing {

// Whether the office suite is installed.
bool OfficeAvailable();

// Converts input into outDir to the format of an extension ("xls" for the
// later workbook format, "csv" for text), reading it with infilter when
// given. Returns the path of the file made, "" when the
// conversion failed.
QString Convert(const QString &input, const QString &filter, const QString &outDir, const QString &infilter = {});

} // namespace spreadsheet::testing
