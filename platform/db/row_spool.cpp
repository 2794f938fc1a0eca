/*
 * Stores rows of values in a temporary file and reads them back by row and column. Add encodes
 * values from left to right, row after row, into a pending block that is written after 256 rows;
 * Finish must follow the last Add, since it writes the shorter last block and flushes the file. At
 * works out the block from the row number, and Read decodes that whole block into one of two cache
 * slots, finding its bytes through the offsets that WriteBlock recorded.
 */
#include "platform/db/row_spool.h"

#include "platform/db/errors.h"

#include "platform/core/runtime_error.h"

#include <QDir>
#include <cstring>
#include <type_traits>

namespace db {

namespace {

// Rows per block: a page of a report reads within one or two.
constexpr int BlockRows = 256;

// One tag byte starts each value, and Null, False and True need nothing more. SameAsAbove stands
// for the value of the same column one row up and is resolved in Read, not in Decode.
enum Tag : char { Null, False, True, Integer, Real, Text, Day, Clock, Bytes, SameAsAbove };

[[noreturn]] void FileFailed(const QFileDevice &file)
{
    Raise(core::errors::PathFileAccess,
          QStringLiteral("The rows of the query could not be kept in a temporary file: %1").arg(file.errorString()));
}

template <class T>
void Put(QByteArray &out, T v)
{
    // Bytes are kept in the machine's own order, which Get reverses with a plain copy.
    out.append(reinterpret_cast<const char *>(&v), sizeof v);
}

// Writes seven bits per byte, lowest first, with the high bit set while more follow: 300 becomes
// AC 02, and a length under 128 takes one byte.
void PutLength(QByteArray &out, qsizetype n)
{
    for (; n >= 0x80; n >>= 7)
        out.append(char(0x80 | (n & 0x7f)));
    out.append(char(n));
}

// Reads what Put and PutLength wrote, in order.
class Reader {
public:
    // Keeps only a pointer, so the array must outlive the reader.
    explicit Reader(const QByteArray &in) : p_(in.constData()) {}

    char Tag() { return *p_++; }
    template <class T>
    T Get()
    {
        T v;
        // A number can start at any byte offset, so it is copied out rather than read in place.
        std::memcpy(&v, p_, sizeof v);
        p_ += sizeof v;
        return v;
    }
    // Returns a view into the block's bytes; Decode copies from it before they are released.
    QByteArrayView Chunk()
    {
        qsizetype n = 0;
        for (int shift = 0;; shift += 7) {
            const unsigned char b = static_cast<unsigned char>(*p_++);
            n |= qsizetype(b & 0x7f) << shift;
            if (!(b & 0x80))
                break;
        }
        const QByteArrayView chunk(p_, n);
        p_ += n;
        return chunk;
    }

private:
    const char *p_;
};

void Encode(QByteArray &out, const core::Value &value)
{
    std::visit(
        [&](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out.append(Null);
            } else if constexpr (std::is_same_v<T, bool>) {
                out.append(v ? True : False);
            } else if constexpr (std::is_same_v<T, qint64>) {
                out.append(Integer);
                Put(out, v);
            } else if constexpr (std::is_same_v<T, double>) {
                out.append(Real);
                Put(out, v);
            } else if constexpr (std::is_same_v<T, QString>) {
                out.append(Text);
                const QByteArray utf8 = v.toUtf8();
                PutLength(out, utf8.size());
                out.append(utf8);
            } else if constexpr (std::is_same_v<T, QDate>) {
                out.append(Day);
                Put(out, v.toJulianDay());
            } else if constexpr (std::is_same_v<T, QTime>) {
                out.append(Clock);
                Put(out, qint32(v.msecsSinceStartOfDay()));
            } else {
                out.append(Bytes);
                PutLength(out, v.size());
                out.append(v);
            }
        },
        value.storage());
}

core::Value Decode(Reader &in, char tag)
{
    switch (tag) {
    case False: return false;
    case True: return true;
    case Integer: return in.Get<qint64>();
    case Real: return in.Get<double>();
    case Text: return QString::fromUtf8(in.Chunk());
    case Day: return QDate::fromJulianDay(in.Get<qint64>());
    case Clock: return QTime::fromMSecsSinceStartOfDay(in.Get<qint32>());
    case Bytes: return in.Chunk().toByteArray();
    default: return {};
    }
}

} // namespace

RowSpool::RowSpool(int columns)
    : columns_(columns), file_(QDir::temp().filePath(QStringLiteral("calvane-rows-XXXXXX"))), above_(size_t(columns))
{
    if (!file_.open())
        FileFailed(file_);
    // With this leading 0, block b spans starts_[b] to starts_[b + 1].
    starts_.push_back(0);
}

void RowSpool::Add(const core::Value &value)
{
    core::Value &above = above_[size_t(inRow_)];
    // The first row of a block is always written in full, so any block can be decoded without the
    // one before it.
    if (pendingRows_ > 0 && value == above) {
        pending_.append(SameAsAbove);
    } else {
        Encode(pending_, value);
        above = value;
    }
    if (++inRow_ < columns_)
        return;
    inRow_ = 0;
    ++rows_;
    if (++pendingRows_ == BlockRows)
        WriteBlock();
}

void RowSpool::Finish()
{
    if (pendingRows_ > 0)
        WriteBlock();
    // Buffered bytes may fail only now, so the flush is checked like a write.
    if (!file_.flush())
        FileFailed(file_);
}

void RowSpool::WriteBlock()
{
    if (file_.write(pending_) != pending_.size())
        FileFailed(file_);
    starts_.push_back(starts_.back() + pending_.size());
    pending_.clear();
    pendingRows_ = 0;
}

const RowSpool::Block &RowSpool::Read(qint64 block) const
{
    for (Block &b : cache_) {
        if (b.number == block)
            return b;
    }
    // Replaces the slot that was not filled last. A reference from At therefore survives the
    // loading of one other block but not of two.
    Block &b = cache_[older_];
    older_ = 1 - older_;
    // Unmarks the slot first, so a failed read cannot leave it looking like a valid block.
    b.number = -1;
    const qint64 start = starts_[size_t(block)];
    const QByteArray bytes = file_.seek(start) ? file_.read(starts_[size_t(block) + 1] - start) : QByteArray();
    // A failed seek gives an empty array, so it ends in the same error as a short read.
    if (bytes.size() != starts_[size_t(block) + 1] - start)
        FileFailed(file_);
    // The last block may be shorter: with 700 rows, block 2 has 700 - 512 = 188.
    const qint64 rows = std::min<qint64>(BlockRows, rows_ - block * BlockRows);
    b.values.clear();
    b.values.reserve(size_t(rows * columns_));
    Reader in(bytes);
    for (qint64 r = 0; r < rows; ++r) {
        for (int c = 0; c < columns_; ++c) {
            const char tag = in.Tag();
            b.values.push_back(tag == SameAsAbove ? b.values[b.values.size() - size_t(columns_)] : Decode(in, tag));
        }
    }
    b.number = block;
    return b;
}

const core::Value &RowSpool::At(qint64 row, int column) const
{
    // Row 650 is row 138 of block 2; with 7 columns, its column 1 is at index 138 * 7 + 1 = 967.
    const Block &b = Read(row / BlockRows);
    return b.values[size_t((row % BlockRows) * columns_ + column)];
}

} // namespace db
