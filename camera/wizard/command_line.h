#pragma once

#include <string_view>

namespace wizard {

// What the wizard was started for: "/s" shows the wait box first, "/first"
// is the run right after installation (silent about a missing or lost
// camera), "/d:n" the camera's number among its kind. Switches compare
// without regard to case; other tokens are ignored.
struct Options {
    bool waitBox = false;
    bool firstRun = false;
    int device = 0;
};

// Tokens are separated by blanks or tabs. "/d:" takes the digits that
// follow (0 when none); a number too large for an int stays at the
// largest.
Options ParseCommandLine(std::string_view commandLine);

} // namespace wizard
