#pragma once

// The whole Employee table to and from a spreadsheet file in the program's
// folder: the export writes employeeExport.xls, the import reads the sheet
// "employee" of employee.xls. Both work on the table directly.

#include <QString>
#include <QStringList>

namespace spreadsheet {
class Table;
}

namespace db {
class Connection;
}

namespace desk {

QString ExportFilePath();
QString ImportFilePath();

// What an export did: whether it wrote the file (not when there are no
// employees), and each employee it left out because the file cannot hold
// one of the values, as "P01, column empName: <why>".
struct [[nodiscard]] EmployeeExport {
    bool written = false;
    QStringList leftOut;
};

// Writes every employee that the file can hold whole, under a header row of
// the eight column names, to path (replaced only once the file is
// complete); an employee with a value it cannot hold (a letter outside
// Windows-1252, a text past a cell's 247 characters) is left out and named,
// so that no one row stops the export for every other. The number, badge
// and telephone columns are text cells, so "00123" stays; an empty value is
// an empty text. Nothing is written when there are no employees. Raises the
// writer's and the database's run-time errors; the file is then left as it
// was.
EmployeeExport ExportEmployees(db::Connection &connection, const QString &path);

// The sheet "employee" of the workbook at path. Raises the reader's errors
// (spreadsheet/workbook.h) for a missing file or sheet and for a file that
// is no readable workbook.
spreadsheet::Table ReadEmployeeSheet(const QString &path);

// Adds the sheet's employees that are new and updates those whose number
// exists, in one transaction: any error leaves the table as it was. A row
// with an empty number is skipped. A row with a letter the desk cannot keep
// (outside Windows-1252, as every box that takes an employee refuses it) is
// not taken, and named in the result as "row 3 (employee P01, column
// empName): <why>", the sheet's rows counted from its header row as 1. The
// sheet's columns are found by name in any letter case; a sheet with rows
// but without one of the eight columns raises ItemNotFound (3265). An
// import whose COMMIT lost its answer looks every employee it wrote up and
// returns as done when the server kept them.
[[nodiscard]] QStringList ImportEmployees(db::Connection &connection, const spreadsheet::Table &sheet);

} // namespace desk
