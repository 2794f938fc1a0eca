/*
 * Builds coded camera frames from pictures, in the formats the three decoders read. EncodeA and
 * EncodeB share EncodePacked, which writes fixed-width samples; EncoderC sends two literal rows
 * and then has BlockCoder code each further row in 16-pixel blocks, as levels or as prediction
 * errors, whichever comes closer. All coded bits pass through BitWriter. EncoderC predicts from
 * reconstructed pixels, not from the source, and carries its raw-block flag into the next frame,
 * so one encoder must code the frames in the order in which they are decoded.
 */
#include "camera/driver/pipeline/encoders.h"

#include <algorithm>
#include <cstdlib>

#include "camera/driver/pipeline/tables.h"

namespace rvcam::pipeline {

// Writes the low count bits of the value, highest first, filling bytes from their top bit; a new
// zero byte is added when the last is full. Put(0b101, 3) on an empty writer leaves 0xA0.
void BitWriter::Put(uint32_t bits, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        if (bits_ % 8 == 0)
            bytes_.push_back(0);
        if ((bits >> i) & 1)
            bytes_.back() |= static_cast<uint8_t>(0x80 >> (bits_ % 8));
        ++bits_;
    }
}

void BitWriter::Append(const BitWriter &other)
{
    // Goes bit by bit because this writer may stand in mid-byte, and stops at the other's bit
    // count so that its unused tail bits are not copied.
    for (size_t bit = 0; bit < other.bits_; ++bit)
        Put((other.bytes_[bit / 8] >> (7 - bit % 8)) & 1, 1);
}

void BitWriter::PadToWord()
{
    while (bits_ % 16 != 0)
        Put(0, 1);
}

namespace {

std::vector<uint8_t> Frame(const FrameHeader &header, BitWriter &coded)
{
    coded.PadToWord();
    std::vector<uint8_t> frame(header.begin(), header.end());
    frame.insert(frame.end(), coded.Bytes().begin(), coded.Bytes().end());
    return frame;
}

int BlockMean(const Picture &p, int x, int y, Channel c)
{
    // Adding 2 rounds to nearest: 10, 11, 11, 11 give 45 / 4 = 11. The pixels at x + 1 and y + 1
    // must exist.
    return (p.At(x, y, c) + p.At(x + 1, y, c) + p.At(x, y + 1, c) + p.At(x + 1, y + 1, c) + 2) / 4;
}

std::vector<uint8_t> EncodePacked(const Picture &p, const FrameHeader &header, int bits)
{
    BitWriter out;
    // Keeps the top bits of the sample: at 6 bits, 200 is sent as 50.
    auto sample = [&](int v) { out.Put(static_cast<uint32_t>(v) >> (8 - bits), bits); };
    for (int y = 0; y + 1 < p.height; y += 2) {
        for (int x = 0; x < p.width; ++x)
            sample(p.At(x, y, Green));
        for (int x = 0; x + 1 < p.width; x += 2)
            sample(BlockMean(p, x, y, Red));
        // The odd row's greens travel in pairs, each followed by the block's blue, while the reds
        // have already gone out as a run of their own.
        for (int x = 0; x + 1 < p.width; x += 2) {
            sample(p.At(x, y + 1, Green));
            sample(p.At(x + 1, y + 1, Green));
            sample(BlockMean(p, x, y, Blue));
        }
    }
    return Frame(header, out);
}

// The mosaic code: each prediction error e the camera can send, with its
// bit pattern. 10010000 is not among them: it ends the frame.
struct CodeWord {
    uint32_t bits;
    int length;
    int e;
};

// No code is the beginning of another, so a decoder can tell where each ends without separators.
// The end marker shares its first seven bits with the 12-bit codes and differs in the eighth.
std::vector<CodeWord> MakeCodeWords()
{
    std::vector<CodeWord> codes = {
        {0b0, 1, 0},          {0b101, 3, 4},       {0b111, 3, -4},        {0b11000, 5, -10},    {0b11001, 5, -16},
        {0b11010, 5, 10},     {0b11011, 5, 16},    {0b10000000, 8, -128}, {0b10000001, 8, 128}, {0b1000001, 7, -24},
        {0b1000010, 7, -36},  {0b1000011, 7, -48}, {0b1000100, 7, -64},   {0b1000101, 7, -80},  {0b1000110, 7, -96},
        {0b1000111, 7, -112}, {0b1001001, 7, 24},  {0b1001010, 7, 36},    {0b1001011, 7, 48},   {0b1001100, 7, 64},
        {0b1001101, 7, 80},   {0b1001110, 7, 96},  {0b1001111, 7, 112},
    };
    // 10010001 and four bits n: minus the n-th of these.
    const int far[16] = {144, 160, 176, 196, 224, 256, 288, 320, -144, -160, -176, -196, -224, -256, -288, -320};
    for (uint32_t n = 0; n < 16; ++n)
        codes.push_back({(0b10010001u << 4) | n, 12, -far[n]});
    return codes;
}

const std::vector<CodeWord> &CodeWords()
{
    static const std::vector<CodeWord> codes = MakeCodeWords();
    return codes;
}

constexpr uint32_t EndOfFrame = 0x90;

// One 16-pixel block both ways, choosing the closer reconstruction.
class BlockCoder {
public:
    // Works directly on the caller's rec. Blocks must be coded left to right and rows top to
    // bottom, since each prediction reads pixels already reconstructed.
    BlockCoder(std::vector<int> &rec, int width) : rec_(rec), width_(width) {}

