#pragma once

#include "idcard/contracts/krd45_records.h"

#include <cstdint>

namespace krd45 {

// Formatters of the card files into their records. Each reads the file's
// bytes as read (personal data 424 bytes, address 151, driving licence 416,
// immigration group 22) and writes only its own fields. Any byte values
// format; none fails. Texts end at the first zero byte and keep every
// character before it, trailing spaces too.
void FormatJPNPersonal(const uint8_t *p, JPNCardInfo &info);
void FormatJPNAddress(const uint8_t *a, JPNCardInfo &info);
void FormatJPJ(const uint8_t *l, JPJCardInfo &info);
// Group 1 to 3; group 1 also writes the version and size.
void FormatIMMGroup(int group, const uint8_t *i, IMMCardInfo &info);

} // namespace krd45
