#include "biff2_reader.h"

#include "core/codepage.h"

#include <cmath>
#include <cstring>

namespace spreadsheet {

namespace {

// Record ids of the BIFF2 worksheet stream.
enum : quint16 {
    Blank = 0x0001,
    Integer = 0x0002,
    Number = 0x0003,
    Label = 0x0004,
    BoolErr = 0x0005,
    Formula = 0x0006,
    StartOfFile = 0x0009,
    EndOfFile = 0x000A,
};

// Every cell record starts with row, column and three attribute bytes.
constexpr int CellHeader = 7;

quint16 Word(const char *p) { return quint16(quint8(p[0]) | (quint8(p[1]) << 8)); }

double Double(const char *p)
{
    static_assert(sizeof(double) == 8);
    quint64 bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | quint8(p[i]);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A whole number as an integer, so that it reads back without a fraction.
core::Value NumberValue(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return core::Value(qint64(value));
    if (!std::isfinite(value))
        return core::Value();
    return core::Value(value);
}

} // namespace

bool IsBiff2(const QByteArray &bytes) { return bytes.size() >= 4 && Word(bytes.constData()) == StartOfFile; }

std::optional<Cells> ReadBiff2(const QByteArray &bytes)
{
    if (!IsBiff2(bytes))
        return std::nullopt;
    Cells cells;
    const char *data = bytes.constData();
    qsizetype at = 0;
    while (at + 4 <= bytes.size()) {
        const quint16 id = Word(data + at);
        const quint16 length = Word(data + at + 2);
        at += 4;
        if (at + length > bytes.size())
            return std::nullopt;
        const char *body = data + at;
        at += length;
        if (id == EndOfFile)
            break;
        if (id != Blank && id != Integer && id != Number && id != Label && id != BoolErr && id != Formula)
            continue;
        if (length < CellHeader)
            return std::nullopt;
        const int row = Word(body);
        const int column = Word(body + 2);
        const char *value = body + CellHeader;
        const int left = length - CellHeader;
        core::Value cell;
        switch (id) {
        case Blank: break;
        case Integer:
            if (left < 2)
                return std::nullopt;
            cell = core::Value(qint64(Word(value)));
            break;
        case Number:
        case Formula: // the formula's last result comes first
            if (left < 8)
                return std::nullopt;
            cell = NumberValue(Double(value));
            break;
        case Label: {
            if (left < 1 || left - 1 < quint8(value[0]))
                return std::nullopt;
            cell = core::FromAnsi(QByteArray(value + 1, quint8(value[0])));
            break;
        }
        case BoolErr:
            if (left < 2)
                return std::nullopt;
            if (value[1] == 0) // a Boolean; error codes read as empty
                cell = core::Value(qint64(quint8(value[0]) != 0));
            break;
        }
        cells[row][column] = cell;
    }
    return cells;
}

} // namespace spreadsheet
