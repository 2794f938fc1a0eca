/*
 * Accepts or refuses a registry value's bytes as a device name, changing nothing in it.
 */
#include "camera/vfw/service_name.h"

#include <algorithm>
#include <cstring>

namespace vfw {

std::optional<std::string> PlainServiceName(std::span<const uint8_t> value)
{
    const auto *text = reinterpret_cast<const char *>(value.data());
    const std::string name(text, std::find(text, text + value.size(), '\0'));
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // The range also shuts out spaces; the unsigned cast keeps bytes above 0x7F from comparing
        // as negative.
        if (u < 0x21 || u > 0x7E || std::strchr("\\/:*?\"<>|", c) != nullptr)
            return std::nullopt;
    }
    return name;
}

} // namespace vfw
