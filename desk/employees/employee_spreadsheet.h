#pragma once

// The whole Employee table to and from a spreadsheet file in the program's
// folder: the export writes employeeExport.xls, the import reads the sheet
// "employee" of employee.xls. Both work on the table directly.

#include <QString>

namespace spreadsheet {
class Table;
}

namespace db {
class Connection;
}

namespace desk {

QString ExportFilePath();
QString ImportFilePath();

// Writes every employee, under a header row of the eight column names, to
// path (replaced only once the file is complete). The number, badge and
// telephone columns are text cells, so "00123" stays; an empty value is an
// empty text. False, writing nothing, when there are no employees. Raises
// the writer's and the database's run-time errors, a cell's naming the
// employee's number and the column; the file is then left as it was.
bool ExportEmployees(db::Connection &connection, const QString &path);

// The sheet "employee" of the workbook at path. Raises the reader's errors
// (spreadsheet/workbook.h) for a missing file or sheet and for a file that
// is no readable workbook.
spreadsheet::Table ReadEmployeeSheet(const QString &path);

// Adds the sheet's employees that are new and updates those whose number
// exists, in one transaction: any error leaves the table as it was. A row
// with an empty number is skipped. The sheet's columns are found by name in
// any letter case; a sheet with rows but without one of the eight columns
// raises ItemNotFound (3265).
void ImportEmployees(db::Connection &connection, const spreadsheet::Table &sheet);

} // namespace desk
