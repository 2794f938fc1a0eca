#pragma once

#include "core/value.h"

#include <QByteArray>
#include <map>
#include <optional>

// The cell records of a BIFF2 worksheet stream, read by hand: FreeXL refuses
// such a file when it has text cells but no CODEPAGE record, which is how
// the desk's own export writes it.
namespace spreadsheet {

// Cells by row, then column, both from 0. Text is read as Windows-1252.
using Cells = std::map<int, std::map<int, core::Value>>;

// True when bytes begin with a BIFF2 start-of-file record.
bool IsBiff2(const QByteArray &bytes);

// The cells of a BIFF2 stream up to its end-of-file record (or the end of
// the bytes). Null when the stream does not start with a BIFF2 start
// record or a record runs past the end or is too short for its kind.
// Records this reader does not know are skipped.
std::optional<Cells> ReadBiff2(const QByteArray &bytes);

} // namespace spreadsheet
