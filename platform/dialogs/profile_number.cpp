#include "platform/dialogs/profile_number.h"

#include "platform/core/profile.h"

#include <climits>

namespace dialogs {

int NumberByAtoiRule(const QString &text)
{
    int i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        if (value > (long long)INT_MAX + 1)
            value = (long long)INT_MAX + 1; // saturated: more digits change nothing
    }
    if (negative)
        return int(-value);
    return value > INT_MAX ? INT_MAX : int(value);
}

int ReadProfileNumber(const QString &path, const QString &section, const QString &key, int def)
{
    // A marker no file holds tells a missing key from one that reads empty.
    const QString missing = QStringLiteral("\x01");
    const QString text = core::ReadProfileString(path, section, key, missing, 64);
    return text == missing ? def : NumberByAtoiRule(text);
}

} // namespace dialogs
