#include "platform/spreadsheet/biff2_reader.h"

#include "platform/core/codepage.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include <iconv.h>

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
    CodePage = 0x0042,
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

// The iconv name of a code page that a CODEPAGE record declares; "" for one
// this reader cannot decode. BIFF2 to BIFF4 write Windows-1252 as 0x8001 and
// Mac Roman as 0x8000.
QByteArray CodecName(int codePage)
{
    switch (codePage) {
    case 0x8000:
    case 10000: return "MACINTOSH";
    case 0x8001: return "CP1252";
    case 367: return "ASCII";
    case 1200: return {}; // UTF-16 has no place in a one-byte text cell
    default: return "CP" + QByteArray::number(codePage);
    }
}

// Turns the texts of a worksheet that declares another code page than
// Windows-1252 into Unicode; a byte the code page does not define reads as
// U+FFFD.
class TextDecoder {
public:
    // False for a code page that cannot be decoded.
    bool Declare(int codePage)
    {
        Close();
        if (codePage == 1252 || codePage == 0x8001)
            return true;
        const QByteArray name = CodecName(codePage);
        if (name.isEmpty())
            return false;
        const iconv_t opened = ::iconv_open("UTF-8", name.constData());
        if (opened == reinterpret_cast<iconv_t>(-1))
            return false;
        iconv_ = opened;
        return true;
    }
    ~TextDecoder() { Close(); }

    QString operator()(const QByteArray &bytes) const
    {
        if (!iconv_)
            return core::FromAnsi(bytes);
        ::iconv(iconv_, nullptr, nullptr, nullptr, nullptr);
        QByteArray out;
        char buffer[256];
        char *in = const_cast<char *>(bytes.constData());
        size_t left = size_t(bytes.size());
        while (left > 0) {
            char *to = buffer;
            size_t room = sizeof buffer;
            const size_t done = ::iconv(iconv_, &in, &left, &to, &room);
            out.append(buffer, to - buffer);
            if (done == size_t(-1) && errno != E2BIG) {
                out.append("\xEF\xBF\xBD"); // U+FFFD
                ++in;
                --left;
            }
        }
        return QString::fromUtf8(out);
    }

private:
    void Close()
    {
        if (iconv_)
            ::iconv_close(iconv_);
        iconv_ = nullptr;
    }
    iconv_t iconv_ = nullptr;
};

} // namespace

core::Value NumberCell(double value)
{
    if (!std::isfinite(value))
        return core::Value();
    // Whole numbers as integers, so that 1e15 reads back as 1000000000000000;
    // below 2^63 every whole double is exactly such an integer.
    if (value == std::floor(value) && std::fabs(value) < 9223372036854775808.0)
        return core::Value(qint64(value));
    return core::Value(value);
}

namespace {

} // namespace

bool IsBiff2(const QByteArray &bytes) { return bytes.size() >= 4 && Word(bytes.constData()) == StartOfFile; }

std::optional<Cells> ReadBiff2(const QByteArray &bytes)
{
    if (!IsBiff2(bytes))
        return std::nullopt;
    Cells cells;
    TextDecoder decode;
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
        if (id == CodePage) {
            if (length < 2 || !decode.Declare(Word(body)))
                return std::nullopt;
            continue;
        }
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
            cell = NumberCell(Double(value));
            break;
        case Label: {
            if (left < 1 || left - 1 < quint8(value[0]))
                return std::nullopt;
            cell = decode(QByteArray(value + 1, quint8(value[0])));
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
