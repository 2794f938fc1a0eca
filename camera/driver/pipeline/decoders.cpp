#include "camera/driver/pipeline/decoders.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "camera/driver/pipeline/bit_reader.h"
#include "camera/driver/pipeline/lanes.h"
#include "camera/driver/pipeline/tables.h"

namespace rvcam::pipeline {

namespace {

// Bound of the packed formats' reader: the picture never needs more than
// this, whatever arrived.
size_t PackedBound(int width, int height, int bits)
{
    return static_cast<size_t>(width) * height * (bits == 6 ? 18 : 24) / 8 + 1029;
}

// The dither cycle of decoder A; the row phase picks a quarter of it per
// colour channel.
constexpr std::array<uint8_t, 32> Dither = {0, 2, 2, 0, 3, 1, 1, 3, 3, 1, 1, 3, 0, 2, 2, 0,
                                            2, 0, 0, 2, 1, 3, 3, 1, 1, 3, 3, 1, 2, 0, 0, 2};

void AddDither(std::span<uint8_t> rgb, int width, int height, uint32_t frame)
{
    for (int y = 0; y < height; ++y) {
        uint8_t *row = rgb.data() + static_cast<size_t>(height - 1 - y) * width * 3;
        const int k = static_cast<int>((frame % 4 + y) % 4);
        for (int c = 0; c < 3; ++c) {
            const int phase = 8 * ((k + c) % 4);
            for (int x = 0; x < width; ++x)
                row[3 * x + c] = static_cast<uint8_t>(row[3 * x + c] + Dither[(phase + x % 32) % 32]);
        }
    }
}

size_t DecodePacked(WorkArea &area, std::span<const uint8_t> raw, std::span<uint8_t> rgb, int bits)
{
    if (!area.Ready())
        return 0;
    const int w = area.Width();
    const int h = area.Height();
    if (rgb.size() < Rgb24Bytes(w, h) || raw.size() < FrameHeaderBytes)
        return 0;
    const size_t limit = std::min(raw.size(), PackedBound(w, h, bits));
    // 3w samples a pair of rows: the picture fits, or the frame is rejected.
    const size_t needed = static_cast<size_t>(w) * 3 * (h / 2) * bits;
    if (needed > (limit - FrameHeaderBytes) * 8)
        return 0;
    BitReader reader(raw.subspan(FrameHeaderBytes, limit - FrameHeaderBytes));
    const int shift = 8 - bits;
    auto sample = [&] { return static_cast<uint8_t>(reader.Read(bits) << shift); };
    const size_t stride = static_cast<size_t>(w) * 3;
    for (int k = 0; k < h / 2; ++k) {
        uint8_t *top = rgb.data() + (h - 1 - 2 * k) * stride;
        uint8_t *bottom = top - stride;
        for (int x = 0; x < w; ++x)
            top[3 * x + 1] = sample();
        for (int i = 0; i < w / 2; ++i) {
            const uint8_t red = sample();
            top[6 * i + 2] = top[6 * i + 5] = bottom[6 * i + 2] = bottom[6 * i + 5] = red;
        }
        for (int i = 0; i < w / 2; ++i) {
            bottom[6 * i + 1] = sample();
            bottom[6 * i + 4] = sample();
            const uint8_t blue = sample();
            top[6 * i] = top[6 * i + 3] = bottom[6 * i] = bottom[6 * i + 3] = blue;
        }
    }
    return reader.ConsumedBytes();
}

// One entry of the mosaic code, looked up by the next 12 bits.
struct Code {
    uint8_t length = 0; // 0: the invalid code (also the end marker)
    int16_t value = 0;
};

// The code table, from the structure of its prefixes.
Code Classify(uint32_t bits12)
{
    constexpr std::array<int16_t, 8> mid = {0, 24, 36, 48, 64, 80, 96, 112};
    constexpr std::array<int16_t, 16> far = {144,  160,  176,  196,  224,  256,  288,  320,
                                             -144, -160, -176, -196, -224, -256, -288, -320};
    if ((bits12 >> 11) == 0)
        return {1, 0};
    switch (bits12 >> 9) {
    case 0b101: return {3, 4};
    case 0b111: return {3, -4};
    case 0b110: {
        constexpr std::array<int16_t, 4> near = {-10, -16, 10, 16};
        return {5, near[(bits12 >> 7) & 3]};
    }
    default: break; // 100
    }
    const uint32_t seven = bits12 >> 5;
    const bool positive = (seven >> 3) & 1; // 1001... adds, 1000... subtracts
    if ((seven & 7) != 0)
        return {7, static_cast<int16_t>(positive ? mid[seven & 7] : -mid[seven & 7])};
    const bool lowBit = (bits12 >> 4) & 1;
    if (!positive)
        return {8, static_cast<int16_t>(lowBit ? 128 : -128)};
    if (!lowBit)
        return {}; // 10010000
    return {12, static_cast<int16_t>(-far[bits12 & 15])};
}

const std::array<Code, 4096> &CodeTable()
{
    static const std::array<Code, 4096> table = [] {
        std::array<Code, 4096> t{};
        for (uint32_t i = 0; i < 4096; ++i)
            t[i] = Classify(i);
        return t;
    }();
    return table;
}

constexpr uint32_t EndMarker = 0x90;

// The pixel from its same-colour neighbours two to the left (left2), two
// up and two up-left, plus the coded error.
inline uint8_t Predict(int left2, const uint8_t *up, int x, int e)
{
    const int p = (3 * left2 + 3 * up[x] - 2 * up[x - 2]) >> 2;
    return Clamp8(p + e);
}

// Rows 2 .. h - 1 on the reader and the level flag of the caller, copied
// in: the pixel stores are bytes, which may alias anything, so state
// reached through a reference would go back to memory after every pixel.
[[gnu::always_inline]] inline bool DecodeRowsWith(WorkArea &area, BitReader &reader, bool &lastLevel)
{
    const std::array<Code, 4096> &codes = CodeTable();
    const int w = area.Width();
    for (int y = 2; y < area.Height(); ++y) {
        uint8_t *row = area.MosaicRow(y);
        const uint8_t *up = area.MosaicRow(y - 2);
        for (int x0 = 0; x0 < w; x0 += 16) {
            const int end = x0 + 16;
            const bool level = reader.Read(1) != 0;
            int x = x0;
            if (x0 == 0) {
                row[0] = static_cast<uint8_t>(reader.Read(8));
                row[1] = static_cast<uint8_t>(reader.Read(8));
                x = 2;
            }
            lastLevel = level;
            if (level) {
                for (; x < end; ++x)
                    row[x] = Levels[reader.Read(4)];
                continue;
            }
            // The two pixels to the left stay in registers: each pixel
            // predicts from the one two before it.
            int left2 = row[x - 2], left1 = row[x - 1];
            while (x < end) {
                const uint64_t window = reader.Window();
                // A run of zero codes, each reproducing its prediction.
                int zeros = window == 0 ? 64 : std::countl_zero(window);
                if (zeros > 0) {
                    zeros = std::min(zeros, end - x);
                    for (int n = 0; n < zeros; ++n, ++x) {
                        const uint8_t v = Predict(left2, up, x, 0);
                        row[x] = v;
                        left2 = left1;
                        left1 = v;
                    }
                    reader.Skip(zeros);
                    continue;
                }
                const Code code = codes[reader.Peek(12)];
                if (code.length == 0)
                    return false;
                reader.Skip(code.length);
                const uint8_t v = Predict(left2, up, x, code.value);
                row[x] = v;
                left2 = left1;
                left1 = v;
                ++x;
            }
        }
        if (reader.Overrun())
            return false;
    }
    return true;
}

// Rows 2 .. h - 1; false on an invalid code or a read past the data.
RVCAM_ROW_LOOP bool DecodeRows(WorkArea &area, BitReader &reader, bool &lastLevel)
{
    BitReader local = reader;
    bool level = lastLevel;
    const bool ok = DecodeRowsWith(area, local, level);
    reader = local;
    lastLevel = level;
    return ok;
}

}

void MirrorMosaic(WorkArea &area)
{
    const int w = area.Width();
    const int h = area.Height();
    for (int y = 0; y < h; ++y) {
        uint8_t *row = area.MosaicRow(y);
        for (int k = 1; k <= 3; ++k) {
            row[-k] = row[k];
            row[w - 1 + k] = row[w - 1 - k];
        }
    }
    auto copy = [&](int to, int from) {
        std::memcpy(area.MosaicRow(to) - 3, area.MosaicRow(from) - 3, area.MosaicStride());
    };
    copy(-1, 1);
    copy(-2, 2);
    copy(h, h - 2);
    copy(h + 1, h - 3);
    copy(h + 2, h - 4);
}

size_t DecodeA(WorkArea &area, std::span<const uint8_t> raw, std::span<uint8_t> rgb)
{
    const size_t used = DecodePacked(area, raw, rgb, 6);
    if (used == 0)
        return 0;
    AddDither(rgb, area.Width(), area.Height(), area.packedFrames);
    ++area.packedFrames;
    return used;
}

size_t DecodeB(WorkArea &area, std::span<const uint8_t> raw, std::span<uint8_t> rgb)
{
    return DecodePacked(area, raw, rgb, 8);
}

bool DecodeC(WorkArea &area, std::span<const uint8_t> raw, int mode)
{
    if (!area.Ready())
        return false;
    const int w = area.Width();
    const size_t literalEnd = FrameHeaderBytes + 2 * static_cast<size_t>(w);
    if (raw.size() < literalEnd)
        return false;
    uint8_t *row0 = area.MosaicRow(0);
    uint8_t *row1 = area.MosaicRow(1);
    std::memcpy(row0, raw.data() + FrameHeaderBytes, w);
    std::memcpy(row1, raw.data() + FrameHeaderBytes + w, w);

    // After a level block the camera starts the next frame's predictions
    // from the literal rows as a level block would have left them.
    const bool quantise = mode == 2 && area.rawBlockFlag;
    if (quantise) {
        const std::array<uint8_t, 256> &q = LevelQuantiser();
        for (int x = 2; x < w; ++x) {
            row0[x] = q[row0[x]];
            row1[x] = q[row1[x]];
        }
    }
    BitReader reader(raw.subspan(literalEnd));
    bool lastLevel = area.rawBlockFlag;
    bool ok = DecodeRows(area, reader, lastLevel);
    ok = ok && reader.Read(8) == EndMarker && !reader.Overrun();
    if (quantise) {
        // The picture keeps the rows as sent, whether or not the rest decoded.
        std::memcpy(row0, raw.data() + FrameHeaderBytes, w);
        std::memcpy(row1, raw.data() + FrameHeaderBytes + w, w);
    }
    if (!ok)
        return false;
    area.rawBlockFlag = lastLevel;
    MirrorMosaic(area);
    return true;
}

}
