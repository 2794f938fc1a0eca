#include "idcard/client/card_tables.h"

namespace krd45 {
namespace {

constexpr Aid aidTable[] = {
    {0xA0, 0x00, 0x00, 0x00, 0x74, 0x4A, 0x50, 0x4E, 0x00, 0x10},
    {0xA0, 0x00, 0x00, 0x00, 0x74, 0x4A, 0x50, 0x4A, 0x00, 0x10},
    {0xA0, 0x00, 0x00, 0x00, 0x74, 0x49, 0x4D, 0x4D, 0x00, 0x10},
};

constexpr Aid alternateAidTable[] = {
    {0xA0, 0x00, 0x00, 0x00, 0x74, 0x00, 0x1C, 0x00, 0x00, 0x01},
    {0xA0, 0x00, 0x00, 0x00, 0x74, 0x00, 0x0C, 0x35, 0x00, 0x00},
    {0xA0, 0x00, 0x00, 0x00, 0x74, 0x00, 0x06, 0x7C, 0x00, 0x00},
};

// Rows 3 to 5 are files no read uses. The immigration groups 2 and 3 are not
// stored apart on the card, so their rows repeat group 1's range.
constexpr FileRange fileIndexTable[] = {
    {1, 0, 424}, {2, 3, 4003}, {3, 3, 4},  {3, 7, 512}, {3, 605, 512},
    {4, 0, 151}, {1, 0, 416},  {1, 0, 22}, {1, 0, 22},  {1, 0, 22},
};

} // namespace

const Aid &AidOf(CardApp app) { return aidTable[int(app) - 1]; }
const Aid &AlternateAidOf(CardApp app) { return alternateAidTable[int(app) - 1]; }

const FileRange &fileRange(int row) { return fileIndexTable[row - 1]; }

std::array<uint8_t, 8> PresentParamData(int row)
{
    const FileRange &r = fileRange(row);
    return {uint8_t(r.file),   uint8_t(r.file >> 8),  0x01, 0x00, uint8_t(r.offset), uint8_t(r.offset >> 8),
            uint8_t(r.length), uint8_t(r.length >> 8)};
}

std::array<uint8_t, 5> ReadDfData(int row)
{
    const FileRange &r = fileRange(row);
    return {0x08, 0x00, 0x00, uint8_t(r.length), uint8_t(r.length >> 8)};
}

} // namespace krd45
