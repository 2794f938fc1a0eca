#include "provisioning.h"

#include "settings.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sys/stat.h>

namespace krd45 {
namespace {

bool ownerOnly(const std::string &path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

bool toCode(const std::string &text, std::array<uint8_t, 8> &code) {
    if (text.size() != code.size())
        return false;
    std::copy(text.begin(), text.end(), code.begin());
    return true;
}

} // namespace

std::optional<Provisioning> readProvisioning(const std::string &path) {
    if (path.empty() || !ownerOnly(path))
        return std::nullopt;
    std::ifstream in(path);
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            return std::nullopt;
        values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    Provisioning p;
    p.keySource1 = values["key_source_1"];
    p.keySource2 = values["key_source_2"];
    if (p.keySource1.empty() || p.keySource2.empty() || !toCode(values["issuer_code"], p.issuerCode) ||
        !toCode(values["code_value_1"], p.codeValue1) || !toCode(values["code_value_2"], p.codeValue2))
        return std::nullopt;
    return p;
}

std::optional<Provisioning> loadProvisioning() {
    return readProvisioning(setting("KRD45_PROVISIONING"));
}

} // namespace krd45