    // Codes pixels first .. end - 1 of row y; true when it sent levels.
    bool Code(const Picture &p, int y, int first, int end, BitWriter &out)
    {
        int levelError = 0;
        std::vector<int> levelIndex;
        for (int x = first; x < end; ++x) {
            const int target = p.Mosaic(x, y);
            int best = 0;
            // On a tie the lower index stays.
            for (int i = 1; i < 16; ++i)
                if (std::abs(Levels[i] - target) < std::abs(Levels[best] - target))
                    best = i;
            levelIndex.push_back(best);
            levelError += std::abs(Levels[best] - target);
        }
        // Predictions run on the pixels as the decoder will have them.
        BitWriter predicted;
        int predictedError = 0;
        for (int x = first; x < end; ++x) {
            const int target = p.Mosaic(x, y);
            // Uses the neighbours two away, so x and y must be at least 2. The result is not
            // clamped and may lie outside 0 .. 255: neighbours of 0, 0 and 255 give -510 >> 2 =
            // -128. Clamping follows once the error is added.
            const int prediction = (3 * Rec(x - 2, y) + 3 * Rec(x, y - 2) - 2 * Rec(x - 2, y - 2)) >> 2;
            const CodeWord *best = nullptr;
            int bestError = 0;
            for (const CodeWord &c : CodeWords()) {
                const int error = std::abs(Clamp8(prediction + c.e) - target);
                // Clamping can make several codes reach the same value, for example 255; the
                // shorter one is then taken.
                if (best == nullptr || error < bestError || (error == bestError && c.length < best->length)) {
                    best = &c;
                    bestError = error;
                }
            }
            predicted.Put(best->bits, best->length);
            predictedError += bestError;
            rec_[Index(x, y)] = Clamp8(prediction + best->e);
        }
        const size_t levelBits = levelIndex.size() * 4;
        // Equal errors are settled by size: levels cost 64 bits for a full block and 56 for a
        // row's first.
        const bool levels = levelError < predictedError ||
                            (levelError == predictedError && levelBits < predicted.BitCount());
        out.Put(levels ? 1 : 0, 1);
        // The row's first block starts at pixel 2 and the others at multiples of 16, so this picks
        // out the first.
        if (first % 16 != 0) {
            // The row's first block: its two literal pixels.
            out.Put(p.Mosaic(0, y), 8);
            out.Put(p.Mosaic(1, y), 8);
        }
        if (levels) {
            for (size_t i = 0; i < levelIndex.size(); ++i) {
                out.Put(static_cast<uint32_t>(levelIndex[i]), 4);
                // Replaces the values left by the predictive trial, since later blocks must
                // predict from what was really sent.
                rec_[Index(first + static_cast<int>(i), y)] = Levels[levelIndex[i]];
            }
        } else {
            out.Append(predicted);
        }
        return levels;
    }

private:
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * width_ + x; }
    int Rec(int x, int y) const { return rec_[Index(x, y)]; }

    std::vector<int> &rec_;
    int width_;
};

}

std::vector<uint8_t> EncodeA(const Picture &picture, const FrameHeader &header)
{
    return EncodePacked(picture, header, 6);
}

std::vector<uint8_t> EncodeB(const Picture &picture, const FrameHeader &header)
{
    return EncodePacked(picture, header, 8);
}

std::vector<uint8_t> EncoderC::Encode(const Picture &p, const FrameHeader &header, int mode)
{
    const int w = p.width;
    std::vector<uint8_t> frame(header.begin(), header.end());
    std::vector<int> rec(static_cast<size_t>(w) * p.height);
    const std::array<uint8_t, 256> &quantise = LevelQuantiser();
    // Read before any block is coded, because the loop below overwrites the flag block by block
    // until it holds the choice made for the frame's last one.
    const bool quantised = mode == 2 && rawBlockFlag_;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t v = p.Mosaic(x, y);
            frame.push_back(v);
            // In mode 2 after a level block the camera predicts from these
            // rows as a level block would have left them.
            rec[static_cast<size_t>(y) * w + x] = quantised && x >= 2 ? quantise[v] : v;
        }
    }
    BitWriter out;
    BlockCoder coder(rec, w);
    for (int y = 2; y < p.height; ++y) {
        // The two literals must be in place first: the row's first predictions read them.
        rec[static_cast<size_t>(y) * w] = p.Mosaic(0, y);
        rec[static_cast<size_t>(y) * w + 1] = p.Mosaic(1, y);
        for (int x0 = 0; x0 < w; x0 += 16)
            rawBlockFlag_ = coder.Code(p, y, x0 == 0 ? 2 : x0, x0 + 16, out);
    }
    out.Put(EndOfFrame, 8);
    out.PadToWord();
    decoded_.assign(rec.begin(), rec.end());
    // Puts back the literal rows as sent, which rec may hold in quantised form.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < w; ++x)
            decoded_[static_cast<size_t>(y) * w + x] = p.Mosaic(x, y);
    frame.insert(frame.end(), out.Bytes().begin(), out.Bytes().end());
    return frame;
}

}
