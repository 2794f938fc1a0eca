#include "sim/card_profile.h"

#include "sim/card_layout.h"
#include "sim/ini_file.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qrt::sim {

namespace {

// Collects the first error so that each reader below can stay a plain step.
class Reader {
public:
    Reader(const IniFile &ini, std::filesystem::path folder, std::string &error)
        : ini_(ini), folder_(std::move(folder)), error_(error) {}

    bool failed() const { return !error_.empty(); }

    void fail(const std::string &what) {
        if (error_.empty())
            error_ = what;
    }

    std::optional<std::string> text(std::string_view section, std::string_view key) { return ini_.value(section, key); }

    Bytes hex(std::string_view section, std::string_view key, size_t exactSize = 0) {
        const auto value = text(section, key);
        if (!value)
            return Bytes(exactSize, 0);
        auto bytes = parseHex(*value);
        if (!bytes || (exactSize != 0 && bytes->size() != exactSize)) {
            fail(std::string(section) + "." + std::string(key) + " is not " +
                 (exactSize ? std::to_string(exactSize) + " hex bytes" : "hex"));
            return Bytes(exactSize, 0);
        }
        return *bytes;
    }

    Block block(std::string_view section, std::string_view key) {
        const Bytes b = hex(section, key, 8);
        Block out{};
        std::copy(b.begin(), b.end(), out.begin());
        return out;
    }

    Bytes code(std::string_view section, std::string_view key) {
        const auto value = text(section, key).value_or(std::string(8, '\0'));
        if (value.size() != 8)
            fail(std::string(section) + "." + std::string(key) + " is not 8 characters");
        return toBytes(value);
    }

    Bytes file(const std::string &name) {
        const std::filesystem::path path = folder_ / name;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            fail("cannot read " + path.string());
            return {};
        }
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Every key of the section must be one of the known ones.
    void onlyKnownKeys(std::string_view section, const std::vector<std::string_view> &known) {
        const IniFile::Section *s = ini_.section(section);
        if (s == nullptr)
            return;
        for (const auto &[key, value] : *s) {
            if (std::find(known.begin(), known.end(), key) == known.end())
                fail("unknown key " + std::string(section) + "." + key);
        }
    }

private:
    const IniFile &ini_;
    std::filesystem::path folder_;
    std::string &error_;
};

void putField(Reader &r, const FieldSpec &field, uint8_t padding, Bytes &file, std::string_view section) {
    const auto value = r.text(section, field.key);
    if (!value)
        return;
    Bytes bytes;
    if (field.kind == FieldKind::Hex) {
        bytes = r.hex(section, field.key, field.width);
    } else {
        bytes = toBytes(*value);
        if (bytes.size() > field.width)
            r.fail(std::string(section) + "." + std::string(field.key) + " is longer than " +
                   std::to_string(field.width));
        bytes.resize(field.width, padding);
    }
    std::copy(bytes.begin(), bytes.end(), file.begin() + field.offset);
}

void readPhoto(Reader &r, Application &app) {
    const auto name = r.text("identity", "photo");
    if (!name)
        return;
    const Bytes jpeg = r.file(*name);
    if (jpeg.size() > photoMaxSize)
        r.fail("photo is larger than " + std::to_string(photoMaxSize) + " bytes");
    Bytes file{0x01, static_cast<uint8_t>(jpeg.size() >> 8), static_cast<uint8_t>(jpeg.size() & 0xFF)};
    file.insert(file.end(), jpeg.begin(), jpeg.end());
    app.files[photoFile] = std::move(file);
}

void readApplications(Reader &r, CardContents &card) {
    const auto padding = r.text("card", "text_padding").value_or("zero");
    if (padding != "zero" && padding != "space")
        r.fail("card.text_padding is neither zero nor space");
    const uint8_t pad = padding == "space" ? ' ' : 0;

    for (const AppLayout &layout : cardLayout()) {
        if (!r.text(layout.section, "aid"))
            continue;
        Application app;
        app.aid = r.hex(layout.section, "aid");
        for (const FileSpec &f : layout.files)
            app.files[f.file] = Bytes(f.size, 0);
        std::vector<std::string_view> known{"aid"};
        for (const FieldSpec &field : layout.fields) {
            known.push_back(field.key);
            putField(r, field, pad, app.files[field.file], layout.section);
        }
        if (layout.section == "identity") {
            known.push_back("photo");
            readPhoto(r, app);
        }
        r.onlyKnownKeys(layout.section, known);
        card.applications.push_back(std::move(app));
    }
}

uint32_t readBalance(Reader &r) {
    const std::string text = r.text("purse", "balance").value_or("0");
    uint32_t balance = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), balance);
    if (ec != std::errc{} || end != text.data() + text.size() || balance > 0xFFFFFF)
        r.fail("purse.balance is not a number up to 16777215");
    return balance;
}

SamContents readSam(Reader &r) {
    SamContents sam;
    sam.atr = r.hex("sam", "atr");
    const Bytes options = r.hex("sam", "options", 4);
    std::copy(options.begin(), options.end(), sam.options.begin());
    sam.issuerCode = r.code("sam", "issuer_code");
    sam.codeValue1 = r.code("sam", "code_value_1");
    sam.codeValue2 = r.code("sam", "code_value_2");
    sam.leftKc = r.block("sam", "left_kc");
    sam.rightKc = r.block("sam", "right_kc");
    sam.leftKt = r.block("sam", "left_kt");
    sam.rightKt = r.block("sam", "right_kt");
    r.onlyKnownKeys("sam", {"atr", "options", "issuer_code", "code_value_1", "code_value_2", "left_kc", "right_kc",
                            "left_kt", "right_kt"});
    return sam;
}

} // namespace

std::optional<Profile> loadProfile(const std::string &path, std::string &error) {
    error.clear();
    const auto ini = IniFile::load(path, error);
    if (!ini)
        return std::nullopt;
    Reader r(*ini, std::filesystem::path(path).parent_path(), error);
    Profile profile;
    profile.card.atr = r.hex("card", "atr");
    r.onlyKnownKeys("card", {"atr", "text_padding"});
    readApplications(r, profile.card);
    r.onlyKnownKeys("purse", {"balance"});
    profile.card.purseBalance = readBalance(r);
    profile.sam = readSam(r);
    if (!r.failed() && (profile.card.atr.empty() || profile.sam.atr.empty()))
        r.fail("card.atr and sam.atr are required");
    if (r.failed()) {
        error = path + ": " + error;
        return std::nullopt;
    }
    return profile;
}

} // namespace qrt::sim
