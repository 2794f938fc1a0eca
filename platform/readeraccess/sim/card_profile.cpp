/*
 * Turns an INI profile into the byte images that the simulated card and security module serve.
 * LoadProfile parses the file, then passes one Reader through the steps for the card, its
 * applications, the purse and the security module. The steps do not stop on a bad value: they
 * record it through Reader::Fail, go on with a harmless substitute of usable size, and LoadProfile
 * looks at the outcome once at the end. The order of the steps therefore decides which of several
 * mistakes is reported.
 */
#include "platform/readeraccess/sim/card_profile.h"

#include "platform/readeraccess/sim/card_layout.h"
#include "platform/readeraccess/sim/ini_file.h"

#include "platform/core/outside_file.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace qrt::sim {

namespace {

// Collects the first error so that each reader below can stay a plain step.
class Reader {
public:
    // Keeps references to the parsed file and to the caller's error string, so both must outlive
    // the Reader.
    Reader(const IniFile &ini, std::filesystem::path folder, std::string &error)
        : ini_(ini), folder_(std::move(folder)), error_(error)
    {
    }

    // The error text doubles as the failure flag, which is why LoadProfile clears it before
    // anything else.
    bool Failed() const { return !error_.empty(); }

    void Fail(const std::string &what)
    {
        // Later failures are dropped, as they may merely follow from the first.
        if (error_.empty())
            error_ = what;
    }

    std::optional<std::string> Text(std::string_view section, std::string_view key) { return ini_.Value(section, key); }

    // With exactSize set, the result has that many bytes even when the key is missing or
    // malformed, so callers can copy without checking. With exactSize 0 any length passes, and a
    // missing key gives an empty result.
    Bytes HexValue(std::string_view section, std::string_view key, size_t exactSize = 0)
    {
        const auto value = Text(section, key);
        if (!value)
            return Bytes(exactSize, 0);
        auto bytes = ParseHex(*value);
        if (!bytes || (exactSize != 0 && bytes->size() != exactSize)) {
            Fail(std::string(section) + "." + std::string(key) + " is not " +
                 (exactSize ? std::to_string(exactSize) + " hex bytes" : "hex"));
            return Bytes(exactSize, 0);
        }
        return *bytes;
    }

    Block block(std::string_view section, std::string_view key)
    {
        const Bytes b = HexValue(section, key, 8);
        Block out{};
        std::copy(b.begin(), b.end(), out.begin());
        return out;
    }

    Bytes Code(std::string_view section, std::string_view key)
    {
        // A missing code becomes eight zero characters and so passes the length test below.
        const auto value = Text(section, key).value_or(std::string(8, '\0'));
        if (value.size() != 8)
            Fail(std::string(section) + "." + std::string(key) + " is not 8 characters");
        return ToBytes(value);
    }

    // A plain file of at most `limit` bytes in the profile's folder or below
    // it. Anything else (an empty name, a folder, a pipe, a name or link
    // leading out of the folder) is an error of the profile; a pipe is
    // refused without waiting for a writer.
    Bytes File(std::string_view section, std::string_view key, const std::string &name, size_t limit)
    {
        const std::string what = std::string(section) + "." + std::string(key) + " ";
        std::error_code failed;
        // Resolving both paths first removes ".." and follows links, so that the comparison sees
        // real locations.
        const std::filesystem::path folder = std::filesystem::weakly_canonical(folder_, failed);
        const std::filesystem::path path = std::filesystem::weakly_canonical(folder_ / name, failed);
        // Compares whole path components, not characters, so /a/bc does not count as lying below
        // /a/b. For folder /a/b and name ../x the path is /a/x: the two part at b, end stops short
        // of folder.end(), and the name is refused. If path has no component left after the
        // folder, it is the folder itself.
        const auto [end, inside] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
        if (failed || name.empty() || std::filesystem::path(name).is_absolute() || end != folder.end() ||
            inside == path.end()) {
            Fail(what + name + " is not a file in the profile's folder");
            return {};
        }
        const core::OutsideFile file = core::ReadOutsideFile(path.c_str(), limit);
        if (!file) {
            Fail(what + path.string() + " " + core::OutsideFileProblem(file, limit));
            return {};
        }
        return Bytes(file.bytes.begin(), file.bytes.end());
    }

