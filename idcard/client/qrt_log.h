#pragma once

#include <string_view>

namespace krd45 {

// Appends "HH:MM:SS:mmm<TAB>message<LF>" to QRTLog.txt in the folder of the
// KRD45_LOG_DIR setting. Logging never fails an operation: without the
// setting, when the name is a link or not a plain file, or when the file
// cannot be written, the line is dropped.
void WriteLog(std::string_view message);

} // namespace krd45
