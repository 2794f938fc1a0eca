/*
 * Checks the formatters by building card files as raw bytes and comparing the resulting records
 * with expected bytes at fixed offsets. Put writes into a card file, Expected holds the record
 * image and ExpectBytes compares the two over the whole struct, padding included. Records
 * therefore start from a known fill, either zeros or 'x', and the expected image starts from the
 * same one. A change to a record's layout or to a file offset fails here with the offset of the
 * first difference.
 */
#include "idcard/client/record_format.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace krd45 {
namespace {

using Bytes = std::vector<uint8_t>;

// Overwrites bytes in place and never grows the file, so at plus the text's length must fit the
// size it was created with.
void Put(Bytes &file, std::size_t at, const std::string &text)
{
    std::memcpy(file.data() + at, text.data(), text.size());
}
void Put(Bytes &file, std::size_t at, std::initializer_list<uint8_t> bytes)
{
    std::copy(bytes.begin(), bytes.end(), file.begin() + long(at));
}

// The record a formatter should produce, built from raw offsets so that a
// layout slip in the record structs shows as a byte difference.
template <typename Record>
struct Expected {
    // Zero-filled, so terminators and unused field tails need no entry when the record also starts
    // as zeros.
    Bytes bytes = Bytes(sizeof(Record), 0);
    void Text(std::size_t at, const std::string &t) { std::memcpy(bytes.data() + at, t.data(), t.size()); }
};

template <typename Record>
void ExpectBytes(const Record &record, const Expected<Record> &expected)
{
    // Compares raw memory instead of members, which also catches a field that moved or changed
    // width.
    const auto *raw = reinterpret_cast<const uint8_t *>(&record);
    for (std::size_t i = 0; i < sizeof(Record); ++i)
        ASSERT_EQ(raw[i], expected.bytes[i]) << "at offset " << i;
}

Bytes PersonalFile()
{
    Bytes p(424, 0);
    // The second and third bytes, 01 A8, are 424, the length of this file.
    Put(p, 0, {0x01, 0x01, 0xA8});
    Put(p, 3, "ALI BIN ABU");
    Put(p, 153, "ALI BIN ABU");
    Put(p, 233, "ALI");
    Put(p, 273, "800513145001");
    Put(p, 286, "L");
    Put(p, 287, "A1234567");
    Put(p, 295, {0x19, 0x80, 0x05, 0x13});
    Put(p, 299, "KUALA LUMPUR");
    Put(p, 324, {0x20, 0x01, 0x12, 0x31});
    Put(p, 328, "WARGANEGARA");
    Put(p, 346, "MELAYU");
    Put(p, 371, "ISLAM");
    Put(p, 382, "1");
    Put(p, 383, "AB");
    Put(p, 385, "CD");
    Put(p, 387, "OTHER");
    Put(p, 398, "B");
    Put(p, 399, {0x0A});
    // GC expiry date left zero; GCH nation padded with spaces, which stay.
    Put(p, 404, "NONE      ");
    return p;
}

TEST(RecordFormat, IdentityPersonalDataIsByteExact)
{
    // Value-initialised so that the address fields, which this formatter does not write, match the
    // zeros in the expected image.
    JPNCardInfo info{};
    FormatJPNPersonal(PersonalFile().data(), info);
    Expected<JPNCardInfo> e;
    e.Text(0, "01");
    e.Text(3, "01a8");
    e.Text(8, "ALI BIN ABU");
    e.Text(160, "ALI BIN ABU");
    e.Text(242, "ALI");
    e.Text(284, "800513145001");
    e.Text(299, "L");
    e.Text(304, "A1234567");
    // From the packed bytes 19 80 05 13: the day comes last on the card and first in the text.
    e.Text(314, "13/05/1980");
    e.Text(326, "KUALA LUMPUR");
    e.Text(353, "31/12/2001");
    e.Text(365, "WARGANEGARA");
    e.Text(385, "MELAYU");
    e.Text(412, "ISLAM");
    e.Text(425, "1");
    e.Text(428, "AB");
    e.Text(433, "CD");
    e.Text(438, "OTHER");
    e.Text(451, "B");
    e.Text(456, "0a");
    // A date of four zero bytes is still formatted, not left empty.
    e.Text(460, "00/00/0000");
    e.Text(472, "NONE      ");
    ExpectBytes(info, e);
}

TEST(RecordFormat, AddressLeavesThePersonalFieldsAndUnwrittenFieldsAlone)
{
    Bytes a(151, 0);
    Put(a, 3, "NO 1 JALAN SATU");
    Put(a, 33, "TAMAN DUA");
    Put(a, 63, "");
    Put(a, 93, {0x05, 0x04, 0x70});
    Put(a, 96, "KUALA LUMPUR");
    Put(a, 121, "WILAYAH PERSEKUTUAN");
    JPNCardInfo info;
    // Filling with 'x' makes each write visible: any byte the address formatter should leave alone
    // must still be 'x' afterwards.
    std::memset(&info, 'x', sizeof info);
    FormatJPNAddress(a.data(), info);
    Expected<JPNCardInfo> e;
    std::memset(e.bytes.data(), 'x', e.bytes.size());
    // The terminator is spelled out because the background is 'x' here, and the bytes after it in
    // the field must remain 'x'.
    e.Text(494, std::string("NO 1 JALAN SATU") + '\0');
    e.Text(526, std::string("TAMAN DUA") + '\0');
    // An empty line writes one byte, its terminator.
    e.Text(558, std::string(1, '\0'));
    e.Text(590, std::string("050470") + '\0');
    e.Text(598, std::string("KUALA LUMPUR") + '\0');
    e.Text(625, std::string("WILAYAH PERSEKUTUAN") + '\0');
    ExpectBytes(info, e);
}

// A text field is the card's bytes up to the first zero, cut to the field's
// width less its terminator.
TEST(RecordFormat, TextEndsAtItsFirstZeroByteOnly)
{
    struct Case {
        const char *name;
        std::string card; // the name's 80 card bytes, zero-filled
        std::string field;
    };
    // The first case passes its length of 11, since a plain literal would end at the embedded zero
    // and lose AMINAH.
    const Case cases[] = {
        {"zero inside", std::string("SITI\0AMINAH", 11), "SITI"},
        {"trailing spaces", "SITI AMINAH   ", "SITI AMINAH   "},
        {"leading spaces", "  SITI", "  SITI"},
        {"spaces only", "   ", "   "},
        {"all 80 bytes", std::string(80, 'N'), std::string(80, 'N')},
        {"empty", "", ""},
    };
    for (const Case &c : cases) {
        Bytes p(424, 0);
        Put(p, 153, c.card);
        JPNCardInfo info;
        // With no zero in the record beforehand, the field ends correctly only if the formatter
        // wrote the terminator itself.
        std::memset(&info, 'x', sizeof info);
        FormatJPNPersonal(p.data(), info);
        EXPECT_EQ(std::string(info.Name), c.field) << c.name;
    }
}

TEST(RecordFormat, DrivingLicenceIsByteExact)
{
    Bytes l(416, 0);
    Put(l, 0, {0x02, 0x01, 0xA0, 0x07});
    // The third place holds no known code, so it is skipped and the result closes up to PDLCDLPSV.
    Put(l, 4, "PDLCDLXXXPSV");
    Put(l, 16, "B2 D");
    Put(l, 46, "PSV1");
    Put(l, 52, "BAS");
    Put(l, 202, "GDL9");
    Put(l, 208, "MOTOKAR");
    Put(l, 358, {0x20, 0x10, 0x01, 0x02, 0x20, 0x20, 0x03, 0x04});
    Put(l, 390, "H123");
    Put(l, 410, {0x0C, 0xFF, 0x20, 0x21, 0x06, 0x30});
    JPJCardInfo info{};
    FormatJPJ(l.data(), info);
    Expected<JPJCardInfo> e;
    e.Text(0, "02");
    e.Text(3, "01a0");
    e.Text(8, "07");
    e.Text(11, "PDLCDLPSV");
    e.Text(25, "B2 D");
    e.Text(57, "PSV1");
    e.Text(65, "BAS");
    e.Text(217, "GDL9");
    e.Text(225, "MOTOKAR");
    e.Text(377, "02/01/201004/03/2020");
    // Three validity ranges left at zero on the card each give two zero dates with no gap between
    // them.
    e.Text(399, "00/00/000000/00/0000");
    e.Text(421, "00/00/000000/00/0000");
    e.Text(443, "00/00/000000/00/0000");
    e.Text(465, "H123");
    // The bytes 0C and FF come out as lower-case hex, not as decimal 12 and 255.
    e.Text(487, "0c");
    e.Text(490, "ff");
    e.Text(493, "30/06/2021");
    ExpectBytes(info, e);
}

struct LicenceCase {
    const char *classes; // L 4-15
    const char *expected;
};

TEST(RecordFormat, LicenceClassesRunTogetherInOrder)
{
    const LicenceCase cases[] = {
        {"PDLCDLXXXPSV", "PDLCDLPSV"},
        {"XXXPRBGDLXXX", "PRBGDL"},
        {"PDLPRBGDLPSV", "PDLPRBGDLPSV"},
        {"CDLPDLPSVGDL", ""}, // codes only count in their own place
    };
    for (const LicenceCase &c : cases) {
        Bytes l(416, 0);
        Put(l, 4, c.classes);
        // Starts as zeros, so a row where no code matches reads as an empty string.
        JPJCardInfo info{};
        FormatJPJ(l.data(), info);
        EXPECT_STREQ(info.LicenseType, c.expected) << c.classes;
    }
}

TEST(RecordFormat, ImmigrationGroupsFillTheirOwnFields)
{
    Bytes i(22, 0);
    Put(i, 0, {0x03, 0x00, 0x16});
    Put(i, 3, "A12345678");
    Put(i, 15, "P");
    Put(i, 18, {0x20, 0x30, 0x12, 0x01});
    IMMCardInfo info{};
    // Group 2 goes first to show that the version and size stay zero unless group 1 is formatted.
    FormatIMMGroup(2, i.data(), info);
    Expected<IMMCardInfo> e;
    e.Text(39, "A12345678");
    e.Text(53, "P");
    e.Text(58, "01/12/2030");
    ExpectBytes(info, e);
    // Formats into the same record, so the group 2 texts already expected must survive. The group
    // 1 texts sit 31 bytes before them, one group's size.
    FormatIMMGroup(1, i.data(), info);
    e.Text(0, "03");
    e.Text(3, "0016");
    e.Text(8, "A12345678");
    e.Text(22, "P");
    e.Text(27, "01/12/2030");
    ExpectBytes(info, e);
}

} // namespace
} // namespace krd45
