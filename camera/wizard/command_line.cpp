/*
 * Splits the wizard's command line into tokens and sets an option for each switch it knows,
 * passing over the rest.
 */
#include "camera/wizard/command_line.h"

#include <climits>

#include "camera/common/hardware_id.h"

namespace wizard {

namespace {

using rvcam::common::SameWithoutCase;

int LeadingNumber(std::string_view digits)
{
    long long n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            break;
        n = n * 10 + (c - '0');
        // Checked after each digit, so n stays far below the range of long long however many
        // digits follow.
        if (n > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(n);
}

} // namespace

Options ParseCommandLine(std::string_view commandLine)
{
    Options options;
    size_t at = 0;
    while (at < commandLine.size()) {
        const size_t start = commandLine.find_first_not_of(" \t", at);
        if (start == std::string_view::npos)
            break;
        // The last token has no blank after it; the npos found then is cut down to the end of the
        // line.
        const size_t end = std::min(commandLine.find_first_of(" \t", start), commandLine.size());
        const std::string_view token = commandLine.substr(start, end - start);
        if (SameWithoutCase(token, "/s"))
            options.waitBox = true;
        else if (SameWithoutCase(token, "/first"))
            options.firstRun = true;
        else if (token.size() >= 3 && SameWithoutCase(token.substr(0, 3), "/d:"))
            options.device = LeadingNumber(token.substr(3));
        at = end;
    }
    // A repeated switch takes its last value: "/d:1 /d:2" gives 2.
    return options;
}

} // namespace wizard
