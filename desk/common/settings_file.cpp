#include "desk/common/settings_file.h"

#include "desk/base/pass_over.h"

#include "platform/core/profile.h"
#include "platform/core/program_folder.h"

namespace desk {

QString IniFilePath() { return core::ProgramFile(QStringLiteral("calvane.ini")); }

bool WriteIniValue(const QString &section, const QString &key, const QString &value)
{
    return PassOver(false, [&] { return core::WriteProfileString(IniFilePath(), section, key, value); });
}

bool ReadIniValue(const QString &section, const QString &key, QString &value)
{
    return PassOver(false, [&] {
        value = core::ReadProfileString(IniFilePath(), section, key, value, IniBufferSize);
        return true;
    });
}

QString ReadIniFileValue(const QString &fileName, const QString &section, const QString &key)
{
    return PassOver(QString(),
                    [&] { return core::ReadProfileString(fileName, section, key, QString(), IniBufferSize); });
}

} // namespace desk
