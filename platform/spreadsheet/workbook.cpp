/*
 * Reads one sheet of a workbook into a Table by two routes that meet in a sparse map of cells.
 * ReadSheet opens the path once and stays with that descriptor, whose first four bytes decide
 * whether ReadBiff2 or FreeXL does the parsing. Both routes end in MakeTable, which turns the map
 * into column names and rows of equal width. Failures leave as core::RuntimeError, and the guards
 * on the descriptor and the FreeXL handle release both on the way out.
 */
#include "platform/spreadsheet/workbook.h"

#include "platform/spreadsheet/biff2_reader.h"

#include "platform/core/outside_file.h"
#include "platform/core/runtime_error.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <freexl.h>

#include <cmath>
#include <memory>
#include <unistd.h>

namespace spreadsheet {

namespace {

// Larger than any workbook of employees the import is meant for; a file past
// it is not read.
constexpr std::size_t LargestWorkbook = 256 << 20;

[[noreturn]] void NoSuchSheet(const QString &name)
{
    throw core::RuntimeError(core::errors::ErrorsOccurred,
                             QStringLiteral("The workbook has no sheet named '%1'.").arg(name));
}

// No workbook file at the path: the driver's error for a missing table,
// telling which path and what is there instead.
[[noreturn]] void NoSuchFile(const QString &path, const core::OutsideFile &file)
{
    throw core::RuntimeError(core::errors::ErrorsOccurred,
                             file.kind == core::OutsideFileKind::Missing
                                 ? QStringLiteral("The workbook file '%1' does not exist.").arg(path)
                                 : QStringLiteral("'%1' %2, not a workbook file.")
                                       .arg(path, file.kind == core::OutsideFileKind::Folder
                                                      ? QStringLiteral("is a folder")
                                                      : QStringLiteral("is a device or a pipe")));
}

// Does not return, so callers can go on after a plain call as if the check had passed, as
// ReadSheet does when it dereferences its cells.
[[noreturn]] void NotAWorkbook()
{
    throw core::RuntimeError(core::errors::Unspecified,
                             QStringLiteral("External table is not in the expected format."));
}

// The header row's texts, then one row per later row that has a cell.
Table MakeTable(const Cells &cells)
{
    Table table;
    // Without a cell in row 0 there are no columns to put values under, so the table stays empty
    // even if later rows have cells.
    const auto header = cells.find(0);
    if (header == cells.end())
        return table;
    // The last header cell sets the width, and gaps before it get an empty name: header cells in
    // columns 0 and 2 give three columns, the middle one named "".
    int width = header->second.empty() ? 0 : header->second.rbegin()->first + 1;
    for (int column = 0; column < width; ++column) {
        const auto it = header->second.find(column);
        table.columns << (it == header->second.end() ? QString() : it->second.ToString());
    }
    // The map is ordered by row number, so what follows the header is the rest of the sheet from
    // top to bottom.
    for (auto row = std::next(header); row != cells.end(); ++row) {
        std::vector<core::Value> values(static_cast<size_t>(width));
        bool any = false;
        for (const auto &[column, value] : row->second) {
            if (column < width) {
                values[size_t(column)] = value;
                // A blank BIFF2 cell is in the map as Null, so having an entry is not enough: a
                // row counts once it has a value under the header.
                any = any || !value.IsNull();
            }
        }
        if (any)
            table.rows.push_back(std::move(values));
    }
    return table;
}

struct FreeXlClose {
    void operator()(const void *handle) const { freexl_close(handle); }
};
using FreeXlHandle = std::unique_ptr<const void, FreeXlClose>;

core::Value CellValue(const FreeXL_CellValue &cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT: return core::Value(qint64(cell.value.int_value));
    case FREEXL_CELL_DOUBLE: return NumberCell(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        // Dates and times arrive as text and stay text. The QString holds its own copy, so it
        // outlives the FreeXL handle.
        return cell.value.text_value ? core::Value(QString::fromUtf8(cell.value.text_value)) : core::Value();
    default: return core::Value();
    }
}

// The library takes a path: it is given the descriptor's, so that it reads
// the file that was checked.
Table ReadWithFreeXl(int fd, const QString &path, const QString &sheetName)
{
    const void *raw = nullptr;
    const int opened = freexl_open(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), &raw);
    // Takes the handle before the result is checked, so that every throw below closes it; a handle
    // still null is not passed to the deleter.
    FreeXlHandle handle(raw);
    if (opened != FREEXL_OK)
        NotAWorkbook();
    unsigned int version = 0, password = 0, sheets = 0;
    // An encrypted workbook is refused here with the same error as a damaged one.
    if (freexl_get_info(raw, FREEXL_BIFF_VERSION, &version) != FREEXL_OK ||
        freexl_get_info(raw, FREEXL_BIFF_PASSWORD, &password) != FREEXL_OK || password == FREEXL_BIFF_OBFUSCATED ||
        freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
        NotAWorkbook();

    // A worksheet file before BIFF5 has one sheet, known by the file's stem.
    const QString stem = QFileInfo(path).completeBaseName();
    int index = -1;
    // The first match in file order wins, and a sheet whose name cannot be read is passed over.
    for (unsigned int i = 0; i < sheets && index < 0; ++i) {
        QString name = stem;
        if (version >= FREEXL_BIFF_VER_5) {
            const char *text = nullptr;
            if (freexl_get_worksheet_name(raw, (unsigned short)i, &text) != FREEXL_OK || !text)
                continue;
            name = QString::fromUtf8(text);
        }
        if (name.compare(sheetName, Qt::CaseInsensitive) == 0)
            index = int(i);
    }
    if (index < 0)
        NoSuchSheet(sheetName);

    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(raw, (unsigned short)index) != FREEXL_OK ||
        freexl_worksheet_dimensions(raw, &rows, &columns) != FREEXL_OK)
        NotAWorkbook();
    Cells cells;
    for (unsigned int row = 0; row < rows; ++row) {
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(raw, row, column, &cell) != FREEXL_OK)
                NotAWorkbook();
            if (cell.type != FREEXL_CELL_NULL)
                cells[int(row)][int(column)] = CellValue(cell);
        }
    }
    return MakeTable(cells);
}

} // namespace

