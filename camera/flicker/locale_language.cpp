/*
 * Turns the environment of the process into a 16-bit language identifier. UserLanguage first gives
 * the override variable to LanguageOverride, which reads hexadecimal digits, and otherwise gives
 * the first locale variable with text in it to LanguageOfLocale, which searches a fixed table.
 * Both return nothing for text they do not take; UserLanguage then moves on to the locale or
 * settles on English (United States), so its result is never 0.
 */
#include "camera/flicker/locale_language.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace rvflicker {
namespace {

struct LocaleLanguage {
    // Must be lower case with an underscore: LanguageOfLocale lowers the name it looks for, so an
    // entry with a capital would never match.
    const char *name; // language_territory, or a language alone for its main territory
    LANGID language;
};

// Every language of the flicker tables, and the other languages a desk is
// commonly run under.
constexpr LocaleLanguage Languages[] = {
    {"en", 0x0409},    {"en_us", 0x0409}, {"en_gb", 0x0809}, {"en_au", 0x0C09}, {"en_ca", 0x1009}, {"en_nz", 0x1409},
    {"en_ie", 0x1809}, {"en_za", 0x1C09}, {"en_jm", 0x2009}, {"en_bz", 0x2809}, {"en_tt", 0x2C09}, {"en_zw", 0x3009},
    {"en_ph", 0x3409}, {"nl", 0x0413},    {"nl_nl", 0x0413}, {"nl_be", 0x0813}, {"fr", 0x040C},    {"fr_fr", 0x040C},
    {"fr_be", 0x080C}, {"fr_ca", 0x0C0C}, {"fr_ch", 0x100C}, {"fr_lu", 0x140C}, {"fr_mc", 0x180C}, {"de", 0x0407},
    {"de_de", 0x0407}, {"de_ch", 0x0807}, {"de_at", 0x0C07}, {"de_lu", 0x1007}, {"de_li", 0x1407}, {"it", 0x0410},
    {"it_it", 0x0410}, {"it_ch", 0x0810}, {"es", 0x0C0A},    {"es_es", 0x0C0A}, {"es_mx", 0x080A}, {"es_gt", 0x100A},
    {"es_cr", 0x140A}, {"es_pa", 0x180A}, {"es_do", 0x1C0A}, {"es_ve", 0x200A}, {"es_co", 0x240A}, {"es_pe", 0x280A},
    {"es_ar", 0x2C0A}, {"es_ec", 0x300A}, {"es_cl", 0x340A}, {"es_uy", 0x380A}, {"es_py", 0x3C0A}, {"es_bo", 0x400A},
    {"es_sv", 0x440A}, {"es_hn", 0x480A}, {"es_ni", 0x4C0A}, {"es_pr", 0x500A}, {"sv", 0x041D},    {"sv_se", 0x041D},
    {"sv_fi", 0x081D}, {"nb", 0x0414},    {"nb_no", 0x0414}, {"no", 0x0414},    {"no_no", 0x0414}, {"nn", 0x0814},
    {"nn_no", 0x0814}, {"pt", 0x0416},    {"pt_br", 0x0416}, {"pt_pt", 0x0816}, {"zh", 0x0804},    {"zh_cn", 0x0804},
    {"zh_tw", 0x0404}, {"zh_hk", 0x0C04}, {"zh_sg", 0x1004}, {"zh_mo", 0x1404}, {"ko", 0x0412},    {"ko_kr", 0x0412},
    {"ja", 0x0411},    {"ja_jp", 0x0411}, {"ru", 0x0419},    {"ru_ru", 0x0419}, {"pl", 0x0415},    {"pl_pl", 0x0415},
    {"da", 0x0406},    {"da_dk", 0x0406}, {"fi", 0x040B},    {"fi_fi", 0x040B}, {"el", 0x0408},    {"el_gr", 0x0408},
    {"tr", 0x041F},    {"tr_tr", 0x041F}, {"cs", 0x0405},    {"cs_cz", 0x0405}, {"hu", 0x040E},    {"hu_hu", 0x040E},
};

// A variable set to the empty string counts as not set, so an empty LC_ALL does not hide LANG. The
// pointer leads into the environment and is good only until that changes.
const char *Variable(const char *name)
{
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

} // namespace

std::optional<LANGID> LanguageOfLocale(std::string_view locale)
{
    // The codeset and the modifier say nothing of the language.
    locale = locale.substr(0, locale.find_first_of(".@"));
    std::string name(locale);
    // tolower is defined only for unsigned char values and EOF, so a negative char has to be
    // converted first.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    for (const LocaleLanguage &l : Languages) {
        // Only whole names match: "de_xx" gives nothing and does not fall back to "de".
        if (name == l.name)
            return l.language;
    }
    return std::nullopt;
}

std::optional<LANGID> LanguageOverride(std::string_view text)
{
    // "0x" alone keeps its prefix and then fails at the x, which is no digit.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    // Four digits fill 16 bits, so the cast at the end loses nothing.
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    unsigned id = 0;
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        // "0807" runs through 0, 8, 0x80 and 0x807.
        id = id * 16 + unsigned(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    if (id == 0)
        return std::nullopt;
    return static_cast<LANGID>(id);
}

LANGID UserLanguage()
{
    // An override that names no language is passed over for the locale,
    // not taken as language 0.
    if (const char *named = Variable("CALVANE_LANGID")) {
        if (const std::optional<LANGID> language = LanguageOverride(named))
            return *language;
    }
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // The first variable with text decides, even when the table does not know its name:
        // LC_ALL=C with LANG=de_DE gives English (United States), not German.
        if (const char *locale = Variable(variable))
            return LanguageOfLocale(locale).value_or(win32::LANG_ENGLISH_US);
    }
    return win32::LANG_ENGLISH_US;
}

} // namespace rvflicker
