#pragma once

namespace forms {

// Error numbers of control properties, as the original platform raised them.
inline constexpr long InvalidPropertyValue = 380;
inline constexpr long PropertyIsReadOnly = 383;

// Raises core::RuntimeError 380 "Invalid property value".
[[noreturn]] void RaiseInvalidPropertyValue();

// An index runs from `lowest` (-1 where "none" is allowed) to count - 1;
// raises 380 outside.
void CheckIndex(int index, int lowest, int count);

} // namespace forms
