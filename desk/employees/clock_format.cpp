/*
 * Turns the time clock's settings into a list of fields with widths, in record order. The active
 * port selects the section, whose SaveFormat is split at colons, and each token draws its width
 * and affixes from other keys of that section. The first problem ends the work with a message in
 * the result. Fields gathered before it stay in the list, so callers must check the error first.
 */
#include "desk/employees/clock_format.h"

#include "desk/common/settings_file.h"

#include "platform/core/text.h"

#include <set>

namespace desk {

namespace {

constexpr int LastPort = 14;
// The largest value of a 16-bit short, the type a field's width is narrowed to.
constexpr int LongestField = 32767;

bool IsToken(const QString &token, const char *name)
{
    return core::Trim(token).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

int ActivePort(const QString &commFile)
{
    // Ports are tried by number, so COM1 wins over COM3 even if COM3 stands first in the file.
    for (int port = 1; port <= LastPort; ++port)
        if (ReadIniFileValue(commFile, QStringLiteral("COM%1").arg(port), QStringLiteral("Active")) ==
            QLatin1String("1"))
            return port;
    return LastPort + 1;
}

ClockFormat getFileFormat(const QString &commFile, const QString &formatFile)
{
    const QString section = QStringLiteral("Format%1").arg(ActivePort(commFile));
    const auto value = [&](const char *key) {
        return core::Trim(ReadIniFileValue(formatFile, section, QLatin1String(key)));
    };
    ClockFormat format;
    const QString layout = value("SaveFormat");
    if (layout.isEmpty()) {
        format.error = QStringLiteral("The time clock's format file has no SaveFormat in section %1.").arg(section);
        return format;
    }
    // Zero is a valid width. An empty value fails the conversion and is refused like any other
    // text that is no number.
    const auto width = [&](const char *key) -> std::optional<int> {
        bool ok = false;
        const int n = value(key).toInt(&ok);
        if (!ok || n < 0 || n > LongestField) {
            format.error = QStringLiteral("The time clock's format file gives %1 as \"%2\", which is not a width.")
                               .arg(QLatin1String(key), value(key));
            return std::nullopt;
        }
        return n;
    };
    std::set<QString> kept;
    for (const QString &token : layout.split(QLatin1Char(':'))) {
        TimeField field;
        field.Name = token;
        // A token that matches no branch keeps width 0 and is still added to the fields.
        std::optional<int> length = 0;
        if (IsToken(token, "DATE")) {
            field.Format = value("DateFmt");
            // The pattern's own length is the width: ddmmyyyy takes eight characters.
            length = int(field.Format.size());
        } else if (IsToken(token, "TIME")) {
            field.Format = value("TimeFmt");
            length = int(field.Format.size());
        } else if (IsToken(token, "CARDNO")) {
            length = 6;
        } else if (IsToken(token, "STAFFNO")) {
            field.Prefix = value("StaffNoPrefix");
            field.Suffix = value("StaffNoSuffix");
            field.Padding = value("StaffNoPadding");
            // The configured length excludes the affixes: 5 with prefix AB gives a field of 7. A
            // refused width leaves the optional empty for the check below.
            if ((length = width("StaffNoLen")))
                *length += int(field.Prefix.size() + field.Suffix.size());
        } else if (IsToken(token, "MODE")) {
            length = width("ModeLen");
        } else if (IsToken(token, "READERNO")) {
            field.Prefix = value("ReaderNoPreffix");
            field.Suffix = value("ReaderNoSuffix");
            if ((length = width("ReaderNoLen")))
                *length += int(field.Prefix.size() + field.Suffix.size());
        } else if (IsToken(token, "SPACE") ||
                   core::Trim(token).left(3).compare(QLatin1String("NUM"), Qt::CaseInsensitive) == 0) {
            length = 1;
        }
        // Checked while still an int: 32767 plus a one-character prefix is 32768, which would not
        // fit the short.
        if (!length || *length > LongestField) {
            // An error already set by the width lookup is more precise and is kept.
            if (format.error.isEmpty())
                format.error = QStringLiteral("The time clock's format file makes the field %1 too wide.").arg(token);
            return format;
        }
        field.Length = short(*length);
        // This match is exact, unlike the one that chose the width: "Mode" gets a width but is not
        // entered here, so it may stand beside "MODE".
        if (token == QLatin1String("DATE") || token == QLatin1String("TIME") || token == QLatin1String("STAFFNO") ||
            token == QLatin1String("MODE") || token == QLatin1String("READERNO")) {
            if (!kept.insert(token).second) {
                format.error = QStringLiteral("The time clock's format file names the field %1 twice.").arg(token);
                return format;
            }
        }
        format.fields.push_back(field);
    }
    return format;
}

} // namespace desk
