/*
 * Parses INI text into a map of sections, each a map of keys to values. Load reads the file under
 * a size limit and hands the text to parse, which works line by line and stops at the first line
 * it cannot place. Names are put into lower case both when stored and when looked up, which is
 * what makes lookups ignore case.
 */
#include "platform/readeraccess/sim/ini_file.h"

#include "platform/core/outside_file.h"

#include <algorithm>

namespace qrt {

namespace {

// A profile is a few kilobytes: anything larger is no profile.
constexpr std::size_t LargestFile = 1 << 20;

std::string Lower(std::string_view text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 may have.
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view Trim(std::string_view text)
{
    // Including the carriage return lets files with Windows line ends parse like others.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

std::optional<IniFile> IniFile::Load(const std::string &path, std::string &error)
{
    const core::OutsideFile file = core::ReadOutsideFile(path.c_str(), LargestFile);
    if (!file) {
        error = path + " " + core::OutsideFileProblem(file, LargestFile);
        return std::nullopt;
    }
    auto ini = parse(file.bytes, error);
    if (!ini)
        error = path + ": " + error;
    return ini;
}

std::optional<IniFile> IniFile::parse(std::string_view text, std::string &error)
{
    IniFile ini;
    // Points into the map of sections; std::map does not move its elements on insertion, so it
    // stays valid as sections are added.
    Section *current = nullptr;
    int lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counts blank and comment lines too, so the number in an error matches the one in an
        // editor.
        ++lineNumber;
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            // A section that appears again continues the earlier one, because operator[] finds the
            // existing entry.
            current = &ini.sections_[Lower(Trim(line.substr(1, line.size() - 2)))];
            continue;
        }
        // Splits at the first equals sign, so a = b=c gives the value b=c. A key given twice in a
        // section keeps its last value.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos || current == nullptr) {
            error = "line " + std::to_string(lineNumber) + " is not a key in a section";
            return std::nullopt;
        }
        (*current)[Lower(Trim(line.substr(0, equals)))] = std::string(Trim(line.substr(equals + 1)));
    }
    return ini;
}

const IniFile::Section *IniFile::section(std::string_view name) const
{
    // The pointer returned refers into this object and is valid as long as the object lives
    // unchanged.
    const auto it = sections_.find(Lower(name));
    return it == sections_.end() ? nullptr : &it->second;
}

std::optional<std::string> IniFile::Value(std::string_view sectionName, std::string_view key) const
{
    const Section *s = section(sectionName);
    if (s == nullptr)
        return std::nullopt;
    // A key with nothing after the equals sign is found and gives an empty string, which differs
    // from a missing key.
    const auto it = s->find(Lower(key));
    if (it == s->end())
        return std::nullopt;
    return it->second;
}

} // namespace qrt
