#include "camera/wizard/command_line.h"

#include <climits>

namespace wizard {

namespace {

bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

int LeadingNumber(std::string_view digits)
{
    long long n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            break;
        n = n * 10 + (c - '0');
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
        const size_t end = std::min(commandLine.find_first_of(" \t", start), commandLine.size());
        const std::string_view token = commandLine.substr(start, end - start);
        if (SameText(token, "/s"))
            options.waitBox = true;
        else if (SameText(token, "/first"))
            options.firstRun = true;
        else if (token.size() >= 3 && SameText(token.substr(0, 3), "/d:"))
            options.device = LeadingNumber(token.substr(3));
        at = end;
    }
    return options;
}

} // namespace wizard
