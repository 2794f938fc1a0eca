#include "camera/driver/pipeline/defects.h"

namespace rvcam::pipeline {

void CorrectDefectsRaw(WorkArea &area, const EepromImage &eeprom)
{
    const int w = area.Width(), h = area.Height();
    for (int i = 0; i < eeprom.DefectCount(); ++i) {
        const int x = eeprom.DefectColumn(i), y = eeprom.DefectRow(i);
        if (x >= w || y >= h)
            continue;
        int sum = 0, count = 0;
        auto take = [&](bool exists, int nx, int ny) {
            if (exists) {
                sum += area.MosaicRow(ny)[nx];
                ++count;
            }
        };
        take(x >= 2, x - 2, y);
        take(y >= 2, x, y - 2);
        take(x + 2 < w, x + 2, y);
        take(y + 2 < h, x, y + 2);
        if (count > 0)
            area.MosaicRow(y)[x] = static_cast<uint8_t>(sum / count);
    }
}

namespace {

struct Offset {
    int row, column;
};

// The pixels one entry corrects and their neighbours, by case.
struct DefectCase {
    int rowSteps[2];    // a
    int columnSteps[2]; // b
    // Neighbour k of the pixel (r0 + a, x' + b): (r0 + ra[k] * a + r[k], x' + cb[k] * b + c[k]).
    int r[4], ra[4], c[4], cb[4];
};

// A: a in {0, -1}, b in {0, 1}; B: a in {0, 1}, b in {0, 1}; C: a in {0, -1},
// b in {0, -1}; D: a in {0, 1}, b in {0, -1}.
constexpr DefectCase Cases[4] = {
    {{0, -1}, {0, 1}, {0, -2, 0, 1}, {0, -1, 0, -1}, {-1, 0, 2, 0}, {-1, 0, -1, 0}},
    {{0, 1}, {0, 1}, {0, -1, 0, 2}, {0, -1, 0, -1}, {-1, 0, 2, 0}, {-1, 0, -1, 0}},
    {{0, -1}, {0, -1}, {0, -2, 0, 1}, {0, -1, 0, -1}, {-2, 0, 1, 0}, {-1, 0, -1, 0}},
    {{0, 1}, {0, -1}, {0, -1, 0, 2}, {0, -1, 0, -1}, {-2, 0, 1, 0}, {-1, 0, -1, 0}},
};

}

void CorrectDefectsRgb(std::span<uint8_t> rgb, int width, int height, const EepromImage &eeprom)
{
    if (rgb.size() < static_cast<size_t>(width) * height * 3)
        return;
    auto inside = [&](int row, int column) { return row >= 0 && row < height && column >= 0 && column < width; };
    auto at = [&](int row, int column, int k) -> uint8_t & {
        return rgb[(static_cast<size_t>(row) * width + column) * 3 + k];
    };
    // The mean of those neighbours that exist; none leaves the pixel.
    auto correct = [&](int row, int column, int k, const Offset(&neighbours)[4]) {
        if (!inside(row, column))
            return;
        int sum = 0, count = 0;
        for (const Offset &n : neighbours)
            if (inside(n.row, n.column)) {
                sum += at(n.row, n.column, k);
                ++count;
            }
        if (count > 0)
            at(row, column, k) = static_cast<uint8_t>(sum / count);
    };
    for (int i = 0; i < eeprom.DefectCount(); ++i) {
        const int x = static_cast<int16_t>(eeprom.DefectColumn(i));
        const int y = static_cast<int16_t>(eeprom.DefectRow(i));
        const int column = x / 2;
        const int r0 = height - 1 - (y - 1) / 2;
        if (r0 < 0)
            break;
        const int cx = x % 4, cy = (y - 1) % 4;
        if (cx < 0 || cy < 0)
            continue;
        // Cases A .. D: red (k = 2) at (0 | 2, 0 | 2), blue (k = 0) at (1 | 3, 1 | 3).
        const bool red = cx % 2 == 0 && cy % 2 == 0;
        const bool blue = cx % 2 == 1 && cy % 2 == 1;
        if (!red && !blue) {
            const Offset n[4] = {{r0, column - 1}, {r0 - 1, column}, {r0, column + 1}, {r0 + 1, column}};
            correct(r0, column, 1, n);
            continue;
        }
        const DefectCase &c = Cases[(cx / 2) * 2 + (cy / 2)];
        for (int a : c.rowSteps)
            for (int b : c.columnSteps) {
                Offset n[4];
                for (int k = 0; k < 4; ++k)
                    n[k] = {r0 + c.ra[k] * a + c.r[k], column + c.cb[k] * b + c.c[k]};
                correct(r0 + a, column + b, red ? 2 : 0, n);
            }
    }
}

}
