#include "capture/device_setting.h"

#include "core/profile.h"
#include "core/program_folder.h"

#include <QRegularExpression>
#include <algorithm>

namespace capture {

namespace {

constexpr const char *EnvironmentVariable = "CALVANE_CAPTURE_DEVICES";
constexpr const char *SettingsFile = "capture.ini";
constexpr int SettingLength = 256;

struct Name {
    const char *word;
    DeviceSource source;
};
constexpr Name Names[] = {
    {"simulated", DeviceSource::Simulated},
    {"system", DeviceSource::System},
};

} // namespace

DeviceSetting ParseDeviceSetting(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    DeviceSetting setting;
    for (const QString &word : text.split(separators, Qt::SkipEmptyParts)) {
        const auto known = std::find_if(std::begin(Names), std::end(Names), [&](const Name &n) {
            return word.compare(QLatin1String(n.word), Qt::CaseInsensitive) == 0;
        });
        if (known == std::end(Names))
            setting.unknown << word;
        else if (std::find(setting.sources.begin(), setting.sources.end(), known->source) == setting.sources.end())
            setting.sources.push_back(known->source);
    }
    return setting;
}

DeviceSetting ReadDeviceSetting()
{
    const QString text = qEnvironmentVariableIsSet(EnvironmentVariable)
                             ? qEnvironmentVariable(EnvironmentVariable)
                             : core::ReadProfileString(core::ProgramFile(SettingsFile), "Capture", "Devices", "system",
                                                       SettingLength);
    DeviceSetting setting = ParseDeviceSetting(text);
    if (!setting.unknown.isEmpty())
        qWarning("capture: no device source named %s", qPrintable(setting.unknown.join(", ")));
    return setting;
}

} // namespace capture
