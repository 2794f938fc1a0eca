#pragma once

#include "platform/core/value.h"

#include <QString>
#include <QStringList>
#include <vector>

// Reading workbooks: one sheet of a spreadsheet file as a table whose first
// row names the columns. Worksheet files of the oldest format (BIFF2) are
// read by our own reader (biff2_reader.h); every later one, BIFF3 to BIFF8,
// through FreeXL.
namespace spreadsheet {

// The rows of a sheet under its header row. A cell reads as Null (empty),
// a whole number (qint64, so it shows without ".0"), any other number
// (double) or text. Rows without any cell are left out; every row has one
// value per column.
class Table {
public:
    QStringList columns;
    std::vector<std::vector<core::Value>> rows;

    // The index of the column named name in any letter case, or -1.
    int Column(const QString &name) const;
};

// Reads the sheet named sheetName (any letter case) of the workbook at path.
// A worksheet file of BIFF2 to BIFF4 holds one sheet, named after the file's
// stem, as the spreadsheet driver names it.
//
// Raises core::RuntimeError, as the spreadsheet driver reports:
// - core::errors::ErrorsOccurred (0x80040E37) when there is no such file (or
//   a folder, a device or a pipe there, which is never read: the
//   description says which), the description naming the path, or the
//   workbook has no sheet of that name;
// - core::errors::Unspecified (0x80004005) for a file that is not a
//   readable workbook: another kind of file, a damaged or an encrypted one,
//   or one larger than 256 MiB.
Table ReadSheet(const QString &path, const QString &sheetName);

} // namespace spreadsheet
