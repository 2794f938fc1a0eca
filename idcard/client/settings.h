#pragma once

#include <string>

namespace krd45 {

// A setting of the client library, read from the environment at each use so
// that it applies from the next call: KRD45_PROVISIONING (the provisioning
// file), KRD45_LOG_DIR (the folder of QRTLog.txt; no log without it) and
// KRD45_PHOTO_PATH (the chip photo file; none without it). Empty when unset.
std::string Setting(const char *name);

} // namespace krd45