    // Every key of the section must be one of the known ones.
    void OnlyKnownKeys(std::string_view section, const std::vector<std::string_view> &known)
    {
        const IniFile::Section *s = ini_.section(section);
        if (s == nullptr)
            return;
        // IniFile stores keys in lower case, so the known names must be given in lower case too.
        for (const auto &[key, value] : *s) {
            if (std::find(known.begin(), known.end(), key) == known.end())
                Fail("unknown key " + std::string(section) + "." + key);
        }
    }

private:
    const IniFile &ini_;
    std::filesystem::path folder_;
    std::string &error_;
};

// Writes one value over its range in a file image that is already zero-filled. A missing key
// leaves those zeros, whatever the padding; a text that is present, even an empty one, is filled
// up with the padding byte. With space padding, type = AB in the immigration section becomes 41 42
// 20 at offsets 15 to 17.
void PutField(Reader &r, const FieldLayout &field, uint8_t padding, Bytes &file, std::string_view section)
{
    const auto value = r.Text(section, field.key);
    if (!value)
        return;
    Bytes bytes;
    if (field.kind == FieldKind::Hex) {
        bytes = r.HexValue(section, field.key, field.width);
    } else {
        bytes = ToBytes(*value);
        if (bytes.size() > field.width)
            r.Fail(std::string(section) + "." + std::string(field.key) + " is longer than " +
                   std::to_string(field.width));
        // Also cuts a text that was too long, so that the copy below stays within the field
        // although the error is already recorded.
        bytes.resize(field.width, padding);
    }
    std::copy(bytes.begin(), bytes.end(), file.begin() + field.offset);
}

void ReadPhoto(Reader &r, Application &app)
{
    const auto name = r.Text("identity", "photo");
    if (!name)
        return;
    const Bytes jpeg = r.File("identity", "photo", *name, PhotoMaxSize);
    // The length goes in high byte first: a JPEG of 4000 bytes (0x0FA0) gets the header 01 0F A0.
    // The limit of 4000 keeps the length within two bytes.
    Bytes file{0x01, static_cast<uint8_t>(jpeg.size() >> 8), static_cast<uint8_t>(jpeg.size() & 0xFF)};
    file.insert(file.end(), jpeg.begin(), jpeg.end());
    app.files[PhotoFile] = std::move(file);
}

void ReadApplications(Reader &r, CardContents &card)
{
    const auto padding = r.Text("card", "text_padding").value_or("zero");
    if (padding != "zero" && padding != "space")
        r.Fail("card.text_padding is neither zero nor space");
    const uint8_t pad = padding == "space" ? ' ' : 0;

    for (const AppLayout &layout : CardLayout()) {
        // The aid decides whether the application is on the card; without it the section is passed
        // over.
        if (!r.Text(layout.section, "aid"))
            continue;
        Application app;
        app.aid = r.HexValue(layout.section, "aid");
        // Files must exist at full size before PutField copies into them by offset.
        for (const FileLayout &f : layout.files)
            app.files[f.file] = Bytes(f.size, 0);
        // Collects the accepted keys while the fields are read, so a new layout row is accepted
        // without a second list to maintain.
        std::vector<std::string_view> known{"aid"};
        for (const FieldLayout &field : layout.fields) {
            known.push_back(field.key);
            PutField(r, field, pad, app.files[field.file], layout.section);
        }
        if (layout.section == "identity") {
            known.push_back("photo");
            ReadPhoto(r, app);
        }
        r.OnlyKnownKeys(layout.section, known);
        card.applications.push_back(std::move(app));
    }
}

uint32_t ReadBalance(Reader &r)
{
    const std::string text = r.Text("purse", "balance").value_or("0");
    uint32_t balance = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), balance);
    // The end test rejects trailing characters, so 12a fails although 12 was parsed. The upper
    // bound is what fits the three bytes in which SimCard::PurseRecord stores the balance.
    if (ec != std::errc{} || end != text.data() + text.size() || balance > 0xFFFFFF)
        r.Fail("purse.balance is not a number up to 16777215");
    return balance;
}

SamContents ReadSam(Reader &r)
{
    SamContents sam;
    sam.atr = r.HexValue("sam", "atr");
    const Bytes options = r.HexValue("sam", "options", 4);
    std::copy(options.begin(), options.end(), sam.options.begin());
    sam.issuerCode = r.Code("sam", "issuer_code");
    sam.codeValue1 = r.Code("sam", "code_value_1");
    sam.codeValue2 = r.Code("sam", "code_value_2");
    sam.leftKc = r.block("sam", "left_kc");
    sam.rightKc = r.block("sam", "right_kc");
    sam.leftKt = r.block("sam", "left_kt");
    sam.rightKt = r.block("sam", "right_kt");
    r.OnlyKnownKeys("sam", {"atr", "options", "issuer_code", "code_value_1", "code_value_2", "left_kc", "right_kc",
                            "left_kt", "right_kt"});
    return sam;
}

} // namespace

std::optional<Profile> LoadProfile(const std::string &path, std::string &error)
{
    error.clear();
    const auto ini = IniFile::Load(path, error);
    // Returns without adding the path, since IniFile::Load has already put it into the error.
    if (!ini)
        return std::nullopt;
    Reader r(*ini, std::filesystem::path(path).parent_path(), error);
    Profile profile;
    profile.card.atr = r.HexValue("card", "atr");
    r.OnlyKnownKeys("card", {"atr", "text_padding"});
    ReadApplications(r, profile.card);
    r.OnlyKnownKeys("purse", {"balance"});
    profile.card.purseBalance = ReadBalance(r);
    profile.sam = ReadSam(r);
    // A missing ATR comes back from HexValue as empty without an error, so it has to be caught
    // here.
    if (!r.Failed() && (profile.card.atr.empty() || profile.sam.atr.empty()))
        r.Fail("card.atr and sam.atr are required");
    if (r.Failed()) {
        error = path + ": " + error;
        return std::nullopt;
    }
    return profile;
}

} // namespace qrt::sim
