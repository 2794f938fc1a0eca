/*
 * Turns the packed bytes of card files into the fixed-width text fields of the client's records.
 * Each public formatter walks one file by byte offset and hands the pieces to small helpers for
 * text, hex, dates or licence codes. The helpers know the field width from the array type, so a
 * long source is cut instead of running into the next field. No state is kept between calls.
 */
#include "idcard/client/record_format.h"

#include <cstdio>
#include <cstring>

namespace krd45 {
namespace {

template <std::size_t W>
void PutChars(char (&field)[W], const uint8_t *src, std::size_t n)
{
    // Stops at n source bytes, W - 1 characters or a zero byte, whichever comes first. A name that
    // fills its 80 bytes has no zero of its own, so n keeps the next field out.
    std::size_t len = 0;
    while (len < n && len < W - 1 && src[len] != 0)
        ++len;
    std::memcpy(field, src, len);
    field[len] = '\0';
}

template <std::size_t W>
void PutHex(char (&field)[W], const uint8_t *src, std::size_t n)
{
    static_assert(W >= 3);
    // Each byte needs two digits and a terminator: with W of 3, k = 0 passes (2 < 3) and k = 1
    // does not (4 < 3).
    for (std::size_t k = 0; k < n && 2 * k + 2 < W; ++k)
        std::snprintf(field + 2 * k, W - 2 * k, "%.2x", src[k]);
}

// Packed century, year, month, day as dd/mm/ccyy.
void DateText(char *out, const uint8_t *b) { std::snprintf(out, 11, "%.2x/%.2x/%.2x%.2x", b[3], b[2], b[0], b[1]); }

template <std::size_t W>
void PutDate(char (&field)[W], const uint8_t *src)
{
    static_assert(W >= 11);
    // Ten characters and a terminator: 19 80 05 13 becomes 13/05/1980.
    DateText(field, src);
}

template <std::size_t W>
void PutRange(char (&field)[W], const uint8_t *src)
{
    static_assert(W >= 21);
    DateText(field, src);
    // Starts on the first date's terminator, so both dates run together as 20 characters with no
    // separator.
    DateText(field + 10, src + 4);
}

struct LicenceTest {
    int at;
    const char *codes[2];
};

// Offsets count from the start of the licence file, and a code is accepted only at its own offset.
constexpr LicenceTest LicenceTests[] = {
    {4, {"PDL", nullptr}},
    {7, {"CDL", "PRB"}},
    {10, {"GDL", nullptr}},
    {13, {"PSV", nullptr}},
};

// Four codes of three characters and a terminator need 13 of the 14 bytes.
void PutLicenceClasses(char (&field)[14], const uint8_t *l)
{
    std::size_t p = 0;
    for (const LicenceTest &test : LicenceTests) {
        char text[4] = {};
        std::memcpy(text, l + test.at, 3); // stops early at a zero byte when compared
        for (const char *code : test.codes) {
            if (code && std::strcmp(text, code) == 0) {
                std::memcpy(field + p, code, 3);
                p += 3;
                field[p] = '\0';
                // One place adds at most one code.
                break;
            }
        }
    }
}

} // namespace

void FormatJPNPersonal(const uint8_t *p, JPNCardInfo &info)
{
    PutHex(info.VersionNo, p + 0, 1);
    PutHex(info.Size, p + 1, 2);
    PutChars(info.OName, p + 3, 150);
    PutChars(info.Name, p + 153, 80);
    PutChars(info.KSName, p + 233, 40);
    PutChars(info.IDNo, p + 273, 13);
    PutChars(info.Gender, p + 286, 1);
    PutChars(info.OldIDNo, p + 287, 8);
    PutDate(info.BirthDate, p + 295);
    PutChars(info.BirthPlace, p + 299, 25);
    PutDate(info.IssueDate, p + 324);
    PutChars(info.Citizenship, p + 328, 18);
    PutChars(info.Race, p + 346, 25);
    PutChars(info.Religion, p + 371, 11);
    PutChars(info.EMOrigine, p + 382, 1);
    PutChars(info.RJ, p + 383, 2);
    PutChars(info.KT, p + 385, 2);
    PutChars(info.OtherID, p + 387, 11);
    PutChars(info.Category, p + 398, 1);
    PutHex(info.CardVerNo, p + 399, 1);
    PutDate(info.GCExpiryDate, p + 400);
    PutChars(info.GCHNation, p + 404, 20);
}

void FormatJPNAddress(const uint8_t *a, JPNCardInfo &info)
{
    PutChars(info.Address1, a + 3, 30);
    PutChars(info.Address2, a + 33, 30);
    PutChars(info.Address3, a + 63, 30);
    // Three packed bytes give six digits: 05 04 70 becomes 050470.
    PutHex(info.PostCode, a + 93, 3);
    PutChars(info.City, a + 96, 25);
    PutChars(info.State, a + 121, 30);
}

void FormatJPJ(const uint8_t *l, JPJCardInfo &info)
{
    PutHex(info.VerNo, l + 0, 1);
    PutHex(info.Size, l + 1, 2);
    PutHex(info.OwnerCategory, l + 3, 1);
    PutLicenceClasses(info.LicenseType, l);
    PutChars(info.VehicleClass, l + 16, 30);
    PutChars(info.PSVClass, l + 46, 6);
    PutChars(info.PSVDesc, l + 52, 150);
    PutChars(info.GDLClass, l + 202, 6);
    PutChars(info.PDLDesc, l + 208, 150);
    PutRange(info.PDLValidity, l + 358);
    PutRange(info.CDLValidity, l + 366);
    PutRange(info.PSVValidity, l + 374);
    PutRange(info.GDLValidity, l + 382);
    PutChars(info.HandiRegNo, l + 390, 20);
    // Shown in hex, so a byte of 0C reads 0c, not 12.
    PutHex(info.KejaraPoint, l + 410, 1);
    PutHex(info.SuspenGenNo, l + 411, 1);
    PutDate(info.KejaraPointDate, l + 412);
}

void FormatIMMGroup(int group, const uint8_t *i, IMMCardInfo &info)
{
    if (group == 1) {
        PutHex(info.VersionNo, i + 0, 1);
        PutHex(info.Size, i + 1, 2);
    }
    // Indexes without a check, so group must be 1 to 3.
    IMMGroup &g = info.Group[group - 1];
    PutChars(g.Number, i + 3, 12);
    PutChars(g.Type, i + 15, 3);
    PutDate(g.ExpiryDate, i + 18);
}

} // namespace krd45