int Table::Column(const QString &name) const
{
    // With duplicate headers the leftmost column is found.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Table ReadSheet(const QString &path, const QString &sheetName)
{
    core::OutsideFile file;
    const int fd = core::OpenOutsideFile(QFile::encodeName(path).constData(), LargestWorkbook, file);
    if (fd < 0 && (file.kind == core::OutsideFileKind::Missing || file.kind == core::OutsideFileKind::Folder ||
                   file.kind == core::OutsideFileKind::Device))
        NoSuchFile(path, file);
    if (fd < 0 && file.kind == core::OutsideFileKind::TooLarge)
        throw core::RuntimeError(core::errors::Unspecified,
                                 QStringLiteral("'%1' is larger than a workbook the import reads (%2 MiB).")
                                     .arg(path)
                                     .arg(LargestWorkbook >> 20));
    if (fd < 0)
        NotAWorkbook();
    // Both routes reopen the file through /proc/self/fd, so the descriptor must stay open until
    // the function returns.
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    char start[4] = {};
    // A failed or short read gives fewer than four bytes, which IsBiff2 rejects, so such a file
    // goes to FreeXL.
    const ssize_t got = ::pread(fd, start, sizeof start, 0);
    if (!IsBiff2(QByteArray(start, got > 0 ? int(got) : 0)))
        return ReadWithFreeXl(fd, path, sheetName);
    const core::OutsideFile read = core::ReadOutsideFile(
        QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), LargestWorkbook);
    const std::optional<Cells> cells = read ? ReadBiff2(QByteArray::fromStdString(read.bytes)) : std::nullopt;
    if (!cells)
        NotAWorkbook();
    // Checked after parsing, so a damaged file is reported as damaged even when the sheet name is
    // wrong too.
    if (QFileInfo(path).completeBaseName().compare(sheetName, Qt::CaseInsensitive) != 0)
        NoSuchSheet(sheetName);
    return MakeTable(*cells);
}

} // namespace spreadsheet
