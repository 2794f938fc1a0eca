#pragma once

// The settings the client library KRD45 reads from its environment, which
// the programs that load it set: the provisioning file (the security
// module's keys), the file the chip photo is written to (none: no photo
// file), and the folder of its log. Plain names, the same in every process.

namespace krd45::settings {

inline constexpr char Provisioning[] = "KRD45_PROVISIONING";
inline constexpr char PhotoPath[] = "KRD45_PHOTO_PATH";
inline constexpr char LogFolder[] = "KRD45_LOG_DIR";

} // namespace krd45::settings
