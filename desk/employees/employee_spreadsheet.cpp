/*
 * Moves employees between the table and a spreadsheet through one list of eight columns, which
 * gives both directions their names, their order and their cell kinds. The export reads all
 * employees, writes a header and then row by row, and collects those the file cannot hold. The
 * import finds the columns by name, checks each row before it writes it, and inserts or updates
 * within one transaction. Both return what they left out as texts for the user, while other errors
 * pass to the caller.
 */
#include "desk/employees/employee_spreadsheet.h"

#include "desk/employees/employee_number.h"
#include "desk/employees/excel_file.h"
#include "desk/records/employee_records.h"

#include "desk/base/own_transaction.h"

#include "platform/core/codepage.h"
#include "platform/core/program_folder.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/lost_outcome.h"
#include "platform/db/recordset.h"
#include "platform/spreadsheet/workbook.h"

#include <algorithm>
#include <array>

namespace desk {

namespace {

// The spreadsheet's columns, in file order, and the table's.
// The export writes the name, the number and the e-mail as stored (the
// number is the key the import finds the employee by), the others trimmed.
struct SheetColumn {
    const char *sheet;
    const char *table;
    ExcelFile::Kind kind;
    bool trimmed;
};
// The positions matter beyond the file: the export takes the number from values[2], and the import
// reads each field by its index here (0 the badge, 1 the name, 2 the number). A column moved or
// added needs those places changed too.
constexpr std::array<SheetColumn, 8> Columns{{
    {"badgeNo", "empBadge", ExcelFile::Kind::Text, true},
    {"empName", "empName", ExcelFile::Kind::ByValue, false},
    {"empNo", "empNo", ExcelFile::Kind::Text, false},
    {"empDept", "empDept", ExcelFile::Kind::ByValue, true},
    {"empEmail", "empEmail", ExcelFile::Kind::ByValue, false},
    {"empHP", "empHP", ExcelFile::Kind::Text, true},
    {"empPhone", "empPhone", ExcelFile::Kind::Text, true},
    {"empVehicleNo", "empVehicleNo", ExcelFile::Kind::ByValue, true},
}};

} // namespace

QString ExportFilePath() { return core::ProgramFile(QStringLiteral("employeeExport.xls")); }

QString ImportFilePath() { return core::ProgramFile(QStringLiteral("employee.xls")); }

EmployeeExport ExportEmployees(db::Connection &connection, const QString &path)
{
    db::Recordset rs;
    records::OpenEveryEmployee(rs, connection);
    // Leaves before the file is opened, so an earlier export at path stays and the result says
    // that nothing was written.
    if (rs.Eof())
        return {};
    std::array<ExcelFile::Kind, Columns.size()> kinds;
    std::vector<core::Value> header;
    std::array<int, Columns.size()> fields;
    for (size_t i = 0; i < Columns.size(); ++i) {
        kinds[i] = Columns[i].kind;
        header.emplace_back(QLatin1String(Columns[i].sheet));
        // The table's fields are looked up by name once, so the order of the query's columns does
        // not matter.
        fields[i] = rs.FieldIndex(QLatin1String(Columns[i].table));
    }
    ExcelFile file;
    file.OpenFile(path);
    // The header is text in every column, whatever kind the column's values have.
    file.AddRow(header,
                std::array{ExcelFile::Kind::Text, ExcelFile::Kind::Text, ExcelFile::Kind::Text, ExcelFile::Kind::Text,
                           ExcelFile::Kind::Text, ExcelFile::Kind::Text, ExcelFile::Kind::Text, ExcelFile::Kind::Text});
    EmployeeExport result{true, {}};
    for (qint64 row = 0; row < rs.RecordCount(); ++row) {
        std::vector<core::Value> values;
        for (size_t i = 0; i < Columns.size(); ++i) {
            const QString value = rs.ValueAt(row, fields[i]).ToString();
            values.emplace_back(Columns[i].trimmed ? core::Trim(value) : value);
        }
        // Only a value that does not fit a cell is caught, and it costs just this employee.
        // CellError counts columns from 1: a bad name is column 2, so Columns[1] names it. Any
        // other error ends the export before CloseFile.
        try {
            file.AddRow(values, kinds);
        } catch (const ExcelFile::CellError &e) {
            // Named, so that it can be mended; the others go on.
            result.leftOut << QStringLiteral("%1, column %2: %3")
                                  .arg(values[2].ToString(), QLatin1String(Columns[size_t(e.column - 1)].sheet),
                                       e.Description());
        }
    }
    // Comes after the last row, because the file at path is replaced only when the new one is
    // complete.
    file.CloseFile();
    return result;
}

spreadsheet::Table ReadEmployeeSheet(const QString &path)
{
    return spreadsheet::ReadSheet(path, QStringLiteral("employee"));
}

QStringList ImportEmployees(db::Connection &connection, const spreadsheet::Table &sheet)
{
    std::array<int, Columns.size()> at;
    for (size_t i = 0; i < Columns.size(); ++i) {
        // A missing column gives a negative index. That is an error only if there are rows, since
        // without rows no index is used.
        at[i] = sheet.Column(QLatin1String(Columns[i].sheet));
        if (at[i] < 0 && !sheet.rows.empty())
            throw core::RuntimeError(db::errors::ItemNotFound,
                                     QStringLiteral("Item cannot be found in the collection corresponding to the "
                                                    "requested name or ordinal. (%1)")
                                         .arg(QLatin1String(Columns[i].sheet)));
    }
    // Both lists stand outside the import step: the caller gets the refused rows, and the look-up
    // after a lost COMMIT needs the written ones when the transaction is already over.
    QStringList refused;
    std::vector<records::EmployeeRecord> written;
    const auto import = [&] {
        // An error in any row leaves this scope before Commit, which undoes the rows already
        // written.
        OwnTransaction transaction(connection);
        for (size_t r = 0; r < sheet.rows.size(); ++r) {
            const std::vector<core::Value> &row = sheet.rows[r];
            // An empty cell is an empty text, never Null.
            const auto read = [&](size_t column) { return row[size_t(at[column])].ToString() + QLatin1String(""); };
            const QString number = read(2);
            if (number.isEmpty())
                continue;
            // What a typed box refuses is not taken from a sheet either: it
            // could be neither exported nor saved again unchanged, and a
            // number Employee Profile refuses or trims could be neither
            // edited nor deleted there.
            const auto refuse = [&](const char *column, const QString &why) {
                // The first data row has r = 0 and is row 2 of the sheet, below the header.
                refused << QStringLiteral("row %1 (employee %2, column %3): %4")
                               .arg(qsizetype(r) + 2)
                               .arg(number, QLatin1String(column), why);
            };
            // The number is checked first and each refusal ends the row, so a row is named once,
            // with one reason.
            if (const QString why = EmployeeNumberProblem(number); !why.isEmpty()) {
                refuse(Columns[2].sheet, why);
                continue;
            }
            // Finds the first unfit column in the order of Columns, not of the sheet. The index
            // that read needs is the element's distance from the start of the array.
            const auto unkept = std::find_if(Columns.begin(), Columns.end(), [&](const SheetColumn &column) {
                return !core::FirstNotInAnsi(read(size_t(&column - Columns.data()))).isEmpty();
            });
            if (unkept != Columns.end()) {
                refuse(unkept->sheet,
                       core::NotInAnsiMessage(core::FirstNotInAnsi(read(size_t(unkept - Columns.begin())))));
                continue;
            }
            // The record is filled by position and takes the name before the badge, hence read(1)
            // ahead of read(0). The number alone stays untrimmed: as the key it must match the
            // stored one, such as "E2 ".
            records::EmployeeRecord employee{number,
                                             core::Trim(read(1)),
                                             core::Trim(read(0)),
                                             core::Trim(read(3)),
                                             core::Trim(read(4)),
                                             core::Trim(read(5)),
                                             core::Trim(read(6)),
                                             core::Trim(read(7))};
            // A new employee gets the trimmed name, a known one the name with its blanks: " New
            // Name " stays so on an update, while " Cy " is inserted as "Cy".
            if (records::EmployeeExists(connection, number)) {
                employee.empName = read(1); // an update keeps the name as read
                records::UpdateEmployee(connection, employee);
            } else {
                records::InsertEmployee(connection, employee);
            }
            // Noted after the choice above, so that the record holds the name exactly as it was
            // written and the look-up compares the right text.
            written.push_back(employee);
        }
        transaction.Commit();
        return true;
    };
    // An import whose outcome was lost looks every employee it wrote up.
    const auto stored = [&] {
        // With nothing written this is true, as there is nothing the server could have lost.
        return std::all_of(written.begin(), written.end(), [&](const records::EmployeeRecord &employee) {
            return records::EmployeeHolds(connection, employee);
        });
    };
    db::SavedOrLookedUp(import, stored, QStringLiteral("employees of the sheet"), true);
    return refused;
}

} // namespace desk
