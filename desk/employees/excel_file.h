#pragma once

#include "platform/core/runtime_error.h"
#include "platform/core/value.h"

#include <QByteArray>
#include <QString>

#include <span>
#include <vector>

namespace desk {

// Writes a one-sheet spreadsheet file in the BIFF2 format record by record:
// a start record, one record per cell, an end record. The cells gather in
// memory and CloseFile writes them to a temporary file beside the target
// and renames it over the target, so the target is either the old file or
// the whole new one; the temporary a write killed before its rename left
// goes at the next write to that target.
//
// Use: OpenFile, any writes, CloseFile. Rows and columns count from 1.
// Errors are run-time errors for the caller's trap: Overflow (6) for a text
// of more than 247 characters or with a character outside Windows-1252, an
// integer outside 0..65535, a row or column beyond 32767 (nothing of that
// cell is written); InvalidUseOfNull for AddRow given Null; the file
// helpers' error when CloseFile cannot write. The file is made owner-only
// (0600).
class ExcelFile {
public:
    // An error of one cell of AddRow, with the cell's column (from 1).
    class CellError : public core::RuntimeError {
    public:
        CellError(const core::RuntimeError &error, int cellColumn) : core::RuntimeError(error), column(cellColumn) {}
        int column;
    };

    // How AddRow writes a value: by what it reads as, or always as text.
    enum class Kind { ByValue, Text };

    void OpenFile(const QString &fileName);
    void CloseFile();

    // Text is written in Windows-1252, one byte a character.
    void EWriteString(int row, int column, const QString &value);
    void EWriteInteger(int row, int column, long value);
    void EWriteNumber(int row, int column, double value);

    // Advances the row counter and writes the values as that row, column 1
    // on: ByValue writes a value that reads as a number as a number cell, a
    // date as its day serial (days since 30 Dec 1899, halves to the even
    // day), anything else as text; Text always writes text. kinds may be
    // shorter than values (the rest are ByValue). A cell's error is raised
    // as a CellError, and leaves nothing of the row: the row counter goes
    // back, so the next row written takes its place.
    void AddRow(const std::vector<core::Value> &values, std::span<const Kind> kinds = {});

    // The bytes written so far (for tests).
    const QByteArray &Bytes() const { return bytes_; }

private:
    void CellHeader(quint16 record, quint16 length, int row, int column);
    void AddCell(int column, const core::Value &value, Kind kind);

    QString fileName_;
    QByteArray bytes_;
    int rowCounter_ = 0;
};

// Whether text reads as a number under the desk's number rules (blanks
// around it, a sign, digits with "," between thousands, one ".", an
// exponent), and its value.
std::optional<double> NumberOf(const QString &text);

// The day serial of a date text ("17/12/2026", "17 Dec 2026", "2026-12-17",
// each optionally followed by a time "13:05[:09]"), rounded to the day with
// halves to the even one.
std::optional<qint64> DaySerialOf(const QString &text);

} // namespace desk
