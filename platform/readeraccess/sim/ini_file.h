#pragma once

// A minimal INI reader for the layer's configuration and the chip profiles:
// "[section]" lines, "key = value" lines, ';' or '#' comment lines. Section
// and key names compare without regard to case; values keep their text with
// the surrounding blanks trimmed.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qrt {

class IniFile {
public:
    using Section = std::map<std::string, std::string>;

    // Nothing when the file cannot be read (it is missing, no plain file, or
    // larger than 1 MiB: core::ReadOutsideFile) or a line is neither a
    // section, a key, a comment nor blank; error then names the file and
    // line.
    static std::optional<IniFile> Load(const std::string &path, std::string &error);
    static std::optional<IniFile> parse(std::string_view text, std::string &error);

    // Nothing when the section is missing.
    const Section *section(std::string_view name) const;
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;

private:
    std::map<std::string, Section> sections_;
};

} // namespace qrt
