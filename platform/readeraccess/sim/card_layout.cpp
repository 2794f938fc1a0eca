/*
 * Holds the constant tables that place named profile values at byte ranges of the card's files. A
 * row gives a key, a file number, an offset, a width and a kind; a file row gives the size to
 * allocate. The three applications share one array, handed out as a span by CardLayout, and
 * ReadApplications walks it to build the file images. A check at compile time ties the field rows
 * to the file rows, so code that copies values in need not test bounds itself.
 */
#include "platform/readeraccess/sim/card_layout.h"

namespace qrt::sim {

namespace {

using K = FieldKind;

// File 3 has no field rows, so it stays 1117 zero bytes. File 2, the photo, is missing here
// because its size depends on the JPEG; ReadPhoto adds it.
constexpr FileLayout IdentityFiles[] = {{1, 424}, {3, 1117}, {4, 151}};

// Rows follow one another without gaps: an offset is the previous offset plus its width, as in 153
// + 80 = 233. Widening a row means moving the later rows of that file and its size.
constexpr FieldLayout IdentityFields[] = {
    {"version", 1, 0, 1, K::Hex},
    {"size", 1, 1, 2, K::Hex},
    {"o_name", 1, 3, 150, K::Text},
    {"name", 1, 153, 80, K::Text},
    {"ks_name", 1, 233, 40, K::Text},
    {"identity_number", 1, 273, 13, K::Text},
    {"gender", 1, 286, 1, K::Text},
    {"old_identity_number", 1, 287, 8, K::Text},
    {"birth_date", 1, 295, 4, K::Hex},
    {"birth_place", 1, 299, 25, K::Text},
    {"issue_date", 1, 324, 4, K::Hex},
    {"citizenship", 1, 328, 18, K::Text},
    {"race", 1, 346, 25, K::Text},
    {"religion", 1, 371, 11, K::Text},
    {"em_origine", 1, 382, 1, K::Text},
    {"rj", 1, 383, 2, K::Text},
    {"kt", 1, 385, 2, K::Text},
    {"other_identity", 1, 387, 11, K::Text},
    {"category", 1, 398, 1, K::Text},
    {"second_version", 1, 399, 1, K::Hex},
    {"gc_expiry_date", 1, 400, 4, K::Hex},
    {"gch_nation", 1, 404, 20, K::Text},
    {"address_header", 4, 0, 3, K::Hex},
    {"address_line1", 4, 3, 30, K::Text},
    {"address_line2", 4, 33, 30, K::Text},
    {"address_line3", 4, 63, 30, K::Text},
    {"postcode", 4, 93, 3, K::Hex},
    {"city", 4, 96, 25, K::Text},
    {"state", 4, 121, 30, K::Text},
};

constexpr FileLayout LicenceFiles[] = {{1, 416}};

constexpr FieldLayout LicenceFields[] = {
    {"version", 1, 0, 1, K::Hex},
    {"size", 1, 1, 2, K::Hex},
    {"owner_category", 1, 3, 1, K::Hex},
    {"licence_type", 1, 4, 12, K::Text},
    {"vehicle_class", 1, 16, 30, K::Text},
    {"psv_class", 1, 46, 6, K::Text},
    {"psv_description", 1, 52, 150, K::Text},
    {"gdl_class", 1, 202, 6, K::Text},
    {"pdl_description", 1, 208, 150, K::Text},
    {"pdl_validity", 1, 358, 8, K::Hex},
    {"cdl_validity", 1, 366, 8, K::Hex},
    {"psv_validity", 1, 374, 8, K::Hex},
    {"gdl_validity", 1, 382, 8, K::Hex},
    {"handireg_number", 1, 390, 20, K::Text},
    {"kejara_points", 1, 410, 1, K::Hex},
    {"suspengen_number", 1, 411, 1, K::Hex},
    {"kejara_points_date", 1, 412, 4, K::Hex},
};

constexpr FileLayout ImmigrationFiles[] = {{1, 22}};

constexpr FieldLayout ImmigrationFields[] = {
    {"version", 1, 0, 1, K::Hex}, {"size", 1, 1, 2, K::Hex},         {"number", 1, 3, 12, K::Text},
    {"type", 1, 15, 3, K::Text},  {"expiry_date", 1, 18, 4, K::Hex},
};

// The order here becomes the order of CardContents::applications, and the tests index by it.
constexpr AppLayout layouts[] = {
    {"identity", IdentityFiles, IdentityFields},
    {"licence", LicenceFiles, LicenceFields},
    {"immigration", ImmigrationFiles, ImmigrationFields},
};

// Every field must lie inside a file of its application.
constexpr bool FieldsFit(const AppLayout &app)
{
    for (const FieldLayout &field : app.fields) {
        bool fits = false;
        for (const FileLayout &file : app.files)
            fits = fits || (file.file == field.file && field.offset + field.width <= file.size);
        if (!fits)
            return false;
    }
    return true;
}
// Layouts are listed by index, so a fourth one needs its own term here to be checked.
static_assert(FieldsFit(layouts[0]) && FieldsFit(layouts[1]) && FieldsFit(layouts[2]));

} // namespace

std::span<const AppLayout> CardLayout() { return layouts; }

} // namespace qrt::sim
