/*
 * Builds a BIFF2 sheet in memory and puts it on disk in one step. Each record is a type word, a
 * length word and its data, words low byte first; the length leaves out those first four bytes.
 * AddRow sends each value through AddCell, which uses NumberOf and DaySerialOf to choose between a
 * number and a text cell, and the EWrite methods append the record to bytes_. They check their
 * input before they append, so a refused cell leaves bytes_ as it was.
 */
#include "desk/employees/excel_file.h"

#include "platform/core/codepage.h"
#include "platform/core/datetime_format.h"
#include "platform/core/files.h"
#include "platform/core/folder_run.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <cstring>

namespace desk {

namespace {

enum : quint16 { Integer = 0x0002, Number = 0x0003, Label = 0x0004, StartOfFile = 0x0009, EndOfFile = 0x000A };

// The longest text a cell holds: the record's length, 8 + length, must fit a byte.
constexpr int LongestText = 247;
constexpr int LastRow = 32767;

[[noreturn]] void Overflow(const QString &why = {})
{
    throw core::RuntimeError(core::errors::Overflow,
                             why.isEmpty() ? QStringLiteral("Overflow") : QStringLiteral("Overflow: ") + why);
}

void PutWord(QByteArray &bytes, quint16 value)
{
    bytes.append(char(value & 0xFF));
    bytes.append(char(value >> 8));
}

// Day 0 of the serials: 31 Dec 1899 is 1 and 17 Dec 2026 is 46373. From 1 March 1900 on they agree
// with Excel's own day numbers.
const QDate DayZero(1899, 12, 30);

} // namespace

void ExcelFile::OpenFile(const QString &fileName)
{
    fileName_ = fileName;
    bytes_.clear();
    rowCounter_ = 0;
    PutWord(bytes_, StartOfFile);
    PutWord(bytes_, 4);
    bytes_.append("\x02\x00\x0A\x00", 4);
}

// Call it once per OpenFile: the end record is appended to bytes_, which is kept afterwards.
void ExcelFile::CloseFile()
{
    PutWord(bytes_, EndOfFile);
    PutWord(bytes_, 0);
    // A write killed before its rename left its hidden copy: this one takes it away.
    const QFileInfo target(fileName_);
    const core::FolderRun run(target.absolutePath(),
                              [&](const QString &name) { return core::TemporaryTarget(name) == target.fileName(); });
    // Owner-only whatever the umask: the file holds every employee's contacts.
    if (const core::FileResult written = core::WriteFile(fileName_, bytes_, 0600); !written)
        throw core::RuntimeError(core::errors::PathFileAccess,
                                 QStringLiteral("Path/File access error: ") + written.Message());
}

void ExcelFile::CellHeader(quint16 record, quint16 length, int row, int column)
{
    if (row < 1 || row > LastRow || column < 1 || column > LastRow)
        Overflow();
    PutWord(bytes_, record);
    PutWord(bytes_, length);
    PutWord(bytes_, quint16(row - 1));
    PutWord(bytes_, quint16(column - 1));
    bytes_.append(3, '\0');
}

void ExcelFile::EWriteString(int row, int column, const QString &value)
{
    const QByteArray text = core::ToAnsi(value);
    if (text.size() > LongestText)
        Overflow(QStringLiteral("a text of %1 characters, where a cell holds %2").arg(text.size()).arg(LongestText));
    // A character the code page lacks would be written as "?" and lost.
    if (const QString letter = core::FirstNotInAnsi(value); !letter.isEmpty())
        Overflow(QStringLiteral("\"%1\" is not a character of the Windows-1252 code page").arg(letter));
    // The 8 is two bytes each for row and column, three zero bytes and the length byte, so "empNo"
    // gives 8 + 5 = 13.
    CellHeader(Label, quint16(8 + text.size()), row, column);
    bytes_.append(char(text.size()));
    bytes_.append(text);
}

void ExcelFile::EWriteInteger(int row, int column, long value)
{
    if (value < 0 || value > 65535)
        Overflow();
    CellHeader(Integer, 9, row, column);
    PutWord(bytes_, quint16(value));
}

void ExcelFile::EWriteNumber(int row, int column, double value)
{
    CellHeader(Number, 15, row, column);
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Shifting takes the lowest byte first whatever the machine's own byte order: 123.0 ends in C0
    // 5E 40.
    for (int i = 0; i < 8; ++i)
        bytes_.append(char((bits >> (8 * i)) & 0xFF));
}

void ExcelFile::AddRow(const std::vector<core::Value> &values, std::span<const Kind> kinds)
{
    // Checked before the counter moves, so a full sheet has nothing to undo. An empty list of
    // values still uses up a row.
    if (rowCounter_ + 1 > LastRow)
        Overflow();
    ++rowCounter_;
    const qsizetype rowStart = bytes_.size();
    for (size_t i = 0; i < values.size(); ++i) {
        const int column = int(i) + 1;
        try {
            AddCell(column, values[i], i < kinds.size() ? kinds[i] : Kind::ByValue);
        } catch (const core::RuntimeError &e) {
            // The row goes whole or not at all: the next row takes its place.
            bytes_.truncate(rowStart);
            --rowCounter_;
            throw CellError(e, column);
        }
    }
}

void ExcelFile::AddCell(int column, const core::Value &value, Kind kind)
{
    if (value.IsNull())
        throw core::RuntimeError(core::errors::InvalidUseOfNull, QStringLiteral("Invalid use of Null"));
    const QString text = value.ToString();
    // Comes first so that a text such as "00123" keeps its zeros; ByValue would store the number
    // 123.
    if (kind == Kind::Text) {
        EWriteString(rowCounter_, column, text);
    } else if (value.IsNumber()) {
        EWriteNumber(rowCounter_, column, value.ToDouble());
    } else if (std::holds_alternative<QDate>(value.storage())) {
        EWriteNumber(rowCounter_, column, double(DayZero.daysTo(value.ToDate())));
    } else if (const std::optional<double> number = NumberOf(text)) {
        EWriteNumber(rowCounter_, column, *number);
    } else if (const std::optional<qint64> serial = DaySerialOf(text)) {
        EWriteNumber(rowCounter_, column, double(*serial));
    } else {
        // An empty text ends here too: NumberOf and DaySerialOf both turn it down, so it becomes a
        // text cell of length 0.
        EWriteString(rowCounter_, column, text);
    }
}

std::optional<double> NumberOf(const QString &text)
{
    // Group 1 is the whole part, group 3 the point with its decimals. Commas must split off full
    // groups of three: "1,000" matches, "1,00" does not.
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d{1,3}(,\\d{3})+|\\d+)?(\\.\\d*)?([eE][+-]?\\d+)?\\s*$"));
    const QRegularExpressionMatch m = number.match(text);
    // Every part of the pattern is optional, so "", "+" and "e5" match it; this test asks for a
    // digit. ".5" passes with two characters in group 3, "." fails with one.
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(3).size() < 2))
        return std::nullopt;
    QString plain = text.trimmed();
    plain.remove(QLatin1Char(','));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<qint64> DaySerialOf(const QString &text)
{
    // The day is one word, or three words a single blank apart, so "17/12/2026 11:59" and "17 Dec
    // 2026 11:59" both split before the time.
    static const QRegularExpression dateTime(
        QStringLiteral("^\\s*(\\S+(?: \\S+ \\S+)?)(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*$"));
    const QRegularExpressionMatch m = dateTime.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QString day = m.captured(1);
    QDate date = QDate::fromString(day, QStringLiteral("d/M/yyyy"));
    if (!date.isValid())
        date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        date = core::ParseDayMonthYear(day);
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (!m.captured(2).isEmpty()) {
        // Without seconds group 4 is empty and counts as 0. An hour such as 25 makes the time
        // invalid, and then the whole text is no date.
        time = QTime(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        if (!time.isValid())
            return std::nullopt;
    }
    // Noon adds half a day: 17 Dec 2026 12:00 is 46373.5 and rounds to 46374; 18 Dec 12:00 is
    // 46374.5 and rounds to 46374 as well.
    const double serial = double(DayZero.daysTo(date)) + time.msecsSinceStartOfDay() / 86400000.0;
    // The default rounding mode takes halves to the even neighbour.
    return qint64(std::nearbyint(serial));
}

} // namespace desk
