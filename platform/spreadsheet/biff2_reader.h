#pragma once

#include "platform/core/value.h"

#include <QByteArray>
#include <map>
#include <optional>

// The cell records of a BIFF2 worksheet stream, read by hand: FreeXL refuses
// such a file when it has text cells but no CODEPAGE record, which is how
// the desk's own export writes it.
namespace spreadsheet {

// Cells by row, then column, both from 0. Text is read in the code page the
// stream's CODEPAGE record declares, Windows-1252 without one.
using Cells = std::map<int, std::map<int, core::Value>>;

// A number cell's value: a whole number as an integer (qint64), so that it
// shows without a fraction or an exponent; Null for one that is not finite.
core::Value NumberCell(double value);

// True when bytes begin with a BIFF2 start-of-file record.
bool IsBiff2(const QByteArray &bytes);

// The cells of a BIFF2 stream up to its end-of-file record (or the end of
// the bytes). Null when the stream does not start with a BIFF2 start
// record, a record runs past the end or is too short for its kind, or the
// code page declared is one this reader cannot decode.
// Records this reader does not know are skipped.
std::optional<Cells> ReadBiff2(const QByteArray &bytes);

} // namespace spreadsheet
