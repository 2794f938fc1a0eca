/*
 * Turns a small owner-only text file of name=value lines into the set of secret values, or gives
 * nothing at all. The path comes from the setting, the guarded read checks and loads the file, and
 * the parser accepts the text only when it is complete. Each stage passes on an empty optional, so
 * a caller cannot tell a missing file from a malformed one. Nothing is cached: a further load
 * reads the file again.
 */
#include "idcard/client/provisioning.h"

#include "idcard/client/settings.h"
#include "idcard/contracts/krd45_settings.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace krd45 {
namespace {

// A provisioning file is a few lines; anything larger is not one.
constexpr std::size_t MaxFileSize = 64 * 1024;

// The whole file, when it is a plain file that only its owner may read or
// write. Checked on the open file, so the name cannot be swapped between.
std::optional<std::string> ReadOwnerOnlyFile(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    // Mode 0640 leaves the group read bit under this mask and is refused; 0400 leaves nothing and
    // passes.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
    std::string text;
    while (ok) {
        char chunk[4096];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file and keeps the text; a negative count other than an
        // interrupted read discards it.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        text.append(chunk, std::size_t(n));
        // Checked after each chunk, so at most one chunk beyond the limit is ever held; exactly
        // 65536 bytes still pass.
        ok = text.size() <= MaxFileSize;
    }
    ::close(fd);
    return ok ? std::optional(std::move(text)) : std::nullopt;
}

bool ToCode(const std::string &text, std::array<uint8_t, 8> &code)
{
    // A shorter text is not padded, and a longer one would overrun the array in the copy below.
    if (text.size() != code.size())
        return false;
    std::copy(text.begin(), text.end(), code.begin());
    return true;
}

} // namespace

std::optional<Provisioning> ParseProvisioning(std::string_view text)
{
    std::map<std::string, std::string, std::less<>> values;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        // Only the first '=' splits, so "a=b=c" gives the name "a" and the value "b=c"; spaces are
        // kept.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return std::nullopt;
        // A repeated name keeps its last value, and an unknown name is stored but not looked up.
        values[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
    }
    Provisioning p;
    // Looking up a missing name gives an empty string, which the checks below refuse.
    p.keySource1 = values["key_source_1"];
    p.keySource2 = values["key_source_2"];
    if (p.keySource1.empty() || p.keySource2.empty() || !ToCode(values["issuer_code"], p.issuerCode) ||
        !ToCode(values["code_value_1"], p.codeValue1) || !ToCode(values["code_value_2"], p.codeValue2))
        return std::nullopt;
    return p;
}

std::optional<Provisioning> ReadProvisioning(const std::string &path)
{
    if (path.empty())
        return std::nullopt;
    const auto text = ReadOwnerOnlyFile(path);
    return text ? ParseProvisioning(*text) : std::nullopt;
}

std::optional<Provisioning> LoadProvisioning() { return ReadProvisioning(Setting(krd45::settings::Provisioning)); }

} // namespace krd45
