#pragma once

#include <string>

namespace wizard {

// The value that starts the wizard again at the next logon, under
// HKEY_LOCAL_MACHINE's Run key: named for the program's file ("RvcamCf.exe
// Config"), holding the program's full path in quotes (so a folder with a
// blank still names the program) and the camera's number as "/d:n".
constexpr const char *RunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string RunValueName(const std::string &programPath);
std::string RunValueData(const std::string &programPath, int device);

// Both do nothing when the Run key cannot be opened; true when the value
// was written or removed.
bool SetRunValue(const std::string &programPath, int device);
bool DeleteRunValue(const std::string &programPath);

// The running program's path as user mode names it.
std::string ProgramPath();

} // namespace wizard
