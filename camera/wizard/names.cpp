/*
 * Builds the wizard's bounded texts: a name with its device number, and a caption with the product
 * filled in.
 */
#include "camera/wizard/names.h"

namespace wizard {

namespace {

// The length of the name without a trailing " #digits".
size_t WithoutNumber(std::string_view name)
{
    size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9')
        --digits;
    // The bound of 2 keeps both look-backs inside the name: "#7" stops at 1 and stays whole.
    if (digits == name.size() || digits < 2 || name[digits - 1] != '#' || name[digits - 2] != ' ')
        return name.size();
    return digits - 2;
}

} // namespace

std::string NumberedName(std::string_view name, int device)
{
    if (device <= 1)
        return std::string(name.substr(0, MaxText));
    const std::string number = " #" + std::to_string(device);
    // For device 12 the suffix takes 4 characters, so at most 255 of the name remain.
    const size_t base = std::min(WithoutNumber(name), MaxText - number.size());
    return std::string(name.substr(0, base)) + number;
}

std::string FormatCaption(std::string_view format, std::string_view product)
{
    std::string caption;
    // Only the format is searched, so a "%s" inside the product stays as text.
    const size_t at = format.find("%s");
    if (at == std::string_view::npos)
        caption = format;
    else
        caption = std::string(format.substr(0, at)) + std::string(product) + std::string(format.substr(at + 2));
    caption.resize(std::min(caption.size(), MaxText));
    return caption;
}

} // namespace wizard
