#pragma once

#include <string>
#include <string_view>

namespace wizard {

// Texts keep at most this many characters, as the wizard's fields do.
constexpr size_t MaxText = 259;

// The camera's name as the wizard shows the nth camera of its kind: for n
// above 1, a trailing " #digits" (the number an earlier install gave) is
// cut and " #n" appended, the base shortened so the whole stays within
// MaxText; any other '#' in the name is part of it. For 0 and 1 the name
// stays as it is.
std::string NumberedName(std::string_view name, int device);

// The caption: the first "%s" of the format replaced by the product name,
// nothing else of the format read, cut to MaxText.
std::string FormatCaption(std::string_view format, std::string_view product);

} // namespace wizard
