/*
 * Reads and writes settings through core's profile functions. Writes report their outcome to the
 * caller, while reads pass over errors and fall back.
 */
#include "desk/common/settings_file.h"

#include "desk/base/pass_over.h"

#include "platform/core/profile.h"
#include "platform/core/program_folder.h"

namespace desk {

QString IniFilePath() { return core::ProgramFile(QStringLiteral("calvane.ini")); }

IniWrite WriteIniValues(const QList<IniEntry> &entries) { return core::WriteProfileStrings(IniFilePath(), entries); }

IniWrite WriteIniValue(const QString &section, const QString &key, const QString &value)
{
    return WriteIniValues({{section, key, value}});
}

QString IniFileProblem() { return core::ProfileFileProblem(IniFilePath()); }

bool ReadIniValue(const QString &section, const QString &key, QString &value)
{
    return PassOver(false, [&] {
        // value is the default as well as the target; it is assigned only once the read has
        // returned, so an error leaves it unchanged.
        value = core::ReadProfileString(IniFilePath(), section, key, value, IniBufferSize);
        return true;
    });
}

QString ReadIniFileValue(const QString &fileName, const QString &section, const QString &key)
{
    // A missing key and a failed read both give an empty text.
    return PassOver(QString(),
                    [&] { return core::ReadProfileString(fileName, section, key, QString(), IniBufferSize); });
}

} // namespace desk
