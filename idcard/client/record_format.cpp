#include "idcard/client/record_format.h"

#include <cstdio>
#include <cstring>

namespace krd45 {
namespace {

template <std::size_t W>
void putChars(char (&field)[W], const uint8_t *src, std::size_t n)
{
    std::size_t len = 0;
    while (len < n && len < W - 1 && src[len] != 0)
        ++len;
    std::memcpy(field, src, len);
    field[len] = '\0';
}

template <std::size_t W>
void putHex(char (&field)[W], const uint8_t *src, std::size_t n)
{
    static_assert(W >= 3);
    for (std::size_t k = 0; k < n && 2 * k + 2 < W; ++k)
        std::snprintf(field + 2 * k, W - 2 * k, "%.2x", src[k]);
}

// Packed century, year, month, day as dd/mm/ccyy.
void dateText(char *out, const uint8_t *b) { std::snprintf(out, 11, "%.2x/%.2x/%.2x%.2x", b[3], b[2], b[0], b[1]); }

template <std::size_t W>
void putDate(char (&field)[W], const uint8_t *src)
{
    static_assert(W >= 11);
    dateText(field, src);
}

template <std::size_t W>
void putRange(char (&field)[W], const uint8_t *src)
{
    static_assert(W >= 21);
    dateText(field, src);
    dateText(field + 10, src + 4);
}

struct LicenceTest {
    int at;
    const char *codes[2];
};

constexpr LicenceTest licenceTests[] = {
    {4, {"PDL", nullptr}},
    {7, {"CDL", "PRB"}},
    {10, {"GDL", nullptr}},
    {13, {"PSV", nullptr}},
};

void putLicenceClasses(char (&field)[14], const uint8_t *l)
{
    std::size_t p = 0;
    for (const LicenceTest &test : licenceTests) {
        char text[4] = {};
        std::memcpy(text, l + test.at, 3); // stops early at a zero byte when compared
        for (const char *code : test.codes) {
            if (code && std::strcmp(text, code) == 0) {
                std::memcpy(field + p, code, 3);
                p += 3;
                field[p] = '\0';
                break;
            }
        }
    }
}

} // namespace

void formatJPNPersonal(const uint8_t *p, JPNCardInfo &info)
{
    putHex(info.VersionNo, p + 0, 1);
    putHex(info.Size, p + 1, 2);
    putChars(info.OName, p + 3, 150);
    putChars(info.Name, p + 153, 80);
    putChars(info.KSName, p + 233, 40);
    putChars(info.IDNo, p + 273, 13);
    putChars(info.Gender, p + 286, 1);
    putChars(info.OldIDNo, p + 287, 8);
    putDate(info.BirthDate, p + 295);
    putChars(info.BirthPlace, p + 299, 25);
    putDate(info.IssueDate, p + 324);
    putChars(info.Citizenship, p + 328, 18);
    putChars(info.Race, p + 346, 25);
    putChars(info.Religion, p + 371, 11);
    putChars(info.EMOrigine, p + 382, 1);
    putChars(info.RJ, p + 383, 2);
    putChars(info.KT, p + 385, 2);
    putChars(info.OtherID, p + 387, 11);
    putChars(info.Category, p + 398, 1);
    putHex(info.CardVerNo, p + 399, 1);
    putDate(info.GCExpiryDate, p + 400);
    putChars(info.GCHNation, p + 404, 20);
}

void formatJPNAddress(const uint8_t *a, JPNCardInfo &info)
{
    putChars(info.Address1, a + 3, 30);
    putChars(info.Address2, a + 33, 30);
    putChars(info.Address3, a + 63, 30);
    putHex(info.PostCode, a + 93, 3);
    putChars(info.City, a + 96, 25);
    putChars(info.State, a + 121, 30);
}

void formatJPJ(const uint8_t *l, JPJCardInfo &info)
{
    putHex(info.VerNo, l + 0, 1);
    putHex(info.Size, l + 1, 2);
    putHex(info.OwnerCategory, l + 3, 1);
    putLicenceClasses(info.LicenseType, l);
    putChars(info.VehicleClass, l + 16, 30);
    putChars(info.PSVClass, l + 46, 6);
    putChars(info.PSVDesc, l + 52, 150);
    putChars(info.GDLClass, l + 202, 6);
    putChars(info.PDLDesc, l + 208, 150);
    putRange(info.PDLValidity, l + 358);
    putRange(info.CDLValidity, l + 366);
    putRange(info.PSVValidity, l + 374);
    putRange(info.GDLValidity, l + 382);
    putChars(info.HandiRegNo, l + 390, 20);
    putHex(info.KejaraPoint, l + 410, 1);
    putHex(info.SuspenGenNo, l + 411, 1);
    putDate(info.KejaraPointDate, l + 412);
}

void formatIMMGroup(int group, const uint8_t *i, IMMCardInfo &info)
{
    if (group == 1) {
        putHex(info.VersionNo, i + 0, 1);
        putHex(info.Size, i + 1, 2);
    }
    IMMGroup &g = info.Group[group - 1];
    putChars(g.Number, i + 3, 12);
    putChars(g.Type, i + 15, 3);
    putDate(g.ExpiryDate, i + 18);
}

} // namespace krd45
