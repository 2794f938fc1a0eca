#include "settings_file.h"

#include "core/profile.h"
#include "core/program_folder.h"

#include <exception>

namespace desk {

QString IniFilePath() { return core::ProgramFile(QStringLiteral("calvane.ini")); }

bool WriteIniValue(const QString &section, const QString &key, const QString &value)
{
    try {
        return core::WriteProfileString(IniFilePath(), section, key, value);
    } catch (const std::exception &) {
        return false;
    }
}

bool ReadIniValue(const QString &section, const QString &key, QString &value)
{
    try {
        value = core::ReadProfileString(IniFilePath(), section, key, value, IniBufferSize);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

QString ReadIniFileValue(const QString &fileName, const QString &section, const QString &key)
{
    try {
        return core::ReadProfileString(fileName, section, key, QString(), IniBufferSize);
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace desk
