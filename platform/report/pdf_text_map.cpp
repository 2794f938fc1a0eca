#include "platform/report/pdf_text_map.h"

#include "platform/report/text_font.h"

#include <QFont>
#include <QHash>
#include <QIODevice>
#include <QRawFont>
#include <QString>
#include <array>
#include <vector>

namespace report {

namespace {

constexpr char16_t FirstRadical = 0x2E80, LastRadical = 0x2FDF;

// The unified ideographs of the basic plane that CJK fonts share glyphs with.
constexpr std::array<std::pair<char16_t, char16_t>, 2> Unified{{{0x3400, 0x4DBF}, {0x4E00, 0x9FFF}}};

using Radicals = std::array<char16_t, LastRadical - FirstRadical + 1>;

// Each radical's letter by the glyphs of the CJK fonts, the first font that
// draws the radical with a letter's glyph deciding.
Radicals FromFonts()
{
    Radicals letters{};
    std::vector<QChar> codes;
    for (const auto &[first, last] : Unified) {
        for (char32_t c = first; c <= last; ++c)
            codes.push_back(QChar(char16_t(c)));
    }
    std::vector<QChar> radicals;
    for (char32_t c = FirstRadical; c <= LastRadical; ++c)
        radicals.push_back(QChar(char16_t(c)));
    for (const QString &family : CjkFamilies()) {
        const QRawFont font = QRawFont::fromFont(QFont(family));
        if (!font.isValid())
            continue;
        std::vector<quint32> glyphs(codes.size()), radicalGlyphs(radicals.size());
        int count = int(codes.size());
        font.glyphIndexesForChars(codes.data(), int(codes.size()), glyphs.data(), &count);
        count = int(radicals.size());
        font.glyphIndexesForChars(radicals.data(), int(radicals.size()), radicalGlyphs.data(), &count);
        // The lowest letter of each glyph.
        QHash<quint32, char16_t> letterOf;
        for (size_t i = 0; i < codes.size(); ++i) {
            if (glyphs[i] != 0 && !letterOf.contains(glyphs[i]))
                letterOf.insert(glyphs[i], codes[i].unicode());
        }
        for (size_t r = 0; r < radicals.size(); ++r) {
            if (letters[r] == 0 && radicalGlyphs[r] != 0)
                letters[r] = letterOf.value(radicalGlyphs[r], 0);
        }
    }
    return letters;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Walks the tokens of a CMap's bfchar and bfrange sections from `at` to
// `end`, calling `destination` with the offset of each hex code that names
// the text of exactly one glyph.
class CMapSection {
public:
    CMapSection(const QByteArray &bytes, qsizetype at, qsizetype end) : bytes_(bytes), at_(at), end_(end) {}

    // The next token: a hex string's offset inside its brackets and its
    // length, or a bracket '[' / ']' (length -1); false at the end.
    bool Next(qsizetype &offset, qsizetype &length, char &bracket)
    {
        while (at_ < end_) {
            const char c = bytes_[at_];
            if (c == '[' || c == ']') {
                bracket = c;
                length = -1;
                ++at_;
                return true;
            }
            if (c == '<') {
                qsizetype close = at_ + 1;
                while (close < end_ && IsHex(bytes_[close]))
                    ++close;
                if (close >= end_ || bytes_[close] != '>')
                    return false;
                offset = at_ + 1;
                length = close - offset;
                at_ = close + 1;
                return true;
            }
            ++at_;
        }
        return false;
    }

private:
    const QByteArray &bytes_;
    qsizetype at_;
    const qsizetype end_;
};

// Replaces the four hex digits at `offset` when they name a radical.
void Unify(QByteArray &pdf, qsizetype offset, qsizetype length)
{
    if (length != 4)
        return;
    bool ok = false;
    const char16_t code = char16_t(pdf.mid(offset, 4).toUInt(&ok, 16));
    const char16_t letter = ok ? UnifiedLetter(code) : 0;
    if (letter == 0)
        return;
    const QByteArray hex = QByteArray::number(letter, 16).toUpper().rightJustified(4, '0');
    for (int i = 0; i < 4; ++i)
        pdf[offset + i] = hex[i];
}

void UnifyChars(QByteArray &pdf, qsizetype from, qsizetype to)
{
    CMapSection tokens(pdf, from, to);
    qsizetype offset = 0, length = 0;
    char bracket = 0;
    // Pairs of the glyph's code and its text.
    for (bool text = false; tokens.Next(offset, length, bracket); text = !text) {
        if (length < 0)
            return;
        if (text)
            Unify(pdf, offset, length);
    }
}

void UnifyRanges(QByteArray &pdf, qsizetype from, qsizetype to)
{
    CMapSection tokens(pdf, from, to);
    qsizetype offset = 0, length = 0, low = 0, lowLength = 0;
    char bracket = 0;
    for (;;) {
        // <low> <high>, then the text of the first code, or an array of one text a code.
        if (!tokens.Next(low, lowLength, bracket) || lowLength < 0)
            return;
        qsizetype high = 0, highLength = 0;
        if (!tokens.Next(high, highLength, bracket) || highLength < 0)
            return;
        if (!tokens.Next(offset, length, bracket))
            return;
        if (length >= 0) {
            // The codes after the first take the texts after its: a range of one code only.
            if (pdf.mid(low, lowLength) == pdf.mid(high, highLength))
                Unify(pdf, offset, length);
            continue;
        }
        if (bracket != '[')
            return;
        while (tokens.Next(offset, length, bracket) && length >= 0)
            Unify(pdf, offset, length);
    }
}

// Calls `unify` on each section between `begin` and `end` in [from, to).
template <class Unifier>
void EachSection(QByteArray &pdf, qsizetype from, qsizetype to, const char *begin, const char *end, Unifier unify)
{
    const QByteArray open(begin), close(end);
    for (qsizetype at = pdf.indexOf(open, from); at >= 0 && at < to; at = pdf.indexOf(open, at)) {
        at += open.size();
        const qsizetype stop = pdf.indexOf(close, at);
        if (stop < 0 || stop > to)
            return;
        unify(pdf, at, stop);
        at = stop;
    }
}

} // namespace

char16_t UnifiedLetter(char16_t code)
{
    if (code < FirstRadical || code > LastRadical)
        return 0;
    static const Radicals fromFonts = FromFonts();
    if (const char16_t letter = fromFonts[size_t(code - FirstRadical)])
        return letter;
    const QString decomposed = QString(QChar(code)).normalized(QString::NormalizationForm_KC);
    return decomposed.size() == 1 && decomposed[0] != QChar(code) ? decomposed[0].unicode() : 0;
}

void UnifyRadicals(QByteArray &pdf)
{
    const QByteArray begin("begincmap"), end("endcmap");
    for (qsizetype at = pdf.indexOf(begin); at >= 0; at = pdf.indexOf(begin, at)) {
        const qsizetype stop = pdf.indexOf(end, at);
        if (stop < 0)
            return;
        EachSection(pdf, at, stop, "beginbfchar", "endbfchar", UnifyChars);
        EachSection(pdf, at, stop, "beginbfrange", "endbfrange", UnifyRanges);
        at = stop;
    }
}

bool UnifyRadicals(QIODevice &pdf, qint64 block)
{
    const QByteArray begin("begincmap"), end("endcmap");
    const qint64 size = pdf.size();
    for (qint64 at = 0; at < size;) {
        // A block and what a keyword that starts in it may run over into.
        if (!pdf.seek(at))
            return false;
        const QByteArray bytes = pdf.read(block + begin.size() - 1);
        const qsizetype found = bytes.indexOf(begin);
        if (found < 0 || found >= block) {
            at += block;
            continue;
        }
        const qint64 start = at + found;
        QByteArray map = bytes.mid(found);
        qsizetype stop = map.indexOf(end);
        while (stop < 0 && !pdf.atEnd()) {
            const QByteArray more = pdf.read(block);
            if (more.isEmpty())
                return false;
            map += more;
            stop = map.indexOf(end);
        }
        if (stop < 0)
            return true; // unclosed, as UnifyRadicals(QByteArray &) leaves it
        map.truncate(stop + end.size());
        const QByteArray before = map;
        UnifyRadicals(map);
        if (map != before && (!pdf.seek(start) || pdf.write(map) != map.size()))
            return false;
        at = start + stop;
    }
    return true;
}

} // namespace report
