#pragma once

// The platform's message texts for its error numbers, as programs log them:
// English only (every language asks for the same text), each ending with
// the carriage return and line feed the platform's texts end with.

#include "platform/win32/last_error.h"
#include "platform/win32/types.h"

#pragma GCC visibility push(default)

namespace win32 {

constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;

// The text of message into buffer (size bytes, terminator included); its
// length. Only system messages without inserts are served: 0 with
// ERROR_INVALID_PARAMETER for other flags or no buffer, with
// ERROR_MR_MID_NOT_FOUND for a number without a text, and with
// ERROR_INSUFFICIENT_BUFFER (nothing written) when the text does not fit.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD message, DWORD language, LPSTR buffer, DWORD size,
                     void *arguments);

} // namespace win32

#pragma GCC visibility pop
